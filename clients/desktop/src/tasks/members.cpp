/*
 * Builds the requests that manage a server's members and roles and a group's people, and wraps
 * them as tasks that end in an app message. Single requests go through the shared done_body, which
 * ends in action_done, or answer_body, whose message carries the decoded record. Loading roles,
 * adding several people and removing a recipient have coroutines here, as they use an endpoint
 * helper or a loop. No state is kept between calls.
 */
#include "tasks/members.hpp"

#include "net/api/bodies.hpp"
#include "net/api/endpoints.hpp"
#include "tasks/requests.hpp"

namespace tegul::tasks {
namespace {

// The rest is appended as it stands, so it has to bring its own leading slash, as
// set_member_role_task does with "/roles" and the role's id.
std::string member_path(const json::Uuid& server, const json::Uuid& user, std::string_view rest = {}) {
  return guild_path(server, "/members" + id_part(user) + std::string(rest));
}

plat::rt::Task<AppMessage> roles_body(net::ApiClient client, json::Uuid server) {
  auto roles = co_await net::fetch_guild_roles(std::move(client), server);
  // The server id travels with the answer, error or not, so the receiver can tell whose roles
  // these are.
  co_return result_message(AppMessageKind::roles_loaded, RolesLoaded{server, std::move(roles)});
}

// Requests go out one after another, so a failure at the third of five leaves the first two added
// and the last two unasked. With no people the loop is skipped and the task reports success
// without a request.
plat::rt::Task<AppMessage> add_members_body(net::ApiClient client, json::Uuid group, std::vector<json::Uuid> people) {
  for (const json::Uuid& user : people) {
    std::string path = channel_path(group, "/recipients" + id_part(user));
    // The client is copied here, not moved, since the next round needs it again.
    auto added = co_await net::api_request_empty(client, "PUT", std::move(path));
    if (!added) co_return action_done(std::move(added));
  }
  co_return action_done(Done{});
}

plat::rt::Task<AppMessage> remove_recipient_body(net::ApiClient client, json::Uuid group, json::Uuid user, bool silent) {
  co_return action_done(co_await net::remove_group_member(std::move(client), group, user, silent));
}

}  // namespace

AppTask kick_member_task(net::ApiClient client, json::Uuid server, json::Uuid user) {
  return launch(done_body(std::move(client), "DELETE", member_path(server, user)));
}

AppTask load_member_profile_task(net::ApiClient client, json::Uuid server, json::Uuid user) {
  return launch(answer_body<records::MemberProfile>(std::move(client), AppMessageKind::member_profile_loaded, "GET",
                                                    member_path(server, user)));
}

AppTask load_roles_task(net::ApiClient client, json::Uuid server) { return launch(roles_body(std::move(client), server)); }

AppTask set_member_role_task(net::ApiClient client, json::Uuid server, json::Uuid user, json::Uuid role, bool give) {
  return launch(done_body(std::move(client), give ? "PUT" : "DELETE", member_path(server, user, "/roles" + id_part(role))));
}

AppTask create_role_task(net::ApiClient client, json::Uuid server, std::string name) {
  return launch(done_body<records::Role>(std::move(client), "POST", guild_path(server, "/roles"),
                                         net::write_role_create_body({trimmed(name), true})));
}

AppTask set_member_title_task(net::ApiClient client, json::Uuid server, json::Uuid user, std::string title) {
  return launch(done_body<records::MemberProfile>(std::move(client), "PATCH", member_path(server, user),
                                                  net::write_member_title_body({trimmed(title)})));
}

AppTask create_group_task(net::ApiClient client, std::string name, std::vector<json::Uuid> people) {
  std::string kept = trimmed(name);
  // The test for blank runs before the move, as only the chosen arm is evaluated: "  " trims to ""
  // and gives no name, " Time " gives "Time".
  net::GroupCreateRequest request{kept.empty() ? std::nullopt : std::optional<std::string>(std::move(kept)),
                                  std::move(people)};
  return launch(answer_body<records::Channel>(std::move(client), AppMessageKind::group_created, "POST",
                                              "/api/users/@me/groups", net::write_group_create_body(request)));
}

AppTask add_group_members_task(net::ApiClient client, json::Uuid group, std::vector<json::Uuid> people) {
  return launch(add_members_body(std::move(client), group, std::move(people)));
}

AppTask remove_group_recipient_task(net::ApiClient client, json::Uuid group, json::Uuid user, bool silent) {
  return launch(remove_recipient_body(std::move(client), group, user, silent));
}

AppTask rename_group_task(net::ApiClient client, json::Uuid group, std::string name) {
  return launch(done_body<records::Channel>(std::move(client), "PATCH", channel_path(group),
                                            net::write_group_rename_body({trimmed(name)})));
}

}  // namespace tegul::tasks
