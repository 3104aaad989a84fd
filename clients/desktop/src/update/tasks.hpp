#pragma once
// The self-update's tasks: the check (minimum version, signed manifest and
// download through the installer's update tool), the apply, and the task an
// update effect of the status machine stands for.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <tl/expected.hpp>

#include "net/records/catalog.hpp"
#include "runtime/task.hpp"
#include "update/status.hpp"
#include "update/verify.hpp"

namespace tegul::net {
class HttpClient;
}

namespace tegul::update {

inline constexpr std::string_view program_version = "0.2.6";

// One package of a release as the update tool describes it.
struct ToolPackage {
  std::string file;
  std::string sha256;
  std::uint64_t size = 0;
};

// The installer's update tool. Every call blocks and runs on the blocking pool.
class UpdateTool {
 public:
  virtual ~UpdateTool() = default;
  // Whether the tool manages this installation from the update service `base`.
  virtual bool manages(std::string_view base) = 0;
  // Finds the release, checks it with update_matches_manifest before anything
  // is fetched, downloads it and keeps it for apply; else the error text.
  virtual tl::expected<void, std::string> download(std::string_view base, const records::UpdateManifest& manifest) = 0;
  // Has the tool install the kept release once this process ends and start the
  // program again with `restart_arguments`; else the error text.
  virtual tl::expected<void, std::string> apply(std::string_view base,
                                                const std::vector<std::string>& restart_arguments) = 0;
};

// The platform's update tool; none where the installer has none (Linux).
std::shared_ptr<UpdateTool> platform_update_tool();

// TEGUL_UPDATE_URL (trimmed) or the built-in address, checked for its scheme,
// without trailing "/"; else the error text.
tl::expected<std::string, std::string> update_endpoint();

// The body of a GET to `url`, at most `limit` bytes and valid UTF-8; else
// the translated error text.
plat::rt::Task<tl::expected<std::string, std::string>> update_manifest_fetch(const net::HttpClient& client,
                                                                            std::string url, std::size_t limit);

// Nothing when the offered release is the one the verified manifest lists,
// else the translated mismatch text.
tl::expected<void, std::string> update_matches_manifest(std::string_view release_version,
                                                        const std::vector<ToolPackage>& packages,
                                                        const records::UpdateManifest& manifest);

// Always ends with a result; failures are `Failed` with a translated text.
// The manifest must verify under one of `keys`.
plat::rt::Task<UpdateCheckResult> update_check_task(std::string rest_base,
                                                    std::shared_ptr<UpdateTool> tool = platform_update_tool(),
                                                    std::vector<PublicKey> keys = trusted_update_keys());

// Always ends with the outcome; without a tool, "o app não está instalado
// para atualizar".
plat::rt::Task<event::Applied> update_apply_task(bool restart_hidden,
                                                 std::shared_ptr<UpdateTool> tool = platform_update_tool());

// The task an update effect stands for (0 nothing, 1 check against
// `rest_base`, anything else apply with `restart_hidden`), ending with the
// event for the status machine; none for 0.
std::optional<plat::rt::Task<UpdateEvent>> startup_update_task(
    std::uint8_t effect, std::string rest_base, bool restart_hidden,
    std::shared_ptr<UpdateTool> tool = platform_update_tool(),
    std::vector<PublicKey> keys = trusted_update_keys());

}  // namespace tegul::update
