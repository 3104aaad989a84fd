// The sign-out on the service, share previews and the two timers.

#include "fake_call_services.hpp"
#include "support.hpp"
#include "tasks/logout.hpp"

namespace tegul::tasks::testing {
namespace {

// Covers the tasks that end a session on the service, feed the screen share picker and wait on a
// timer. The logout tests script HTTP answers and go through one helper, which passes the tokens
// as arguments because the client itself is never signed in. The picker tests put a
// FakeCallServices in place of the system and rewrite its fields between runs, so the order of
// those assignments matters. The timer tests read the delays that run_all collects.
const std::string logout_path = "/api/users/@me/logout";

class Logout : public TaskTest {
 protected:
  // Runs the task with access token "A" and, if given, a refresh token. The kind is checked with
  // EXPECT because the ASSERT macros return without a value and cannot be used in a function that
  // returns Done.
  Done logout(std::optional<std::string> refresh = std::nullopt) {
    const AppMessage got = run_one(logout_task(client, "A", std::move(refresh)));
    EXPECT_EQ(got.kind, AppMessageKind::action_done);
    return payload<Done>(got);
  }
};

TEST_F(Logout, SendsTheCopiedTokenOnceAndAnySuccessEndsIt) {
  // The body is deliberately not JSON: the status alone decides success, so nothing may try to
  // parse it.
  service.on("POST", logout_path, FakeResponse::json(204, "nada de json"));
  EXPECT_TRUE(logout());
  const FakeRequest& sent = service.requests().at(0);
  EXPECT_EQ(sent.header("Authorization"), "Bearer A");
  EXPECT_TRUE(sent.body.empty());
  EXPECT_FALSE(net::api_token_get(client)) << "the client's own tokens are not used or set";
}

TEST_F(Logout, AnExpiredTokenIsRenewedWithTheCopiedRefreshTokenSoTheSessionEnds) {
  // The answer depends on the bearer token, which forces the whole path: "A" gets 401, the refresh
  // with R1 yields A2 and R2, and the second logout with A2 gets 204. That makes the three
  // requests counted below.
  service.on("POST", logout_path, [](const FakeRequest& r) {
    return r.header("Authorization") == "Bearer A2" ? FakeResponse::json(204, "")
                                                    : FakeResponse::json(401, R"({"error":"expirado"})");
  });
  service.on("POST", "/api/auth/refresh", FakeResponse::json(200, auth_body("A2", "R2")));
  EXPECT_TRUE(logout("R1"));
  ASSERT_EQ(service.requests().size(), 3u);
  EXPECT_EQ(service.requests().at(1).body, R"({"refresh_token":"R1"})");
  EXPECT_EQ(service.requests().at(2).header("Authorization"), "Bearer A2");
  EXPECT_FALSE(net::api_token_get(client));
  EXPECT_FALSE(store->stored) << "the renewed tokens are never kept";
  EXPECT_TRUE(store->calls.empty());
}

TEST_F(Logout, ARefusedRefreshTokenMeansTheSessionIsAlreadyOver) {
  service.on("POST", logout_path, FakeResponse::json(401, ""));
  // A 401 on the refresh means there is no session left to end, so the task reports success. A 500
  // on the same call is a failure, as the next test shows.
  service.on("POST", "/api/auth/refresh", FakeResponse::json(401, ""));
  EXPECT_TRUE(logout("R1"));
}

TEST_F(Logout, OtherAnswersGiveTheFixedTextAndATransportFailureIsNetwork) {
  const std::string fixed = "Não consegui encerrar a sessão no servidor.";
  // The service's text "quebrou" is dropped for the fixed one, and the error carries no status.
  service.on("POST", logout_path, FakeResponse::json(500, R"({"error":"quebrou"})"));
  EXPECT_EQ(logout("R1").error(), net::ServiceError::server(fixed));
  // Registering the same path again replaces the earlier answer, so the steps of this test depend
  // on their order.
  service.on("POST", logout_path, FakeResponse::json(401, ""));
  EXPECT_EQ(logout().error(), net::ServiceError::server(fixed)) << "without a refresh token nothing more is tried";
  service.on("POST", "/api/auth/refresh", FakeResponse::json(500, ""));
  EXPECT_EQ(logout("R1").error(), net::ServiceError::server(fixed));
  // Three logouts have run by now, but only the third reached the refresh: the first got a 500,
  // which does not call for renewal, and the second had no refresh token.
  EXPECT_EQ(service.requests_to("POST", "/api/auth/refresh").size(), 1u);
  service.on("POST", logout_path, FakeResponse{200, {}, "", FakeResponse::Mode::drop});
  EXPECT_EQ(logout().error().kind, Kind::Network);
}

TEST(SharePreview, CarriesTheSourceAndRequestAndAnAbnormalEndIsSemPrevia) {
  auto services = std::make_shared<FakeCallServices>();
  // Two by one pixels at four bytes each make the 8 bytes.
  const themes::ImageHandle picture = themes::make_image_handle(2, 1, std::vector<std::uint8_t>(8, 255));
  services->preview = picture;
  const CaptureSource screen{"tela-1", 0, false, "Tela 1"};
  const AppMessage got = run_one(share_preview_task(screen, 9, services));
  EXPECT_EQ(got.kind, AppMessageKind::picker);
  const auto& preview = payload<SharePreview>(got);
  EXPECT_EQ(preview.source, screen);
  EXPECT_EQ(preview.request, 9u);
  EXPECT_EQ(preview.preview, TextResult<themes::ImageHandle>(picture));

  // A failure reported by the services reaches the picker word for word.
  services->preview = tl::unexpected(std::string("A janela foi fechada."));
  EXPECT_EQ(payload<SharePreview>(run_one(share_preview_task(screen, 9, services))).preview.error(),
            "A janela foi fechada.");
  // The preview field still holds the previous error, so receiving "Sem prévia" shows that this
  // source ends by another route than a returned error.
  const CaptureSource broken{"quebra", 7, true, "Janela"};
  EXPECT_EQ(payload<SharePreview>(run_one(share_preview_task(broken, 10, services))).preview.error(), "Sem prévia");
}

TEST(CaptureSources, TheListOrOneTextThatPointsToThePermissions) {
  auto services = std::make_shared<FakeCallServices>();
  services->sources = std::vector<CaptureSource>{{"tela-1", 0, false, "Tela 1"}, {"j-9", 9, true, "Editor"}};
  const AppMessage got = run_one(capture_sources_task(12, services));
  EXPECT_EQ(got.kind, AppMessageKind::picker);
  const auto listed = payload<SourcesListed>(got);
  EXPECT_EQ(listed.request, 12u);
  ASSERT_TRUE(listed.result);
  EXPECT_EQ(listed.result->size(), 2u);

  const std::string text = "Não consegui listar as telas e janelas. Confira as permissões de captura do sistema.";
  // Unlike a preview's error, the reason given here is replaced: a returned error and an exception
  // both end in the same advice about permissions.
  services->sources = tl::unexpected(std::string("X11 recusou"));
  EXPECT_EQ(payload<SourcesListed>(run_one(capture_sources_task(13, services))).result.error(), text);
  services->throw_on_sources = true;
  EXPECT_EQ(payload<SourcesListed>(run_one(capture_sources_task(14, services))).result.error(), text);
  // The flag has to be cleared first, or the empty list below would never be reached. An empty
  // list is a success, not the permissions error.
  services->throw_on_sources = false;
  services->sources = std::vector<CaptureSource>{};
  EXPECT_TRUE(payload<SourcesListed>(run_one(capture_sources_task(15, services))).result->empty());
}

TEST(Timers, TheRetryAndTheTrayTickWaitTheirDelayAndNameTheirTarget) {
  const Ran retry = run_all(send_retry_timer_task(std::chrono::milliseconds(2500), 31));
  ASSERT_EQ(retry.messages.size(), 1u);
  EXPECT_EQ(retry.messages[0].kind, AppMessageKind::retry_due);
  // The retry message carries only the number given to the task, here 31, which ties it to what
  // has to be retried.
  EXPECT_EQ(*retry.messages[0].get<std::uint64_t>(), 31u);
  EXPECT_EQ(retry.delays, std::vector<std::chrono::nanoseconds>{std::chrono::milliseconds(2500)});

  const Ran tick = run_all(tray_window_tick_task(std::chrono::milliseconds(300)));
  ASSERT_EQ(tick.messages.size(), 1u);
  EXPECT_EQ(tick.messages[0].kind, AppMessageKind::tray);
  EXPECT_EQ(tick.messages[0].get<app::TwoBytes>()->first, 4);
  EXPECT_EQ(tick.delays, std::vector<std::chrono::nanoseconds>{std::chrono::milliseconds(300)});
}

}  // namespace
}  // namespace tegul::tasks::testing
