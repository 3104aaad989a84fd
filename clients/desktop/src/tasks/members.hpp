#pragma once
// The people of a server and of a group conversation: removing a member,
// a member's server profile, the roles, giving or taking a role, creating a
// role, a member's title; creating a group, adding people, removing someone
// or leaving, renaming a group.

#include <string>
#include <vector>

#include "net/api/client.hpp"
#include "net/records/channel.hpp"
#include "net/records/guild.hpp"
#include "tasks/frame.hpp"

namespace tegul::tasks {

using MemberProfileLoaded = ApiResult<records::MemberProfile>;           // member_profile_loaded
using RolesLoaded = IdResult<ApiResult<std::vector<records::Role>>>;     // roles_loaded: the server
using GroupCreated = ApiResult<records::Channel>;                         // group_created

// DELETE "/api/guilds/{server}/members/{user}".
AppTask kick_member_task(net::ApiClient client, json::Uuid server, json::Uuid user);
// GET "/api/guilds/{server}/members/{user}".
AppTask load_member_profile_task(net::ApiClient client, json::Uuid server, json::Uuid user);
// GET "/api/guilds/{server}/roles".
AppTask load_roles_task(net::ApiClient client, json::Uuid server);
// PUT (give) or DELETE (take) "/api/guilds/{server}/members/{user}/roles/{role}".
AppTask set_member_role_task(net::ApiClient client, json::Uuid server, json::Uuid user, json::Uuid role, bool give);
// POST "/api/guilds/{server}/roles" with the trimmed name, always hoisted.
AppTask create_role_task(net::ApiClient client, json::Uuid server, std::string name);
// PATCH "/api/guilds/{server}/members/{user}" with the trimmed title ("" clears it).
AppTask set_member_title_task(net::ApiClient client, json::Uuid server, json::Uuid user, std::string title);
// POST "/api/users/@me/groups"; a name blank once trimmed is sent as null.
AppTask create_group_task(net::ApiClient client, std::string name, std::vector<json::Uuid> people);
// PUT "/api/channels/{group}/recipients/{user}" for each person in turn; the
// first refusal stops the rest.
AppTask add_group_members_task(net::ApiClient client, json::Uuid group, std::vector<json::Uuid> people);
// DELETE "/api/channels/{group}/recipients/{user}", "?silent=true" when leaving silently.
AppTask remove_group_recipient_task(net::ApiClient client, json::Uuid group, json::Uuid user, bool silent);
// PATCH "/api/channels/{group}" with the trimmed name, always a text.
AppTask rename_group_task(net::ApiClient client, json::Uuid group, std::string name);

}  // namespace tegul::tasks
