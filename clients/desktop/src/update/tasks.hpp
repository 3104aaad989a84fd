#pragma once
// The self-update's tasks: the check (minimum version, signed manifest and
// download through the installer's update tool), the apply, and the task an
// update effect of the status machine stands for.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <tl/expected.hpp>

#include "runtime/task.hpp"
#include "update/jobs.hpp"
#include "update/status.hpp"
#include "update/verify.hpp"

namespace tegul::net {
class HttpClient;
}

namespace tegul::update {

inline constexpr std::string_view program_version = "0.2.6";

// TEGUL_UPDATE_URL (trimmed) or the built-in address, checked for its scheme,
// without trailing "/"; else the error text.
tl::expected<std::string, std::string> update_endpoint();

// The body of a GET to `url`, at most `limit` bytes and valid UTF-8; else
// the translated error text.
plat::rt::Task<tl::expected<std::string, std::string>> update_manifest_fetch(const net::HttpClient& client,
                                                                            std::string url, std::size_t limit);

// Always ends with a result; failures are `Failed` with a translated text.
// The manifest must verify under one of `keys`.
// A newer release is downloaded and left in the runtime's slot.
plat::rt::Task<UpdateCheckResult> update_check_task(std::string rest_base,
                                                    UpdateRuntime runtime = platform_update_runtime(),
                                                    std::vector<PublicKey> keys = trusted_update_keys());

// Always ends with the outcome; without a tool, "o app não está instalado
// para atualizar". On success the process ends within 10 s.
plat::rt::Task<event::Applied> update_apply_task(bool restart_hidden,
                                                 UpdateRuntime runtime = platform_update_runtime());

// The task an update effect stands for (0 nothing, 1 check against
// `rest_base`, anything else apply with `restart_hidden`), ending with the
// event for the status machine; none for 0.
std::optional<plat::rt::Task<UpdateEvent>> startup_update_task(
    std::uint8_t effect, std::string rest_base, bool restart_hidden,
    UpdateRuntime runtime = platform_update_runtime(), std::vector<PublicKey> keys = trusted_update_keys());

}  // namespace tegul::update
