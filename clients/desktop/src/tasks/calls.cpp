/*
 * Sends the call signalling requests and wraps each answer in a message. Starting and joining
 * return the caller's generation next to the result, on success and failure alike, so the receiver
 * can drop answers to an abandoned attempt. Leaving and declining share action_body, which treats
 * a missing session as nothing to do. The calls are independent: the session id obtained by a
 * start must be handed in again by the caller to join or leave.
 */
#include "tasks/calls.hpp"

#include <spdlog/spdlog.h>

#include "net/api/calls.hpp"
#include "tasks/requests.hpp"

namespace tegul::tasks {
namespace {

using plat::rt::Task;

// Accepts the invitation only when there is an inviting session and no new call is asked for. With
// an inviting session and new_call true, a new call is still posted. The video flag is sent only
// with a new call, as accepting carries just the session and the action.
Task<AppMessage> session_start_body(net::ApiClient client, json::Uuid channel, bool video, bool new_call,
                                    std::optional<json::Uuid> inviting, std::uint64_t generation) {
  // The result type needs an initial value, so it starts as an error; both branches below
  // overwrite it before it is read.
  ApiResult<records::CallSession> session = tl::unexpected(net::ServiceError::session_expired());
  if (inviting && !new_call) {
    session = co_await net::call_action(std::move(client), *inviting, net::CallAction::accept);
  } else {
    json::Object body;
    body.insert("video", video);
    std::string path = channel_path(channel, "/calls");
    session = co_await net::api_request<records::CallSession>(std::move(client), "POST", std::move(path),
                                                              json::Value(std::move(body)));
  }
  co_return result_message(AppMessageKind::call_signaled, CallSignaled{std::move(session), generation});
}

// Serves both kinds of join: join_room_task passes no session, and join_session_task passes the
// session next to its channel.
Task<AppMessage> join_body(net::ApiClient client, json::Uuid channel, bool video, std::optional<json::Uuid> session,
                           std::uint64_t generation) {
  auto joined = co_await net::join_call(std::move(client), channel, video, false, session);
  co_return result_message(AppMessageKind::call_authorized, CallAuthorized{std::move(joined), generation});
}

// Without a session no request is made and the task still ends in a successful action_done, so
// callers need not check first.
Task<AppMessage> action_body(net::ApiClient client, std::optional<json::Uuid> session, net::CallAction action) {
  if (!session) co_return action_done(Done{});
  co_return action_done(dropped(co_await net::call_action(std::move(client), *session, action)));
}

Task<AppMessage> leave_body(net::ApiClient client, std::optional<json::Uuid> session, std::optional<json::Uuid> channel) {
  // The session takes precedence over the channel. With a session, "leave" is sent on it even if a
  // channel is given; with only a channel, the DELETE below is used; with neither, action_body
  // ends in success without a request.
  if (session || !channel) co_return co_await action_body(std::move(client), session, net::CallAction::leave);
  co_return action_done(co_await net::api_request_empty(std::move(client), "DELETE", channel_path(*channel, "/call")));
}

// Ends in an empty batch: the outcome is for the log only.
Task<AppMessage> leave_notify_body(net::ApiClient client, json::Uuid channel, std::optional<json::Uuid> session) {
  ApiResult<net::Empty> left = co_await net::leave_call(std::move(client), channel, session);
  if (!left) spdlog::info("não deu para avisar a saída da chamada error={}", net::api_error_text(left.error()));
  // A task has to end in some message, and an empty batch gives the app nothing to act on.
  co_return result_message(AppMessageKind::batch, std::vector<AppMessage>{});
}

}  // namespace

AppTask call_session_start_task(net::ApiClient client, json::Uuid channel, bool video, bool new_call,
                                std::optional<json::Uuid> inviting_session, std::uint64_t generation) {
  return launch(session_start_body(std::move(client), channel, video, new_call, inviting_session, generation));
}

AppTask join_room_task(net::ApiClient client, json::Uuid channel, bool video, std::uint64_t generation) {
  return launch(join_body(std::move(client), channel, video, std::nullopt, generation));
}

AppTask join_session_task(net::ApiClient client, json::Uuid session, json::Uuid channel, bool video,
                          std::uint64_t generation) {
  return launch(join_body(std::move(client), channel, video, session, generation));
}

AppTask leave_call_task(net::ApiClient client, std::optional<json::Uuid> session, std::optional<json::Uuid> channel) {
  return launch(leave_body(std::move(client), session, channel));
}

AppTask leave_call_notify_task(net::ApiClient client, json::Uuid channel, std::optional<json::Uuid> session) {
  return launch(leave_notify_body(std::move(client), channel, session));
}

AppTask decline_call_task(net::ApiClient client, std::optional<json::Uuid> session) {
  return launch(action_body(std::move(client), session, net::CallAction::decline));
}

// Gives action_body the session alone, with no channel to fall back on, so the request names just
// the abandoned session and not whatever call the channel has now.
AppTask leave_stale_session_task(net::ApiClient client, json::Uuid session) {
  return launch(action_body(std::move(client), session, net::CallAction::leave));
}

AppTask call_state_report_task(net::ApiClient client, json::Uuid channel, bool deafened) {
  json::Object body;
  body.insert("deafened", deafened);
  return launch(done_body(std::move(client), "PUT", channel_path(channel, "/call/state"), json::Value(std::move(body))));
}

AppTask recover_calls_task(net::ApiClient client) {
  return launch(answer_body<std::vector<records::CallSession>>(std::move(client), AppMessageKind::calls_recovered, "GET",
                                                               "/api/users/@me/calls"));
}

}  // namespace tegul::tasks
