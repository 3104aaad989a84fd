/*
 * Builds the tasks behind the user-name form, each ending in one form message. The pause task
 * hands the typed name back as `check_due`, the check task asks the server about a name, and the
 * change task sends a new one with an optional password. The public functions pack the arguments,
 * the two coroutines make the requests, and every result is wrapped by `form_message`.
 */
#include "tasks/user_names.hpp"

#include "net/api/bodies.hpp"
#include "net/api/endpoints.hpp"
#include "screens/chat/message.hpp"
#include "tasks/requests.hpp"

namespace tegul::tasks {
namespace {

using chat::UsernameFormMessage;

AppMessage form_message(UsernameFormMessage::Kind kind, std::string text = {},
                        std::optional<records::UsernameCheck> answer = std::nullopt,
                        std::optional<records::SelfProfile> profile = std::nullopt) {
  UsernameFormMessage m;
  m.kind = kind;
  m.text = std::move(text);
  m.answer = std::move(answer);
  m.profile = std::move(profile);
  return chat_message({chat::MessageTag::username_form, std::move(m)});
}

plat::rt::Task<AppMessage> check_body(net::ApiClient client, std::string name) {
  auto answer = co_await net::check_username(std::move(client), name);
  std::optional<records::UsernameCheck> checked;
  // A failed request leaves this empty: the message still carries the name, but neither an answer
  // nor an error text.
  if (answer) checked = std::move(*answer);
  co_return form_message(UsernameFormMessage::Kind::check_answer, std::move(name), std::move(checked));
}

plat::rt::Task<AppMessage> change_body(net::ApiClient client, json::Value body) {
  auto changed = co_await net::api_request<records::SelfProfile>(std::move(client), "PUT", "/api/users/@me/username",
                                                                 std::move(body));
  if (changed) co_return form_message(UsernameFormMessage::Kind::changed, {}, std::nullopt, std::move(*changed));
  co_return form_message(UsernameFormMessage::Kind::failed, net::api_error_text(changed.error()));
}

}  // namespace

AppTask username_check_delay_task(std::string name) {
  return tk::time::delay(username_pause).map([name = std::move(name)](tk::Instant) {
    // The name travels back with the message, so the form can compare it with what the field holds
    // by then.
    return form_message(UsernameFormMessage::Kind::check_due, name);
  });
}

AppTask username_check_task(net::ApiClient client, std::string name) {
  return launch(check_body(std::move(client), std::move(name)));
}

AppTask username_change_task(net::ApiClient client, std::string name, std::optional<std::string> password) {
  return launch(change_body(std::move(client),
                            net::write_username_change_body({trimmed(name), std::move(password)})));
}

}  // namespace tegul::tasks
