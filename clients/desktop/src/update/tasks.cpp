/*
 * Runs the update check and the apply as coroutines and wraps their outcomes as events for the
 * status machine. A check resolves the service address, asks the tool whether it manages this
 * installation, fetches and verifies the manifest, compares versions and downloads a newer
 * release. The tool's blocking calls go through the blocking runner, and failures come back as
 * results with translated text. The apply relies on the slot in the runtime that a check filled,
 * so both need runtimes that share it.
 */
#include "update/tasks.hpp"

#include <charconv>
#include <cstdlib>

#include "config/server.hpp"
#include "config/text.hpp"
#include "i18n/tr.hpp"
#include "models/unicode.hpp"
#include "net/api/http.hpp"
#include "runtime/blocking.hpp"
#include "update/verify.hpp"

namespace tegul::update {
namespace {

using i18n::tr;
using Fetched = tl::expected<std::string, std::string>;

constexpr std::string_view default_update_url = "https://updates.tegul.app";
constexpr std::size_t min_version_max_bytes = 1'024;

std::string without_trailing_slashes(std::string text) {
  while (!text.empty() && text.back() == '/') text.pop_back();
  return text;
}

// Asks the REST server, not the update service, for the lowest version it accepts. A failed fetch,
// an unreadable body or a malformed version all give none, which the check treats as no minimum,
// so this request cannot fail the check.
plat::rt::Task<std::optional<VersionTriple>> minimum_version(const net::HttpClient& client, std::string rest_base) {
  std::string url = without_trailing_slashes(std::move(rest_base)) + "/api/client/min-version";
  auto body = co_await update_manifest_fetch(client, std::move(url), min_version_max_bytes);
  if (!body) co_return std::nullopt;
  auto read = records::parse_min_version(*body);
  if (!read) co_return std::nullopt;
  co_return split_version_triple(read->min_version);
}

plat::rt::Task<UpdateEvent> check_event(std::string rest_base, UpdateRuntime runtime, std::vector<PublicKey> keys) {
  auto result = co_await update_check_task(std::move(rest_base), std::move(runtime), std::move(keys));
  co_return event::CheckFinished{std::move(result)};
}

plat::rt::Task<UpdateEvent> apply_event(bool restart_hidden, UpdateRuntime runtime) {
  auto applied = co_await update_apply_task(restart_hidden, std::move(runtime));
  co_return applied;
}

}  // namespace

// Takes the address from TEGUL_UPDATE_URL and uses the default when the variable is unset, not
// UTF-8 or blank. A scheme other than http or https is an error, not a reason to fall back.
// Trailing slashes go because callers append paths that begin with one.
tl::expected<std::string, std::string> update_endpoint() {
  std::string url;
  if (const char* set = std::getenv("TEGUL_UPDATE_URL"); set && config::is_utf8(set))
    url = std::string(models::trim_white_space(set));
  if (url.empty()) url = std::string(default_update_url);
  static constexpr std::string_view allowed[] = {"http", "https"};
  auto checked = config::check_url_scheme("TEGUL_UPDATE_URL", url, allowed);
  if (!checked) return tl::unexpected(std::move(checked.error()));
  return without_trailing_slashes(std::move(*checked));
}

// Serves the manifest, its signature and the minimum version, each with its own size limit. No
// answer at all gives the connection text; a bad status, an oversized or broken body, or text that
// is not UTF-8 gives the unreadable text.
plat::rt::Task<Fetched> update_manifest_fetch(const net::HttpClient& client, std::string url, std::size_t limit) {
  // Named first: g++ 12 destroys a temporary inside a co_await expression twice.
  net::HttpRequest request{"GET", std::move(url), {}, {}};
  request.max_body_bytes = limit;
  auto answer = co_await client.exchange(std::move(request));
  if (!answer) co_return tl::unexpected(tr("sem conexão com o servidor de atualizações"));
  const std::string unreadable = tr("não foi possível ler a resposta do servidor de atualizações");
  if (answer->status < 200 || answer->status > 299) co_return tl::unexpected(unreadable);
  // A declared length over the limit, or one that does not start with a number, is refused here.
  // The header may be absent, so the received body is measured below as well.
  if (auto declared = answer->header("Content-Length")) {
    std::uint64_t length = 0;
    const auto [end, error] = std::from_chars(declared->data(), declared->data() + declared->size(), length);
    if (error != std::errc() || length > limit) co_return tl::unexpected(unreadable);
  }
  if (answer->body_error || answer->body_over_limit || answer->body.size() > limit || !config::is_utf8(answer->body))
    co_return tl::unexpected(unreadable);
  co_return std::move(answer->body);
}

plat::rt::Task<UpdateCheckResult> update_check_task(std::string rest_base, UpdateRuntime runtime,
                                                    std::vector<PublicKey> keys) {
  auto base = update_endpoint();
  if (!base) co_return check::Failed{std::move(base.error())};
  // Without a tool, or with one that does not open, the check ends before any request is made.
  if (!runtime.tool) co_return check::NotInstalled{};
  // The job owns a reference to the tool and a copy of the address, so it does not depend on this
  // coroutine's variables.
  auto probe = [tool = runtime.tool, base = *base] { return update_installed_job(*tool, base); };
  const auto manages = co_await plat::rt::blocking(std::move(probe));
  // The outer result tells whether the blocking job itself ran, the inner one what it answered;
  // both must be looked at, in this order.
  if (!manages) co_return check::Failed{tr("falha interna ao verificar atualizações")};
  if (!*manages) co_return check::NotInstalled{};

  net::HttpClient client(net::HttpSettings{.user_agent = net::user_agent(),
                                           .time_limit = std::chrono::seconds(15)});
  std::string manifest_url = *base + "/manifest.json", signature_url = *base + "/manifest.sig";
  auto manifest_text = co_await update_manifest_fetch(client, std::move(manifest_url), manifest_max_bytes);
  if (!manifest_text) co_return check::Failed{std::move(manifest_text.error())};
  auto signature = co_await update_manifest_fetch(client, std::move(signature_url), signature_max_bytes);
  if (!signature) co_return check::Failed{std::move(signature.error())};
  // The signature is checked over the text exactly as fetched, and the manifest's version and
  // packages are used only after this succeeds.
  auto manifest = verify_update_manifest_with(keys, *manifest_text, *signature);
  if (!manifest) co_return check::Failed{std::move(manifest.error())};

  // The client is passed by reference and awaited here, so it outlives the request.
  const auto minimum = co_await minimum_version(client, std::move(rest_base));
  // Dereferenced without a test: program_version must be a valid three-part version.
  const VersionTriple current = *split_version_triple(program_version);
  const auto offered = split_version_triple(manifest->version);
  const bool newer = offered && *offered > current;
  const bool below = minimum && current < *minimum;
  // With 1.2.0 running and a minimum of 1.3.0, an offered 1.2.0 is not newer and gives
  // BelowMinimum with 1.3.0. An offered 1.4.0 goes on to the download and ends as Ready with
  // `required` set.
  if (!newer) {
    if (below) co_return check::BelowMinimum{*minimum};
    co_return check::UpToDate{};
  }

  // The manifest moves into the job, so `manifest` must not be read after this; the version needed
  // below is already in `offered`.
  auto download = [runtime, base = *base, manifest = std::move(*manifest)] {
    return update_download_job(*runtime.tool, base, manifest, *runtime.downloaded);
  };
  auto downloaded = co_await plat::rt::blocking(std::move(download));
  if (!downloaded) co_return check::Failed{tr("falha interna ao baixar a atualização")};
  if (!*downloaded) co_return check::Failed{std::move(downloaded->error())};
  co_return check::Ready{below, *offered};
}

// Hands the downloaded release to the tool on the blocking runner. An Applied without an error
// means that the tool has started and waits for this process to end, not that the release is
// installed.
plat::rt::Task<event::Applied> update_apply_task(bool restart_hidden, UpdateRuntime runtime) {
  auto base = update_endpoint();
  if (!base) co_return event::Applied{std::move(base.error())};
  if (!runtime.tool) co_return event::Applied{tr("o app não está instalado para atualizar")};
  std::vector<std::string> restart_arguments;
  if (restart_hidden) restart_arguments.emplace_back("--hidden");
  // The exit timer is armed inside the job, and only once the tool has started.
  auto apply = [runtime, base = *base, restart_arguments] {
    return update_apply_job(*runtime.tool, base, restart_arguments, *runtime.downloaded, runtime.exit_after);
  };
  auto applied = co_await plat::rt::blocking(std::move(apply));
  if (!applied) co_return event::Applied{tr("falha interna ao aplicar a atualização")};
  if (!*applied) co_return event::Applied{std::move(applied->error())};
  co_return event::Applied{};
}

// Maps the number of an UpdateAction to its task: 0 gives none, 1 a check, and any other value an
// apply, which ignores the REST address and the keys.
std::optional<plat::rt::Task<UpdateEvent>> startup_update_task(std::uint8_t effect, std::string rest_base,
                                                               bool restart_hidden, UpdateRuntime runtime,
                                                               std::vector<PublicKey> keys) {
  switch (effect) {
    case 0:
      return std::nullopt;
    case 1:
      return check_event(std::move(rest_base), std::move(runtime), std::move(keys));
    default:
      return apply_event(restart_hidden, std::move(runtime));
  }
}

}  // namespace tegul::update
