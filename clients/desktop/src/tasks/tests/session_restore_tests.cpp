// The session restore: from the vault's refresh token to a live session.

#include "support.hpp"
#include "tasks/session_restore.hpp"

namespace tegul::tasks::testing {
namespace {

class Restore : public TaskTest {
 protected:
  // Runs one restore on the fixture's client and store. Both keep their state between calls, so a
  // test can call this several times to play successive starts.
  Booted restore() {
    const AppMessage got = run_one(session_restore_task(client));
    EXPECT_EQ(got.kind, AppMessageKind::booted);
    return payload<Booted>(got);
  }
};

TEST_F(Restore, WithoutAStoredTokenNothingIsSent) {
  // The recording store begins with no token, and the restore must end there without a request.
  EXPECT_EQ(restore().error().kind, Kind::SessionExpired);
  EXPECT_TRUE(service.requests().empty());
}

TEST_F(Restore, AStoredTokenBecomesASessionAndTheRotatedTokenIsKept) {
  // Written straight into the store instead of through sign_in, so the client itself holds no
  // tokens yet, as after a fresh start.
  store->stored = "R1";
  service.on("POST", "/api/auth/refresh", FakeResponse::json(200, auth_body("A2", "R2")));
  const Booted got = restore();
  ASSERT_TRUE(got) << got.error().debug();
  EXPECT_EQ(got->access_token, "A2");
  const FakeRequest& sent = service.requests().at(0);
  EXPECT_EQ(sent.body, R"({"refresh_token":"R1"})");
  // The refresh token travels in the body alone; there is no access token to put in a header at
  // this point.
  EXPECT_FALSE(sent.header("Authorization"));
  // The two new tokens part ways: "A2" is held by the client for requests, and "R2" replaces the
  // spent "R1" in the store.
  EXPECT_EQ(net::api_token_get(client), "A2");
  EXPECT_EQ(store->stored, "R2");
}

TEST_F(Restore, ARefusedTokenLeavesTheVaultSoTheNextStartAsksNothing) {
  store->stored = "R1";
  service.on("POST", "/api/auth/refresh", FakeResponse::json(401, R"({"error":"expirado"})"));
  EXPECT_EQ(restore().error().kind, Kind::SessionExpired);
  // The 401 empties the store, so the second restore finds no token and the request count stays at
  // 1.
  EXPECT_FALSE(store->stored);
  EXPECT_EQ(restore().error().kind, Kind::SessionExpired);
  EXPECT_EQ(service.requests().size(), 1u);
}

TEST_F(Restore, WithoutNetworkTheTokenStaysForTheNextTry) {
  store->stored = "R1";
  // The connection is dropped without an answer, which says nothing about the token. It must stay,
  // or a moment offline would sign the user out.
  service.on("POST", "/api/auth/refresh", FakeResponse{200, {}, "", FakeResponse::Mode::drop});
  EXPECT_EQ(restore().error().kind, Kind::Network);
  EXPECT_EQ(store->stored, "R1");
  // A later answer for the same route takes the place of the earlier one. This success stores
  // "R2", which gives the next two restores a token to send.
  service.on("POST", "/api/auth/refresh", FakeResponse::json(200, auth_body("A", "R2")));
  EXPECT_TRUE(restore());
  service.on("POST", "/api/auth/refresh", FakeResponse{429, {{"Retry-After", "9"}}, "", FakeResponse::Mode::answer});
  // The Retry-After value of 9 must arrive inside the error, not just the fact of being limited.
  EXPECT_EQ(restore().error(), net::ServiceError::rate_limited(9));
  service.on("POST", "/api/auth/refresh", FakeResponse::json(500, R"({"error":"manutenção"})"));
  EXPECT_EQ(restore().error().text, "manutenção");
}

}  // namespace
}  // namespace tegul::tasks::testing
