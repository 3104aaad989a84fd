// The user-name form's tasks, the invitation preview and the GIF configuration.

#include "screens/chat/pickers/gif_picker.hpp"
#include "screens/chat/message.hpp"
#include "support.hpp"
#include "tasks/gifs.hpp"
#include "tasks/invitations.hpp"
#include "tasks/user_names.hpp"

namespace tegul::tasks::testing {
namespace {

// These tests run the tasks behind the user-name form, the invitation preview and the GIF picker
// against a scripted service, then read the message a task ends with. A test first gives the
// service its answers, runs the task with run_one or run_all, and unwraps the payload; requests
// the service recorded show what was sent. Form and picker results travel inside a chat message
// boxed in the app message, while the invitation preview has a payload of its own. The user-name
// check and the invitation preview run signed out, and the change of name and the GIF
// configuration need sign_in first.
chat::UsernameFormMessage form_of(const AppMessage& m) {
  return std::get<chat::UsernameFormMessage>((*m.get<app::ChatBox>())->payload);
}

class NamesAndGifs : public TaskTest {};

// Follows the form in the order a person meets it: the pause after typing, the check of the name,
// then the change, once accepted and once refused.
TEST_F(NamesAndGifs, TheUserNameFormWaitsChecksAndChanges) {
  const Ran due = run_all(username_check_delay_task("ana_b"));
  ASSERT_EQ(due.messages.size(), 1u);
  // The wait is compared with the recorded delays, so the task must ask for one pause of exactly
  // 350 ms; the text comes back with it so that the form can tell which typing the pause belonged
  // to.
  EXPECT_EQ(due.delays, std::vector<std::chrono::nanoseconds>{std::chrono::milliseconds(350)});
  EXPECT_EQ(form_of(due.messages[0]).kind, chat::UsernameFormMessage::Kind::check_due);
  EXPECT_EQ(form_of(due.messages[0]).text, "ana_b");

  service.on("GET", "/api/auth/username-check",
             FakeResponse::json(200, R"({"available":false,"username":"ana b","valid":true,"suggestions":["ana_2"]})"));
  // The space is form-encoded in the query, so "ana b" is asked as username=ana+b, while the
  // answer carries the name as typed.
  const auto checked = form_of(run_one(username_check_task(client, "ana b")));
  EXPECT_EQ(checked.kind, chat::UsernameFormMessage::Kind::check_answer);
  EXPECT_EQ(checked.text, "ana b");
  ASSERT_TRUE(checked.answer);
  EXPECT_EQ(checked.answer->suggestions, std::vector<std::string>{"ana_2"});
  EXPECT_EQ(service.requests().at(0).target, "/api/auth/username-check?username=ana+b");
  EXPECT_FALSE(service.requests().at(0).header("Authorization"));

  sign_in();
  service.queue("PUT", "/api/users/@me/username", FakeResponse::json(200, self_json()));
  // The name is trimmed before it is sent: " ana_b\n" goes up as "ana_b". A missing password is
  // still named in the body, as null.
  const auto changed = form_of(run_one(username_change_task(client, " ana_b\n", std::nullopt)));
  EXPECT_EQ(changed.kind, chat::UsernameFormMessage::Kind::changed);
  EXPECT_TRUE(changed.profile);
  EXPECT_EQ(service.requests().back().body, R"({"password":null,"username":"ana_b"})");
  // A refusal shows the service's own error text in the form, not a general one.
  service.queue("PUT", "/api/users/@me/username", FakeResponse::json(409, R"({"error":"Nome em uso."})"));
  const auto refused = form_of(run_one(username_change_task(client, "ana", "pw")));
  EXPECT_EQ(refused.kind, chat::UsernameFormMessage::Kind::failed);
  EXPECT_EQ(refused.text, "Nome em uso.");
}

TEST_F(NamesAndGifs, TheInvitationPreviewUsesTheCleanedCodeAndCarriesTheTypedOne) {
  service.on("GET", "/api/invites/abc123",
             FakeResponse::json(200, R"({"code":"abc123","guild_id":")" + server_id +
                                         R"(","guild_name":"Casa","member_count":4})"));
  // Spaces and the hyphen are dropped for the address, so " abc-123 " asks for abc123. The message
  // keeps the typed form, which lets the receiver match the answer to what is in its field.
  const AppMessage got = run_one(invite_preview_task(client, " abc-123 "));
  EXPECT_EQ(got.kind, AppMessageKind::invite_preview_loaded);
  const auto& preview = payload<InvitePreviewLoaded>(got);
  EXPECT_EQ(preview.code, " abc-123 ");
  ASSERT_TRUE(preview.result) << preview.result.error();
  EXPECT_EQ(preview.result->guild_name, "Casa");
  EXPECT_FALSE(service.requests().at(0).header("Authorization"));

  // A 200 with an empty body cannot be read as an invitation, so it ends as an error even though
  // the status says success.
  service.on("GET", "/api/invites/vazio", FakeResponse::json(200, ""));
  EXPECT_TRUE(payload<InvitePreviewLoaded>(run_one(invite_preview_task(client, "vazio")))
                  .result.error().starts_with("Resposta inválida do servidor: "));
  // Retry-After of 0 is shown as 1 s, so the text never tells the person to wait zero seconds.
  service.on("GET", "/api/invites/espera", FakeResponse{429, {{"Retry-After", "0"}}, "", FakeResponse::Mode::answer});
  EXPECT_EQ(payload<InvitePreviewLoaded>(run_one(invite_preview_task(client, "espera"))).result.error(),
            "Muitas requisições. Tente de novo em 1 s.");
  const std::size_t asked = service.requests().size();
  // Nothing of " -!- " is left after cleaning, so the task must answer by itself; the request
  // count taken before has to stay the same.
  EXPECT_EQ(payload<InvitePreviewLoaded>(run_one(invite_preview_task(client, " -!- "))).result.error(),
            "código de convite inválido");
  EXPECT_EQ(service.requests().size(), asked) << "an empty code would name the collection";
}

TEST_F(NamesAndGifs, TheGifConfigurationReachesThePickerAndAnExpiredSessionSignsOut) {
  sign_in();
  service.queue("GET", "/api/gifs/config", FakeResponse::json(200, R"({"api_key":"k","rating":"pg","lang":"pt"})"));
  const AppMessage got = run_one(gif_config_task(client));
  // There are two boxes to open: the app message holds a chat box, whose payload holds a GIF box.
  const auto& picker = *std::get<chat::GifBox>((*got.get<app::ChatBox>())->payload);
  EXPECT_EQ(picker.kind, chat::GifMessage::Kind::config);
  ASSERT_TRUE(picker.config);
  EXPECT_EQ(picker.config->rating, "pg");

  // A 503 still reaches the picker, with no configuration in it, so the picker learns that the
  // loading ended.
  service.queue("GET", "/api/gifs/config", FakeResponse::json(503, ""));
  const AppMessage failed = run_one(gif_config_task(client));
  EXPECT_FALSE(std::get<chat::GifBox>((*failed.get<app::ChatBox>())->payload)->config);

  // The refresh succeeds but the address goes on answering 401, so new tokens do not help. The
  // task then ends with a Done error of kind SessionExpired in place of a picker message.
  service.on("GET", "/api/gifs/config", FakeResponse::json(401, ""));
  service.on("POST", "/api/auth/refresh", FakeResponse::json(200, auth_body("B", "R2")));
  EXPECT_EQ(payload<Done>(run_one(gif_config_task(client))).error().kind, Kind::SessionExpired);
}

}  // namespace
}  // namespace tegul::tasks::testing
