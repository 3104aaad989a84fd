#pragma once
// The account-wide profile style and the per-server profiles: the members'
// profiles of a server, and the own one loaded, saved, given an avatar and
// reset. Results go to the chat screen's profile editor and profile book,
// each with the server it concerns and failures as text.

#include <optional>
#include <string>

#include "net/api/client.hpp"
#include "net/records/account.hpp"
#include "tasks/frame.hpp"

namespace tegul::tasks {

// Which part of the own per-server profile a save changed.
enum class ServerProfileChange : std::uint8_t { fields = 0, avatar = 1, reset = 2 };

// `chat` with the profile book's `saved` form for that server (the change is
// the caller's to remember: the book stores the answer whatever it was).
AppMessage server_profile_saved_result(json::Uuid server, ServerProfileChange change,
                                       ApiResult<records::MyServerProfile> result);

// GET "/api/users/@me/profile-style": the editor's style, or, on an expired
// session, action_done with it so the user is signed out; other failures are
// dropped silently (action_done with success).
AppTask load_profile_style_task(net::ApiClient client);
// GET "/api/guilds/{server}/member-profiles".
AppTask load_member_profiles_task(net::ApiClient client, json::Uuid server);
// GET "/api/guilds/{server}/members/@me/profile".
AppTask load_own_server_profile_task(net::ApiClient client, json::Uuid server);
// PATCH ".../members/@me/profile" with the given fields trimmed (an absent
// one left out, an emptied one sent as "").
AppTask save_own_server_profile_task(net::ApiClient client, json::Uuid server, std::optional<std::string> display_name,
                                     std::optional<std::string> bio);
// DELETE ".../members/@me/profile/avatar".
AppTask remove_server_avatar_task(net::ApiClient client, json::Uuid server);
// DELETE ".../members/@me/profile".
AppTask reset_server_profile_task(net::ApiClient client, json::Uuid server);

}  // namespace tegul::tasks
