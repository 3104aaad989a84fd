// Invitations, joining by code and the ownership transfer.

#include "screens/chat/servers/invite.hpp"
#include "screens/chat/message.hpp"
#include "support.hpp"
#include "tasks/invitations.hpp"

namespace tegul::tasks::testing {
namespace {

// Runs the tasks for invitations, joining and ownership transfer against the fake service and
// checks both the requests and the shape of their outcomes. Codes typed by the user are cleaned
// before they become part of a request path, and a code with nothing left stops its task before a
// request is sent. Some outcomes are chat messages carrying a text, while others are a Done or a
// GuildJoined that keeps the error itself, so the tests unpack them differently.
class Invitations : public TaskTest {
 protected:
  // Returns a reference into the message it is given, so callers keep that message in a named
  // variable; with a temporary from run_one the reference could dangle.
  const chat::TransferMessage& settings(const AppMessage& m) {
    return std::get<chat::TransferMessage>((*m.get<app::ChatBox>())->payload);
  }
};

TEST_F(Invitations, CodesKeepOnlyAsciiLettersAndDigits) {
  // "a/b/../c" loses its slashes and dots, so a code cannot add segments to the request path.
  // "ção" keeps just its "o", because the UTF-8 bytes of ç and ã are not ASCII.
  const std::pair<std::string_view, std::string_view> cases[] = {
      {" ab-C1 ", "abC1"}, {"AB12CD34\n", "AB12CD34"}, {"a/b/../c", "abc"}, {"ção", "o"}, {"..//", ""}, {"", ""},
  };
  for (const auto& [given, kept] : cases) EXPECT_EQ(invite_code_clean(given), kept) << given;
}

TEST_F(Invitations, EachTaskSendsItsRequest) {
  sign_in();
  const json::Uuid server = uuid(server_id);
  const std::string invites = "/api/guilds/" + server_id + "/invites";
  // An age of 0 is sent as 0, while a missing use limit is left out of the body altogether. The
  // password " senha " keeps its spaces, unlike the codes, which are cleaned before they enter the
  // path.
  expect_requests({
      {[&] { return create_invite_task(client, server, 0, std::nullopt); }, "POST", invites, R"({"max_age_seconds":0})",
       R"({"code":"AB12CD34","uses":0})", AppMessageKind::chat},
      {[&] { return create_invite_task(client, server, 604800, 10); }, "POST", invites,
       R"({"max_age_seconds":604800,"max_uses":10})", R"({"code":"AB12CD34","uses":0})", AppMessageKind::chat},
      {[&] { return list_invites_task(client, server); }, "GET", invites, "", "[]", AppMessageKind::chat},
      {[&] { return revoke_invite_task(client, server, " ab-C1 "); }, "DELETE", invites + "/abC1", "", "",
       AppMessageKind::chat},
      {[&] { return transfer_ownership_task(client, server, uuid(other_id), " senha "); }, "POST",
       "/api/guilds/" + server_id + "/transfer", R"({"new_owner_id":")" + other_id + R"(","password":" senha "})",
       guild_json(server_id), AppMessageKind::chat},
      {[&] { return join_by_invite_task(client, "AB12CD34\n"); }, "POST", "/api/invites/AB12CD34/join", "{}",
       guild_json(server_id), AppMessageKind::guild_joined},
  });
  service.on("DELETE", invites + "/abC1", FakeResponse::json(204, ""));
  const AppMessage got = run_one(revoke_invite_task(client, server, " ab-C1 "));
  const auto& revoked = settings(got);
  EXPECT_EQ(revoked.kind, chat::TransferMessage::Kind::revoked);
  EXPECT_EQ(revoked.text, " ab-C1 ") << "the code as the user gave it";
}

TEST_F(Invitations, ACodeThatCleansToNothingSendsNoRequest) {
  sign_in();
  // " -/.. " has no letter or digit in it. If the task went on, the DELETE would be addressed to
  // the invites path with no code at its end.
  EXPECT_EQ(payload<Done>(run_one(revoke_invite_task(client, uuid(server_id), " -/.. "))).error(),
            net::ServiceError::server("código de convite inválido"));
  EXPECT_EQ(payload<GuildJoined>(run_one(join_by_invite_task(client, "çã"))).error().kind, Kind::Server);
  EXPECT_TRUE(service.requests().empty());
}

TEST_F(Invitations, FailuresArriveAsTextOrAsTheErrorAsEachReceiverNeeds) {
  sign_in();
  service.on("POST", "/api/guilds/" + server_id + "/transfer", FakeResponse::json(403, R"({"error":"Senha errada."})"));
  const AppMessage moved = run_one(transfer_ownership_task(client, uuid(server_id), uuid(other_id), "x"));
  const auto& transfer = settings(moved);
  // A failed transfer is a result message with a flag set, whereas the failed invite below has a
  // kind of its own.
  EXPECT_EQ(transfer.kind, chat::TransferMessage::Kind::result);
  EXPECT_TRUE(transfer.failed);
  EXPECT_EQ(transfer.text, "Senha errada.");

  // The status is 200 but the object has no code in it, so the answer is reported as invalid
  // instead of giving an empty invitation.
  service.on("POST", "/api/guilds/" + server_id + "/invites", FakeResponse::json(200, "{}"));
  const AppMessage created = run_one(create_invite_task(client, uuid(server_id), 86400, std::nullopt));
  const chat::InviteMessage invite = *take_boxed((*created.get<app::ChatBox>())->arg<chat::InviteBox>());
  EXPECT_EQ(invite.kind, chat::InviteMessage::Kind::failed);
  EXPECT_TRUE(invite.text.starts_with("Resposta inválida do servidor: "));

  // Inviting a friend takes two requests, one to open the direct channel and one to post into it.
  // With the first refused there is no channel, so the second must not be sent.
  service.on("POST", "/api/users/@me/channels", FakeResponse::json(403, R"({"error":"Não aceita mensagens."})"));
  EXPECT_EQ(payload<Done>(run_one(send_invite_to_friend_task(client, uuid(other_id), "Vem!"))).error().text,
            "Não aceita mensagens.");
  EXPECT_TRUE(service.requests_to("POST", "/api/channels/" + channel_id + "/messages").empty());

  service.on("POST", "/api/users/@me/channels", FakeResponse::json(200, channel_json(channel_id)));
  service.on("POST", "/api/channels/" + channel_id + "/messages", FakeResponse::json(201, message_json(1, channel_id)));
  // The message goes to the channel named in the first answer, channel_id, and not to the friend's
  // own id.
  EXPECT_TRUE(payload<Done>(run_one(send_invite_to_friend_task(client, uuid(other_id), "Vem!"))));
  const auto sent = service.requests_to("POST", "/api/channels/" + channel_id + "/messages");
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(sent[0].body, R"({"content":"Vem!"})");
  EXPECT_TRUE(sent[0].header("Idempotency-Key"));
}

}  // namespace
}  // namespace tegul::tasks::testing
