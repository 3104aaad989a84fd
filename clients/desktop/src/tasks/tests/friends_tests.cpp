// Friends, the own profile and forwarding.

#include "support.hpp"
#include "tasks/friends.hpp"

namespace tegul::tasks::testing {
namespace {

// Runs the friend, profile and forwarding tasks and compares the requests they send with the
// messages they deliver. The first test is a table whose rows give a task, the request it must
// send, the scripted answer and the kind of message expected. The forwarding test instead keeps
// counting requests over three runs, so its indexes depend on the order of those runs.
class Friends : public TaskTest {};

TEST_F(Friends, EachTaskSendsItsRequest) {
  sign_in();
  const json::Uuid user = uuid(other_id);
  const std::string relationships = "/api/users/@me/relationships";
  // The bodies show what is trimmed: "  @bia " is sent as "@bia" with its sign kept, and a status
  // of " \n" becomes "". Empty profile fields are still sent, not left out.
  expect_requests({
      {[&] { return load_relationships_task(client); }, "GET", relationships, "", "[" + relationship_json() + "]",
       AppMessageKind::relationships_loaded},
      {[&] { return send_friend_request_task(client, "  @bia "); }, "POST", relationships, R"({"username":"@bia"})",
       relationship_json("outgoing"), AppMessageKind::friend_requested},
      {[&] { return accept_friend_request_task(client, user); }, "PUT", relationships + "/" + other_id, "", "",
       AppMessageKind::action_done},
      {[&] { return remove_relationship_task(client, user); }, "DELETE", relationships + "/" + other_id, "", "",
       AppMessageKind::action_done},
      {[&] { return load_self_task(client); }, "GET", "/api/users/@me", "", self_json(), AppMessageKind::self_loaded},
      {[&] { return update_profile_task(client, " Ana ", "", " \n"); }, "PATCH", "/api/users/@me",
       R"({"bio":"","display_name":"Ana","status_text":""})", self_json(), AppMessageKind::self_loaded},
  });
  // The kind is read from the answer, so a request that the server reports as an existing
  // friendship arrives as a friend and not as outgoing.
  service.on("POST", relationships, FakeResponse::json(200, relationship_json("friend")));
  EXPECT_EQ(payload<FriendRequested>(run_one(send_friend_request_task(client, "bia")))->kind,
            records::RelationshipKind::friend_);
}

TEST_F(Friends, AForwardSendsTheNoteOnlyAfterTheMessageAndOnlyTheNoteCarriesAKey) {
  sign_in();
  const std::string target = "/api/channels/" + other_id + "/messages";
  // The forward and its note are posted to the same path, so only their order and bodies tell them
  // apart below.
  service.on("POST", target, FakeResponse::json(201, message_json(9, other_id)));
  EXPECT_TRUE(payload<Done>(run_one(forward_message_task(client, uuid(channel_id), 42, uuid(other_id), std::nullopt))));
  ASSERT_EQ(service.requests().size(), 1u);
  EXPECT_EQ(service.requests().at(0).body,
            R"({"forward_of":{"channel_id":")" + channel_id + R"(","message_id":42}})");
  EXPECT_FALSE(service.requests().at(0).header("Idempotency-Key"));

  EXPECT_TRUE(payload<Done>(run_one(forward_message_task(client, uuid(channel_id), 42, uuid(other_id), "veja isto"))));
  // One request from the first run plus two from this one: index 1 is the forward and index 2 is
  // its note.
  ASSERT_EQ(service.requests().size(), 3u);
  EXPECT_FALSE(service.requests().at(1).header("Idempotency-Key"));
  EXPECT_EQ(service.requests().at(2).body, R"({"content":"veja isto"})");
  const auto key = service.requests().at(2).header("Idempotency-Key");
  ASSERT_TRUE(key);
  EXPECT_TRUE(json::Uuid::parse(*key));

  // The forward is now refused. It brings the count from three to four, and a note sent in spite
  // of the refusal would make it five.
  service.on("POST", target, FakeResponse::json(403, R"({"error":"Sem acesso."})"));
  EXPECT_EQ(payload<Done>(run_one(forward_message_task(client, uuid(channel_id), 42, uuid(other_id), "nota"))).error().text,
            "Sem acesso.");
  EXPECT_EQ(service.requests().size(), 4u) << "a refused forward sends no note";
}

}  // namespace
}  // namespace tegul::tasks::testing
