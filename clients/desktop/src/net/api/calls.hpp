#pragma once
// The call requests: joining a channel's call with its media room checked,
// accepting, declining and leaving, and leaving within a bounded time.

#include <optional>
#include <string>
#include <string_view>

#include "net/api/request.hpp"
#include "net/records/call.hpp"
#include "runtime/clock.hpp"

namespace tegul::net {

// What can be done with a signalled call; the action's name is the last path segment.
enum class CallAction : std::uint8_t { accept, decline, leave };
std::string_view call_action_name(CallAction action);

// POST "/api/calls/{call}/{action}" with {}.
plat::rt::Task<ApiResult<records::CallSession>> call_action(ApiClient client, json::Uuid call, CallAction action);

// POST "/api/channels/{channel}/call"; the answer must name the room asked
// for, on the same host, port and kind of transport as the REST interface.
plat::rt::Task<ApiResult<records::CallJoin>> join_call(ApiClient client, json::Uuid channel, bool video, bool ring,
                                                       std::optional<json::Uuid> call);

// The checks of a join answer against the REST base address.
bool call_join_matches(const records::CallJoin& join, std::string_view base, const json::Uuid& channel,
                       const std::optional<json::Uuid>& call);

plat::rt::Task<ApiResult<Empty>> leave_call(ApiClient client, json::Uuid channel, std::optional<json::Uuid> call);

// leave_call with 3 seconds to finish; none when the time ran out first.
plat::rt::Task<std::optional<ApiResult<Empty>>> leave_call_bounded(ApiClient client, json::Uuid channel,
                                                                  std::optional<json::Uuid> call,
                                                                  plat::rt::Clock* clock = nullptr);

}  // namespace tegul::net
