#pragma once
// The signalling of calls: placing or answering a call in a conversation,
// joining a server channel's call or an active session, leaving, declining,
// reporting the deafened state and recovering the calls in progress. Results
// that start or steer a call carry the call generation they were started
// under, so an answer for an abandoned attempt is recognised. The room token
// of a join answer is never logged.

#include <cstdint>
#include <optional>
#include <vector>

#include "net/api/client.hpp"
#include "net/records/call.hpp"
#include "tasks/frame.hpp"

namespace tegul::tasks {

struct CallSignaled {  // call_signaled
  ApiResult<records::CallSession> result;
  std::uint64_t generation = 0;
};
struct CallAuthorized {  // call_authorized
  ApiResult<records::CallJoin> result;
  std::uint64_t generation = 0;
};
using CallsRecovered = ApiResult<std::vector<records::CallSession>>;  // calls_recovered

// A new call in the conversation (POST "/api/channels/{channel}/calls"), or
// "accept" on the inviting session when there is one and no new call is asked.
AppTask call_session_start_task(net::ApiClient client, json::Uuid channel, bool video, bool new_call,
                                std::optional<json::Uuid> inviting_session, std::uint64_t generation);
// The media room of a server channel's call.
AppTask join_room_task(net::ApiClient client, json::Uuid channel, bool video, std::uint64_t generation);
// The media room of an active session.
AppTask join_session_task(net::ApiClient client, json::Uuid session, json::Uuid channel, bool video,
                          std::uint64_t generation);
// "leave" on the session, else DELETE "/api/channels/{channel}/call", else nothing.
AppTask leave_call_task(net::ApiClient client, std::optional<json::Uuid> session, std::optional<json::Uuid> channel);
// The notice that the user left, sent as the program ends during a call:
// "leave" on the session, else DELETE "/api/channels/{channel}/call". No
// message comes back: a failure only reaches the log.
AppTask leave_call_notify_task(net::ApiClient client, json::Uuid channel, std::optional<json::Uuid> session);
// "decline" on the ringing session, else nothing.
AppTask decline_call_task(net::ApiClient client, std::optional<json::Uuid> session);
// "leave" on a session that an abandoned attempt obtained.
AppTask leave_stale_session_task(net::ApiClient client, json::Uuid session);
// PUT "/api/channels/{channel}/call/state" with {"deafened"}.
AppTask call_state_report_task(net::ApiClient client, json::Uuid channel, bool deafened);
// GET "/api/users/@me/calls".
AppTask recover_calls_task(net::ApiClient client);

}  // namespace tegul::tasks
