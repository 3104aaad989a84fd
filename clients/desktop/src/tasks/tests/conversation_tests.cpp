// Member lists, the outbox's send with its idempotency key, and older pages.

#include "support.hpp"
#include "tasks/conversation.hpp"

namespace tegul::tasks::testing {
namespace {

// Runs the tasks for member lists, outgoing messages and older pages against a scripted service,
// then checks the request targets, headers and bodies and what the results carry back. A send
// starts from entry(), whose nonce must travel as a header and whose sequence must return with the
// result. Failures are produced by skipping sign-in, by a rejected token, by a dropped connection
// and by a rate limit. Tests that expect requests sign in first.
class Conversation : public TaskTest {
 protected:
  // The 7 is the sequence that a finished send must report, and nonce_id is the value expected as
  // its Idempotency-Key.
  chat::OutboxSend entry(std::optional<std::uint64_t> reply = std::nullopt) {
    return {reply, "olá, mundo", 7, uuid(channel_id), uuid(nonce_id)};
  }
  // A fixed, non-default instant, so that a result which lost its start time would not match by
  // accident.
  const tk::Instant started = tk::Instant{} + std::chrono::seconds(5);
};

TEST_F(Conversation, MembersAreAskedTwoHundredAtATimeForTheServerGiven) {
  sign_in();
  // The route is given without its query; the limit is checked on the recorded target at the end.
  service.on("GET", "/api/guilds/" + server_id + "/members",
             FakeResponse::json(200, R"([{"user":)" + user_json() + R"(,"joined_at":"2024-05-01T12:00:00Z","is_owner":false,"roles":[]}])"));
  const AppMessage got = run_one(members_fetch_task(client, uuid(server_id)));
  EXPECT_EQ(got.kind, AppMessageKind::members_loaded);
  const auto& members = payload<MembersLoaded>(got);
  EXPECT_EQ(members.id, uuid(server_id));
  ASSERT_TRUE(members.result) << members.result.error().debug();
  EXPECT_EQ(members.result->at(0).user.username, "ana");
  EXPECT_EQ(service.requests().at(0).target, "/api/guilds/" + server_id + "/members?limit=200");
}

// There is no sign-in here on purpose: the task must fail before it sends anything.
TEST_F(Conversation, ASignedOutMemberListIsAnExpiredSession) {
  const auto& members = payload<MembersLoaded>(run_one(members_fetch_task(client, uuid(server_id))));
  EXPECT_EQ(members.result.error().kind, Kind::SessionExpired);
  EXPECT_TRUE(service.requests().empty());
}

// Traces one renewal: the first POST goes out and gets 401, the refresh answers with token B, and
// the POST is repeated with B and gets 201. The caller sees a single success with message 90.
TEST_F(Conversation, ASendCarriesTheNonceOnEveryAttemptAndTheEntryComesBack) {
  sign_in("A", "R1");
  const std::string path = "/api/channels/" + channel_id + "/messages";
  // Queued answers are used in order, one per request, which lets the same path refuse first and
  // accept second.
  service.queue("POST", path, FakeResponse::json(401, R"({"error":"token"})"));
  service.queue("POST", path, FakeResponse::json(201, message_json(90, channel_id, "olá, mundo")));
  service.on("POST", "/api/auth/refresh", FakeResponse::json(200, auth_body("B", "R2")));
  const AppMessage got = run_one(outbox_send_task(client, entry(12), started));
  EXPECT_EQ(got.kind, AppMessageKind::send_finished);
  const auto& finished = payload<SendFinished>(got);
  ASSERT_TRUE(finished.result) << finished.result.error().debug();
  EXPECT_EQ(finished.result->id, 90u);
  EXPECT_EQ(finished.sequence, 7u);
  EXPECT_EQ(finished.started, started);
  const auto sends = service.requests_to("POST", path);
  ASSERT_EQ(sends.size(), 2u);
  // Key and body must be identical on both attempts; with a new key the server could not recognise
  // the second as a repeat of the first.
  for (const auto& s : sends) {
    EXPECT_EQ(s.header("Idempotency-Key"), nonce_id);
    EXPECT_EQ(s.body, R"({"content":"olá, mundo","reply_to_id":12})");
  }
  EXPECT_EQ(sends[1].header("Authorization"), "Bearer B");
}

// A failed send still returns its sequence, which ties the error to the outbox entry it belongs
// to.
TEST_F(Conversation, AFailedSendKeepsTheErrorAndTheEntry) {
  sign_in();
  const std::string path = "/api/channels/" + channel_id + "/messages";
  service.on("POST", path, FakeResponse{200, {}, "", FakeResponse::Mode::drop});
  const auto& lost = payload<SendFinished>(run_one(outbox_send_task(client, entry(), started)));
  EXPECT_EQ(lost.result.error().kind, Kind::Network);
  EXPECT_EQ(lost.sequence, 7u);
  // Without a reply the key reply_to_id is left out of the body, not sent as null.
  EXPECT_EQ(service.requests_to("POST", path).back().body, R"({"content":"olá, mundo"})");
  // The seconds in Retry-After must reach the error: "3" becomes rate_limited(3).
  service.on("POST", path, FakeResponse{429, {{"Retry-After", "3"}}, "", FakeResponse::Mode::answer});
  EXPECT_EQ(payload<SendFinished>(run_one(outbox_send_task(client, entry(), started))).result.error(),
            net::ServiceError::rate_limited(3));
}

// Channel and before come back with the page, so it can be placed without remembering the request.
TEST_F(Conversation, OlderPagesAskForAHundredBeforeTheGivenMessage) {
  sign_in();
  service.on("GET", "/api/channels/" + channel_id + "/messages",
             FakeResponse::json(200, "[" + message_json(3, channel_id) + "]"));
  const AppMessage got = run_one(older_messages_task(client, uuid(channel_id), 42));
  EXPECT_EQ(got.kind, AppMessageKind::older_loaded);
  const auto& older = payload<OlderLoaded>(got);
  EXPECT_EQ(older.channel, uuid(channel_id));
  EXPECT_EQ(older.before, 42u);
  ASSERT_TRUE(older.result);
  EXPECT_EQ(older.result->size(), 1u) << "the start of the conversation gives a short page";
  EXPECT_EQ(service.requests().at(0).target, "/api/channels/" + channel_id + "/messages?limit=100&before=42");
}

}  // namespace
}  // namespace tegul::tasks::testing
