/*
 * Implements the blocking steps of a self-update around the installer's tool. The download job
 * opens the tool, asks it for a release, compares that release with the manifest, fetches it and
 * leaves it in a shared slot. The apply job takes it from that slot, hands it to the tool and arms
 * a timer that ends the process. The download must therefore have succeeded before an apply can.
 */
#include "update/jobs.hpp"

#include <algorithm>
#include <cstdlib>
#include <thread>

#include <spdlog/spdlog.h>

#include "i18n/tr.hpp"
#include "update/status.hpp"

namespace tegul::update {
namespace {

using i18n::tr;

// After a successful apply the process ends within this time, even when its
// own shut-down does not finish.
constexpr std::chrono::seconds apply_exit_deadline(10);

// Compares two SHA-256 digests in hex without regard to the case of ASCII letters, so "AB..."
// equals "ab...". The length test means that two empty digests do not count as a match.
bool same_digest(std::string_view a, std::string_view b) {
  if (a.size() != 64 || b.size() != 64) return false;
  for (std::size_t i = 0; i < 64; ++i) {
    auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
    if (lower(a[i]) != lower(b[i])) return false;
  }
  return true;
}

// Accepts a bare file name only: path separators, colons and any ".." are refused, so "a/b" fails
// and so does "a..b".
bool safe_package_name(std::string_view name) {
  return !name.empty() && name.find_first_of("/:\\") == std::string_view::npos &&
         name.find("..") == std::string_view::npos;
}

// Logs the tool's own error with the user's text, and gives the text.
tl::unexpected<std::string> update_failure(std::string_view text, const std::string& cause) {
  std::string translated = tr(text);
  spdlog::warn("{} error={}", translated, cause);
  return tl::unexpected(std::move(translated));
}

// The thread is detached and holds its own copy of the delay, so the caller returns at once. _Exit
// skips static destructors and atexit handlers, so a shut-down that hangs there cannot hold the
// process back.
void end_process_after(std::chrono::seconds delay) {
  std::thread([delay] {
    std::this_thread::sleep_for(delay);
    std::_Exit(0);
  }).detach();
}

}  // namespace

void DownloadedUpdate::put(ToolRelease release) {
  std::lock_guard guard(lock_);
  release_ = std::move(release);
}

std::optional<ToolRelease> DownloadedUpdate::take() {
  std::lock_guard guard(lock_);
  // Emptying the slot under the same lock gives a release to one taker only. Moving out of the
  // optional alone would leave it engaged with a moved-from release.
  return std::exchange(release_, std::nullopt);
}

// The installer and its update tool exist on Windows only.
std::shared_ptr<UpdateTool> platform_update_tool() { return nullptr; }

UpdateRuntime platform_update_runtime() {
  // Static, so runtimes handed out by separate calls share one slot and an apply finds what an
  // earlier download left.
  static const auto downloaded = std::make_shared<DownloadedUpdate>();
  return {platform_update_tool(), downloaded, end_process_after};
}

tl::expected<void, std::string> update_matches_manifest(std::string_view release_version,
                                                        const std::vector<ToolPackage>& packages,
                                                        const records::UpdateManifest& manifest) {
  const auto refused = [] { return tl::unexpected(tr("a atualização não bate com o manifesto assinado e foi recusada")); };
  // Versions are compared as number triples, so "1.02.0" matches "1.2.0". A version that does not
  // parse on either side is refused, as is a release without packages.
  const auto offered = split_version_triple(release_version), listed = split_version_triple(manifest.version);
  if (!offered || !listed || *offered != *listed || packages.empty()) return refused();
  for (const ToolPackage& package : packages) {
    if (!safe_package_name(package.file)) return refused();
    // Each offered package needs a manifest entry of the same name, digest and size. The manifest
    // may list packages that the release does not offer.
    const auto entry = std::find_if(manifest.packages.begin(), manifest.packages.end(),
                                    [&](const records::UpdatePackage& p) { return p.file == package.file; });
    if (entry == manifest.packages.end() || !same_digest(package.sha256, entry->sha256) ||
        package.size != entry->size)
      return refused();
  }
  return {};
}

bool update_installed_job(UpdateTool& tool, std::string_view base) { return tool.open(base).has_value(); }

tl::expected<void, std::string> update_download_job(UpdateTool& tool, std::string_view base,
                                                    const records::UpdateManifest& manifest,
                                                    DownloadedUpdate& downloaded) {
  auto client = tool.open(base);
  if (!client) return update_failure("o app não está instalado para atualizar", client.error());
  auto found = (*client)->check();
  if (!found) return update_failure("não foi possível consultar as atualizações", found.error());
  if (!*found) return tl::unexpected(tr("o instalador não encontrou a versão anunciada"));
  const ToolRelease& release = **found;
  if (auto matched = update_matches_manifest(release.version, release.packages, manifest); !matched)
    return tl::unexpected(std::move(matched.error()));
  if (auto fetched = (*client)->download(release); !fetched)
    return update_failure("não foi possível baixar a atualização", fetched.error());
  // Filled only after the fetch succeeded, replacing any earlier release. `release` refers into
  // `found`, so it must not be used after this move.
  downloaded.put(std::move(**found));
  return {};
}

tl::expected<void, std::string> update_apply_job(UpdateTool& tool, std::string_view base,
                                                 const std::vector<std::string>& restart_arguments,
                                                 DownloadedUpdate& downloaded,
                                                 const std::function<void(std::chrono::seconds)>& exit_after) {
  auto client = tool.open(base);
  if (!client) return update_failure("o app não está instalado para atualizar", client.error());
  // Only what this run matched against its verified manifest: a release the
  // tool holds from elsewhere has passed no check of ours.
  std::optional<ToolRelease> release = downloaded.take();
  // The slot was emptied by the take, so if the tool then fails to start, another apply needs a
  // new download. A failure to open the tool comes earlier and leaves the slot as it was.
  if (!release) return tl::unexpected(tr("não há atualização baixada"));
  if (auto started = (*client)->apply_after_exit(*release, restart_arguments); !started)
    return update_failure("não foi possível aplicar a atualização", started.error());
  if (exit_after) exit_after(apply_exit_deadline);
  return {};
}

}  // namespace tegul::update
