/*
 * Sends the requests for relationships, the own profile and forwarded messages. Most are a single
 * request through the shared bodies, and reading and saving the profile both end in self_loaded,
 * so one handler can take either. Forwarding has its own coroutine because it may need two
 * requests, the second depending on the first.
 */
#include "tasks/friends.hpp"

#include "net/api/bodies.hpp"
#include "net/api/endpoints.hpp"
#include "net/records/message.hpp"
#include "tasks/requests.hpp"

namespace tegul::tasks {
namespace {

// The path of the whole list; with id_part added it names one user's entry, which PUT accepts and
// DELETE removes.
constexpr std::string_view relationships = "/api/users/@me/relationships";

plat::rt::Task<AppMessage> forward_body(net::ApiClient client, json::Uuid source, std::uint64_t message,
                                        json::Uuid target, std::optional<std::string> note) {
  json::Value body = net::write_forward_body({{source, message}});
  // The client is copied here, not moved, because the note may need it for a second request.
  auto forwarded = co_await net::api_request<records::Message>(client, "POST", channel_path(target, "/messages"),
                                                               std::move(body));
  // Ends here in two cases: the forward failed, so its error is reported and the note is never
  // sent, or there is no note. Only nullopt means no note; an empty string would still be sent.
  if (!forwarded || !note) co_return action_done(dropped(std::move(forwarded)));
  auto sent = co_await net::send_message(std::move(client), target, std::move(*note), std::nullopt,
                                         json::Uuid::random_v4());
  // The outcome is now the note's alone: if it fails, an error is reported although the message
  // has already been forwarded.
  co_return action_done(dropped(std::move(sent)));
}

}  // namespace

AppTask load_relationships_task(net::ApiClient client) {
  return launch(answer_body<std::vector<records::Relationship>>(std::move(client), AppMessageKind::relationships_loaded,
                                                                "GET", std::string(relationships)));
}

AppTask send_friend_request_task(net::ApiClient client, std::string username) {
  return launch(answer_body<records::Relationship>(std::move(client), AppMessageKind::friend_requested, "POST",
                                                   std::string(relationships),
                                                   net::write_friend_request_body({trimmed(username)})));
}

AppTask accept_friend_request_task(net::ApiClient client, json::Uuid user) {
  return launch(done_body(std::move(client), "PUT", std::string(relationships) + id_part(user)));
}

AppTask remove_relationship_task(net::ApiClient client, json::Uuid user) {
  return launch(done_body(std::move(client), "DELETE", std::string(relationships) + id_part(user)));
}

AppTask load_self_task(net::ApiClient client) {
  return launch(answer_body<records::SelfProfile>(std::move(client), AppMessageKind::self_loaded, "GET", "/api/users/@me"));
}

AppTask update_profile_task(net::ApiClient client, std::string display_name, std::string status_text,
                            std::string bio) {
  // The fields are filled by position as status, bio, display name, which is not the order of the
  // parameters. All three are strings, so a swap would compile unnoticed.
  net::ProfilePatch patch{trimmed(status_text), trimmed(bio), trimmed(display_name)};
  return launch(answer_body<records::SelfProfile>(std::move(client), AppMessageKind::self_loaded, "PATCH",
                                                  "/api/users/@me", net::write_profile_body(patch)));
}

AppTask forward_message_task(net::ApiClient client, json::Uuid source, std::uint64_t message, json::Uuid target,
                             std::optional<std::string> note) {
  return launch(forward_body(std::move(client), source, message, target, std::move(note)));
}

}  // namespace tegul::tasks
