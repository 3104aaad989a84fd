// Mutes, read marks, leaving, topics, roles, status, the photo's removal and
// feedback.

#include "screens/chat/message.hpp"
#include "support.hpp"
#include "tasks/personal.hpp"

namespace tegul::tasks::testing {
namespace {

// These tests check the tasks for a person's own settings and actions, from muting to feedback.
// Most are covered by a table that runs a task against one scripted answer and compares its
// request and the kind of message it ends with. The other two tests follow failures, where the
// message must also tell a screen or dialog what went wrong. A refused status yields a batch of
// two messages, and feedback answers through the chat screen with the number of the form that
// asked.
class Personal : public TaskTest {};

TEST_F(Personal, EachTaskSendsItsRequest) {
  sign_in();
  const json::Uuid server = uuid(server_id), channel = uuid(channel_id), role = uuid(other_id);
  // The service's answer to the mute, not the request: it names the target, which the request
  // gives through its address.
  const std::string mute = R"({"target_id":")" + server_id + R"(","target_type":"guild","hide_unread":true})";
  using payloads::MuteDuration;
  // A row holds the task, the method, the address, the expected body, the answer to give and the
  // kind of message expected. The lambdas build a task when called, and capture by reference, so
  // the ids above must outlive the call. Some rows fix how input is shaped: a topic of three
  // spaces is sent as "", which clears it, role fields left unset are not named in the body, and
  // feedback "  abc " is trimmed while its blank system information is dropped.
  expect_requests({
      {[&] { return mute_task(client, records::MuteTargetType::guild, server, payloads::MuteRequest{MuteDuration::one_week, true}); },
       "PUT", "/api/guilds/" + server_id + "/mute", R"({"duration":"one_week","hide_unread":true})", mute,
       AppMessageKind::action_done},
      {[&] { return mute_task(client, records::MuteTargetType::channel, channel, std::nullopt); }, "DELETE",
       "/api/channels/" + channel_id + "/mute", "", "", AppMessageKind::action_done},
      {[&] { return mark_server_read_task(client, server); }, "PUT", "/api/guilds/" + server_id + "/read", "", "[]",
       AppMessageKind::action_done},
      {[&] { return leave_server_task(client, server); }, "DELETE", "/api/guilds/" + server_id + "/members/@me", "", "",
       AppMessageKind::action_done},
      {[&] { return channel_topic_task(client, server, channel, "   "); }, "PATCH",
       "/api/guilds/" + server_id + "/channels/" + channel_id, R"({"topic":""})", channel_json(channel_id),
       AppMessageKind::action_done},
      {[&] { return role_edit_task(client, server, role, std::nullopt, std::nullopt, std::nullopt, "#ff0000"); },
       "PATCH", "/api/guilds/" + server_id + "/roles/" + other_id, R"({"color":"#ff0000"})", role_json(other_id),
       AppMessageKind::action_done},
      {[&] { return set_status_task(client, records::UserStatus::do_not_disturb); }, "PUT", "/api/users/@me/status",
       R"({"status":"do_not_disturb"})", self_json(), AppMessageKind::self_loaded},
      {[&] { return remove_avatar_task(client); }, "DELETE", "/api/users/@me/avatar", "", self_json(),
       AppMessageKind::avatar_changed},
      {[&] { return feedback_task(client, records::FeedbackKind::praise, "  abc ", " \t ", 1); }, "POST", "/api/feedback",
       R"({"kind":"praise","message":"abc"})",
       R"({"id":")" + other_id + R"(","kind":"praise","created_at":"2024-05-01T12:00:00Z","has_screenshot":false})",
       AppMessageKind::chat},
  });
}

TEST_F(Personal, ARefusedStatusAlsoTellsTheChatScreenWhichOne) {
  sign_in();
  service.on("PUT", "/api/users/@me/status", FakeResponse::json(403, R"({"error":"Agora não."})"));
  // The batch must keep its order here: first the failed profile result, then the chat message.
  const AppMessage got = run_one(set_status_task(client, records::UserStatus::invisible));
  ASSERT_EQ(got.kind, AppMessageKind::batch);
  const auto both = payload<std::vector<AppMessage>>(got);
  ASSERT_EQ(both.size(), 2u);
  // The text and the status are both compared, so the 403 has to survive along with the service's
  // words.
  EXPECT_EQ(payload<net::ApiResult<records::SelfProfile>>(both[0]).error(), net::ServiceError::server("Agora não.", 403))
      << "the error still reaches the notice, or signs out";
  const chat::ChatMessage& refused = **both[1].get<app::ChatBox>();
  EXPECT_EQ(refused.tag, chat::MessageTag::status_refused);
  // The refused status travels as its number in a std::uint8_t, so the enum value is cast before
  // comparing.
  EXPECT_EQ(std::get<std::uint8_t>(refused.payload), static_cast<std::uint8_t>(records::UserStatus::invisible));
}

TEST_F(Personal, FeedbackTellsTheDialogHowItWent) {
  sign_in();
  // An empty object is valid JSON but lacks the fields of a feedback receipt, so a 200 still ends
  // as a failure in the dialog.
  service.on("POST", "/api/feedback", FakeResponse::json(200, "{}"));
  const AppMessage got = run_one(feedback_task(client, records::FeedbackKind::problem, "x", "linux x86_64", 7));
  EXPECT_EQ(service.requests().at(0).body, R"({"kind":"problem","message":"x","system_info":"linux x86_64"})");
  const auto& failed = std::get<chat::FeedbackMessage>((*got.get<app::ChatBox>())->payload);
  EXPECT_EQ(failed.kind, chat::FeedbackMessage::Kind::failed);
  EXPECT_TRUE(failed.text.starts_with("Resposta inválida do servidor: "));
  EXPECT_EQ(failed.form, 7u) << "the answer names the dialog that asked";

  // Clearing the tokens stands for a session that ended while the dialog was open.
  plat::rt::testing::run(net::api_tokens_clear(client));
  // Without a session the dialog still gets its answer: feedback turns the expired session into
  // text for the form, and does not end with the Done error that signs out.
  const AppMessage expired = run_one(feedback_task(client, records::FeedbackKind::idea, "x", std::nullopt, 8));
  EXPECT_EQ(std::get<chat::FeedbackMessage>((*expired.get<app::ChatBox>())->payload).text,
            "Sessão expirada. Entre novamente.");
}

}  // namespace
}  // namespace tegul::tasks::testing
