/*
 * Sends the signed-in user's own small changes and turns the outcomes into app messages. Mutes,
 * read marks, leaving, topics and role edits report through action_done, which carries no record.
 * Setting the status and removing the photo bring back the updated profile instead. Feedback goes
 * back to the chat screen with the form number it was sent with.
 */
#include "tasks/personal.hpp"

#include "net/api/bodies.hpp"
#include "net/api/endpoints.hpp"
#include "net/records/account.hpp"
#include "screens/chat/message.hpp"
#include "tasks/requests.hpp"

namespace tegul::tasks {
namespace {

std::string mute_path(records::MuteTargetType target, const json::Uuid& id) {
  return target == records::MuteTargetType::guild ? guild_path(id, "/mute") : channel_path(id, "/mute");
}

plat::rt::Task<AppMessage> mute_body(net::ApiClient client, std::string path, payloads::MuteRequest mute) {
  // The value of the answer is thrown away here; action_done takes only success or the error.
  co_return action_done(dropped(co_await net::put_mute(std::move(client), std::move(path), mute)));
}

plat::rt::Task<AppMessage> feedback_body(net::ApiClient client, json::Value body, std::uint64_t form) {
  auto sent = co_await net::api_request<records::FeedbackReceipt>(std::move(client), "POST", "/api/feedback",
                                                                  std::move(body));
  co_return feedback_result(with_error_text(dropped(std::move(sent))), form);
}

}  // namespace

AppTask mute_task(net::ApiClient client, records::MuteTargetType target, json::Uuid id,
                  std::optional<payloads::MuteRequest> mute) {
  if (!mute) return launch(done_body(std::move(client), "DELETE", mute_path(target, id)));
  return launch(mute_body(std::move(client), mute_path(target, id), *mute));
}

AppTask mark_server_read_task(net::ApiClient client, json::Uuid server) {
  return launch(done_body<std::vector<records::UnreadChannel>>(std::move(client), "PUT", guild_path(server, "/read")));
}

AppTask leave_server_task(net::ApiClient client, json::Uuid server) {
  return launch(done_body(std::move(client), "DELETE", guild_path(server, "/members/@me")));
}

AppTask channel_topic_task(net::ApiClient client, json::Uuid server, json::Uuid channel, std::string topic) {
  // The first field is left unset so that the patch carries the topic alone. A blank topic is
  // still set, as an empty text.
  net::ChannelEditPatch patch{std::nullopt, trimmed(topic)};
  return launch(done_body<records::Channel>(std::move(client), "PATCH", guild_path(server, "/channels" + id_part(channel)),
                                            net::write_channel_edit_body(patch)));
}

AppTask role_edit_task(net::ApiClient client, json::Uuid server, json::Uuid role, std::optional<std::uint32_t> permissions,
                       std::optional<std::string> name, std::optional<bool> hoist, std::optional<std::string> color) {
  // An unset field stays out of the request. The name goes in as given, without the trimming
  // create_role_task does.
  net::RolePatch patch{permissions, std::move(name), hoist, std::move(color)};
  return launch(done_body<records::Role>(std::move(client), "PATCH", guild_path(server, "/roles" + id_part(role)),
                                         net::write_role_edit_body(patch)));
}

AppTask set_status_task(net::ApiClient client, records::UserStatus status) {
  // The lambda captures nothing and takes what it needs as parameters, which are kept in the
  // coroutine's frame. Captures would live in the closure, which is gone once this function
  // returns, while the coroutine may still be waiting.
  auto body = [](net::ApiClient c, records::UserStatus asked) -> plat::rt::Task<AppMessage> {
    auto set = co_await net::api_request<records::SelfProfile>(std::move(c), "PUT", "/api/users/@me/status",
                                                              net::write_status_body({asked}));
    // Read before the move below, which leaves nothing reliable to test.
    const bool refused = !set;
    AppMessage answer = result_message(AppMessageKind::self_loaded, std::move(set));
    if (!refused) co_return answer;
    std::vector<AppMessage> both;
    both.push_back(std::move(answer));
    // On refusal two messages go out as one batch, the failed profile answer first and then the
    // status asked for, as its number.
    both.push_back(chat_message({chat::MessageTag::status_refused, static_cast<std::uint8_t>(asked)}));
    co_return result_message(AppMessageKind::batch, std::move(both));
  };
  return launch(body(std::move(client), status));
}

AppTask remove_avatar_task(net::ApiClient client) {
  auto body = [](net::ApiClient c) -> plat::rt::Task<AppMessage> {
    auto removed = co_await net::api_request<records::SelfProfile>(std::move(c), "DELETE", "/api/users/@me/avatar");
    co_return result_message(AppMessageKind::avatar_changed, with_error_text(std::move(removed)));
  };
  return launch(body(std::move(client)));
}

AppMessage feedback_result(TextResult<void> outcome, std::uint64_t form) {
  chat::FeedbackMessage m;
  // The form number is set on both outcomes, so an answer that comes late can be matched to the
  // dialog opening it belongs to.
  m.form = form;
  if (outcome) {
    m.kind = chat::FeedbackMessage::Kind::sent;
  } else {
    m.kind = chat::FeedbackMessage::Kind::failed;
    m.text = std::move(outcome.error());
  }
  return chat_message({chat::MessageTag::feedback, std::move(m)});
}

AppTask feedback_task(net::ApiClient client, records::FeedbackKind kind, std::string text,
                      std::optional<std::string> system_info, std::uint64_t form) {
  payloads::FeedbackRequest request = payloads::trimmed({kind, std::move(text), std::move(system_info)});
  return launch(feedback_body(std::move(client), payloads::body_value(request), form));
}

}  // namespace tegul::tasks
