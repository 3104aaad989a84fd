/*
 * Loads and changes profile data and hands the answers to the chat screen as messages. The loads
 * have a coroutine each, while saving fields, removing the avatar and resetting share one that
 * differs by method, path and body. Answers about a server become a profile book message that
 * carries its id, with either the data or a failure flag and text. The account-wide style goes to
 * the profile editor instead.
 */
#include "tasks/server_profiles.hpp"

#include "net/payloads/bodies.hpp"
#include "screens/chat/message.hpp"
#include "tasks/requests.hpp"

namespace tegul::tasks {
namespace {

using chat::ServerProfileBookMessage;
using BookKind = ServerProfileBookMessage::Kind;

// Builds on guild_path, so a rest of "/avatar" ends as
// "/api/guilds/{server}/members/@me/profile/avatar"; rest needs its leading slash.
std::string own_path(const json::Uuid& server, std::string_view rest = {}) {
  return guild_path(server, "/members/@me/profile" + std::string(rest));
}

AppMessage book_message(ServerProfileBookMessage message) {
  return chat_message({chat::MessageTag::server_profile_book, std::move(message)});
}

plat::rt::Task<AppMessage> style_body(net::ApiClient client) {
  auto style = co_await net::api_request<records::ProfileStyleChoice>(std::move(client), "GET",
                                                                      "/api/users/@me/profile-style");
  if (style) {
    chat::ProfileEditorMessage loaded{chat::ProfileEditorMessage::Kind::style_loaded, style->profile_style, {}};
    co_return chat_message({chat::MessageTag::profile_editor, std::move(loaded)});
  }
  // The error is kept only for an expired session. Any other failure falls through to an empty
  // Done, because the coroutine must still return a message and the editor gets no style from it.
  if (style.error().is(net::ServiceError::Kind::SessionExpired)) co_return action_done(Done(tl::unexpected(style.error())));
  co_return action_done(Done{});
}

plat::rt::Task<AppMessage> member_profiles_body(net::ApiClient client, json::Uuid server) {
  auto profiles = co_await net::api_request<std::vector<records::ServerProfile>>(
      std::move(client), "GET", guild_path(server, "/member-profiles"));
  // The server is set before the outcome is looked at, so a failure also tells the book which
  // server it belongs to.
  ServerProfileBookMessage m{BookKind::member_profiles, server};
  if (profiles) {
    m.profiles = std::move(*profiles);
  } else {
    m.failed = true;
    m.text = net::api_error_text(profiles.error());
  }
  co_return book_message(std::move(m));
}

plat::rt::Task<AppMessage> own_profile_body(net::ApiClient client, json::Uuid server) {
  auto profile = co_await net::api_request<records::MyServerProfile>(std::move(client), "GET", own_path(server));
  // Uses own_loaded where the changes below use saved, so the book can tell a plain load from the
  // answer to an edit, though both carry the same record.
  ServerProfileBookMessage m{BookKind::own_loaded, server};
  if (profile) {
    m.profile = std::move(*profile);
  } else {
    m.failed = true;
    m.text = net::api_error_text(profile.error());
  }
  co_return book_message(std::move(m));
}

// Reads the answer as the full own profile whatever the method, so the DELETE requests must also
// be answered with that record; an answer that cannot be read as one arrives as a failure.
plat::rt::Task<AppMessage> change_body(net::ApiClient client, json::Uuid server, ServerProfileChange change,
                                       std::string method, std::string path, std::optional<json::Value> body) {
  auto saved = co_await net::api_request<records::MyServerProfile>(std::move(client), std::move(method),
                                                                   std::move(path), std::move(body));
  co_return server_profile_saved_result(server, change, std::move(saved));
}

}  // namespace

// Leaves the change unnamed because the message is the same for fields, avatar and reset. It sits
// outside the unnamed namespace since the header offers it to other sources.
AppMessage server_profile_saved_result(json::Uuid server, ServerProfileChange, ApiResult<records::MyServerProfile> result) {
  ServerProfileBookMessage m{BookKind::saved, server};
  if (result) {
    m.profile = std::move(*result);
  } else {
    m.failed = true;
    m.text = net::api_error_text(result.error());
  }
  return book_message(std::move(m));
}

AppTask load_profile_style_task(net::ApiClient client) { return launch(style_body(std::move(client))); }

AppTask load_member_profiles_task(net::ApiClient client, json::Uuid server) {
  return launch(member_profiles_body(std::move(client), server));
}

AppTask load_own_server_profile_task(net::ApiClient client, json::Uuid server) {
  return launch(own_profile_body(std::move(client), server));
}

AppTask save_own_server_profile_task(net::ApiClient client, json::Uuid server, std::optional<std::string> display_name,
                                     std::optional<std::string> bio) {
  // Trimming comes before the body is built, so a name of "  Ana " is sent as "Ana", and one of
  // only spaces counts as emptied, not as absent.
  payloads::ServerProfilePatch patch{std::move(display_name), std::move(bio)};
  return launch(change_body(std::move(client), server, ServerProfileChange::fields, "PATCH", own_path(server),
                            payloads::body_value(payloads::trimmed(std::move(patch)))));
}

AppTask remove_server_avatar_task(net::ApiClient client, json::Uuid server) {
  // The removal goes to the avatar's own path; without that suffix the same DELETE would be the
  // reset of the whole profile below.
  return launch(change_body(std::move(client), server, ServerProfileChange::avatar, "DELETE", own_path(server, "/avatar"),
                            std::nullopt));
}

AppTask reset_server_profile_task(net::ApiClient client, json::Uuid server) {
  return launch(change_body(std::move(client), server, ServerProfileChange::reset, "DELETE", own_path(server),
                            std::nullopt));
}

}  // namespace tegul::tasks
