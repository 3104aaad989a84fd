// Members, roles and groups: the requests, the sequence of additions, and
// the names sent.

#include "support.hpp"
#include "tasks/members.hpp"

namespace tegul::tasks::testing {
namespace {

// Checks the tasks for members, roles and groups against the scripted service. A table covers the
// request and the final message kind of the single calls, including how names are cleaned before
// they are sent. The other tests follow the one task that sends several requests in a row, and a
// role list whose connection is dropped. All of them sign in first and read the answer through
// payload or the table.
class Members : public TaskTest {};

TEST_F(Members, EachTaskSendsItsRequest) {
  sign_in();
  // Role and group share one id, since no row uses both. Server and user differ, so swapping those
  // two would show in the paths.
  const json::Uuid server = uuid(server_id), user = uuid(other_id), role = uuid(channel_id), group = uuid(channel_id);
  const std::string member = "/api/guilds/" + server_id + "/members/" + other_id;
  // Names lose their outer spaces, so " mods " is sent as "mods". A blank one depends on the call:
  // creating a group sends null, while renaming a group or setting a title sends an empty string.
  // The boolean of set_member_role_task chooses between PUT and DELETE on the same path, and
  // silent=true is added to the query only when asked for. Recipients keep the order they were
  // given in.
  expect_requests({
      {[&] { return kick_member_task(client, server, user); }, "DELETE", member, "", "", AppMessageKind::action_done},
      {[&] { return load_member_profile_task(client, server, user); }, "GET", member, "", member_json(),
       AppMessageKind::member_profile_loaded},
      {[&] { return load_roles_task(client, server); }, "GET", "/api/guilds/" + server_id + "/roles", "",
       "[" + role_json(channel_id) + "]", AppMessageKind::roles_loaded},
      {[&] { return set_member_role_task(client, server, user, role, true); }, "PUT", member + "/roles/" + channel_id,
       "", "", AppMessageKind::action_done},
      {[&] { return set_member_role_task(client, server, user, role, false); }, "DELETE",
       member + "/roles/" + channel_id, "", "", AppMessageKind::action_done},
      {[&] { return create_role_task(client, server, " mods "); }, "POST", "/api/guilds/" + server_id + "/roles",
       R"({"hoist":true,"name":"mods"})", role_json(channel_id), AppMessageKind::action_done},
      {[&] { return set_member_title_task(client, server, user, "   "); }, "PATCH", member, R"({"title":""})",
       member_json(), AppMessageKind::action_done},
      {[&] { return create_group_task(client, "  ", {user, server}); }, "POST", "/api/users/@me/groups",
       R"({"name":null,"recipient_ids":[")" + other_id + R"(",")" + server_id + R"("]})", channel_json(channel_id),
       AppMessageKind::group_created},
      {[&] { return create_group_task(client, " Viagem ", {user}); }, "POST", "/api/users/@me/groups",
       R"({"name":"Viagem","recipient_ids":[")" + other_id + R"("]})", channel_json(channel_id),
       AppMessageKind::group_created},
      {[&] { return remove_group_recipient_task(client, group, user, true); }, "DELETE",
       "/api/channels/" + channel_id + "/recipients/" + other_id + "?silent=true", "", "", AppMessageKind::action_done},
      {[&] { return remove_group_recipient_task(client, group, user, false); }, "DELETE",
       "/api/channels/" + channel_id + "/recipients/" + other_id, "", "", AppMessageKind::action_done},
      {[&] { return rename_group_task(client, group, " "); }, "PATCH", "/api/channels/" + channel_id,
       R"({"name":""})", channel_json(channel_id), AppMessageKind::action_done},
  });
}

TEST_F(Members, AddingPeopleStopsAtTheFirstRefusal) {
  sign_in();
  const std::string first = "55555555-0000-4000-8000-000000000001", second = "55555555-0000-4000-8000-000000000002",
                    third = "55555555-0000-4000-8000-000000000003";
  const std::string recipients = "/api/channels/" + channel_id + "/recipients/";
  service.on("PUT", recipients + first, FakeResponse::json(204, ""));
  service.on("PUT", recipients + second, FakeResponse::json(403, R"({"error":"Bloqueado."})"));
  // The third person would be accepted, so only the task's own stop at the second refusal keeps
  // that request from being sent.
  service.on("PUT", recipients + third, FakeResponse::json(204, ""));
  const Done added = payload<Done>(run_one(add_group_members_task(client, uuid(channel_id), {uuid(first), uuid(second), uuid(third)})));
  EXPECT_EQ(added.error().text, "Bloqueado.");
  // Two requests and no more: the additions go in list order, and the first person is not removed
  // again after the refusal. A caller that sees the error must therefore expect part of the list
  // to be in the group.
  ASSERT_EQ(service.requests().size(), 2u);
  EXPECT_EQ(service.requests().at(0).target, recipients + first);
  EXPECT_EQ(service.requests().at(1).target, recipients + second);

  // With nobody to add the task still ends in a successful message, and the count stays at the two
  // requests from before.
  EXPECT_TRUE(payload<Done>(run_one(add_group_members_task(client, uuid(channel_id), {}))));
  EXPECT_EQ(service.requests().size(), 2u) << "an empty list asks nothing";
}

TEST_F(Members, RolesCarryTheServerWithTheirErrorToo) {
  sign_in();
  // The connection is dropped without an answer, so the error is of the Network kind. The server
  // id has to come from the task itself, as no body was received.
  service.on("GET", "/api/guilds/" + server_id + "/roles", FakeResponse{200, {}, "", FakeResponse::Mode::drop});
  const auto roles = payload<RolesLoaded>(run_one(load_roles_task(client, uuid(server_id))));
  EXPECT_EQ(roles.id, uuid(server_id));
  EXPECT_EQ(roles.result.error().kind, Kind::Network);
}

}  // namespace
}  // namespace tegul::tasks::testing
