// The REST road against the fake service: tokens, the single shared refresh,
// answers and errors, uploads, the conditional download and redirects.

#include "net/api/request.hpp"
#include "net_fixture.hpp"

namespace tegul::net::testing {
namespace {

struct Note {
  std::string title;
  friend bool operator==(const Note&, const Note&) = default;
};
inline auto json_description(json::tag<Note>) { return json::record<Note>("Note", json::required("title", &Note::title)); }

using Kind = ServiceError::Kind;

FakeResponse ok_note() { return FakeResponse::json(200, R"({"title":"oi"})"); }

// Answers 401 to every token but `good`.
tegul::testing::FakeHandler only_token(std::string good, FakeResponse answer) {
  return [good, answer](const FakeRequest& r) {
    return r.header("Authorization") == "Bearer " + good ? answer : FakeResponse::json(401, R"({"error":"token"})");
  };
}

TEST(ApiClientNew, BaseLosesEveryTrailingSlash) {
  plat::rt::testing::app();
  for (auto [given, kept] : {std::pair{"http://h///", "http://h"}, {"http://h/x", "http://h/x"}, {"/", ""}}) {
    EXPECT_EQ(*api_client_new(given, std::make_shared<RecordingStore>()).base, kept) << given;
  }
}

TEST_F(NetTest, EveryRequestCarriesTheTokenAndTheClientHeaders) {
  sign_in("A");
  service.on("POST", "/api/notes", ok_note());
  json::Object body;
  body.insert("b", 1);
  body.insert("a", "x y");
  auto got = run(api_request_keyed<Note>(client, "POST", "/api/notes?x=1", json::Value(body), "key-1"));
  ASSERT_TRUE(got) << got.error().debug();
  EXPECT_EQ(got->title, "oi");
  const FakeRequest& r = service.requests().at(0);
  EXPECT_EQ(r.target, "/api/notes?x=1");
  EXPECT_EQ(r.header("Authorization"), "Bearer A");
  EXPECT_EQ(r.header("User-Agent"), "Tegul/0.2.6 (Windows)");
  EXPECT_EQ(r.header("Accept"), "*/*");
  EXPECT_EQ(r.header("Idempotency-Key"), "key-1");
  EXPECT_EQ(r.header("Content-Type"), "application/json");
  EXPECT_EQ(r.body, R"({"a":"x y","b":1})");

  ASSERT_TRUE(run(api_request<Note>(client, "GET", "/api/notes")).error().is(Kind::Server));  // 404: no GET route
  const FakeRequest& plain = service.requests().at(1);
  EXPECT_FALSE(plain.header("Content-Type"));
  EXPECT_FALSE(plain.header("Idempotency-Key"));
}

TEST_F(NetTest, SignedOutSendsNothing) {
  auto got = run(api_request<Note>(client, "GET", "/api/notes"));
  ASSERT_FALSE(got);
  EXPECT_EQ(got.error(), ServiceError::session_expired());
  EXPECT_TRUE(service.requests().empty());
}

TEST_F(NetTest, A401RefreshesOnceAndResendsTheSameRequest) {
  sign_in("A", "R1", true);
  service.on("POST", "/api/notes", only_token("B", ok_note()));
  service.on("POST", "/api/auth/refresh", FakeResponse::json(200, auth_body("B", "R2")));
  json::Object body;
  body.insert("content", "olá");
  auto got = run(api_request_keyed<Note>(client, "POST", "/api/notes", json::Value(body), "k"));
  ASSERT_TRUE(got) << got.error().debug();

  auto refresh = service.requests_to("POST", "/api/auth/refresh");
  ASSERT_EQ(refresh.size(), 1u);
  EXPECT_FALSE(refresh[0].header("Authorization"));
  EXPECT_EQ(refresh[0].body, R"({"refresh_token":"R1"})");
  auto sends = service.requests_to("POST", "/api/notes");
  ASSERT_EQ(sends.size(), 2u);
  EXPECT_EQ(sends[1].header("Authorization"), "Bearer B");
  for (const auto& s : sends) {
    EXPECT_EQ(s.body, sends[0].body);
    EXPECT_EQ(s.header("Idempotency-Key"), "k");
  }
  EXPECT_EQ(api_token_get(client), "B");
  EXPECT_EQ(store->stored, "R2");
}

TEST_F(NetTest, ConcurrentRefusalsShareOneRefresh) {
  sign_in("A");
  service.on("GET", "/api/notes", only_token("B", ok_note()));
  service.queue("POST", "/api/auth/refresh", FakeResponse::held());

  auto first = plat::rt::spawn(api_request<Note>(client, "GET", "/api/notes"));
  auto second = plat::rt::spawn(api_request<Note>(client, "GET", "/api/notes"));
  auto third = plat::rt::spawn(api_request<Note>(client, "GET", "/api/notes"));
  tegul::testing::pump_until([&] { return service.held() == 1 && client.refresh_lock->waiting() == 2; },
                             "one refresh held, two requests waiting for it");
  service.release(FakeResponse::json(200, auth_body("B", "R2")));
  for (auto* h : {&first, &second, &third}) {
    auto got = run(std::move(*h).value());
    ASSERT_TRUE(got) << got.error().debug();
  }
  EXPECT_EQ(service.requests_to("POST", "/api/auth/refresh").size(), 1u);
  EXPECT_EQ(service.requests_to("GET", "/api/notes").size(), 6u);
}

TEST_F(NetTest, ARefusedRefreshEndsTheSessionForEveryWaiter) {
  sign_in("A", "R1", true);
  store->stored = "R1";
  service.on("GET", "/api/notes", only_token("B", ok_note()));
  service.queue("POST", "/api/auth/refresh", FakeResponse::held());
  auto first = plat::rt::spawn(api_request<Note>(client, "GET", "/api/notes"));
  auto second = plat::rt::spawn(api_request<Note>(client, "GET", "/api/notes"));
  tegul::testing::pump_until([&] { return service.held() == 1 && client.refresh_lock->waiting() == 1; }, "refresh held");
  service.release(FakeResponse::json(401, R"({"error":"refresh"})"));
  for (auto* h : {&first, &second}) EXPECT_EQ(run(std::move(*h).value()).error(), ServiceError::session_expired());
  EXPECT_EQ(service.requests_to("GET", "/api/notes").size(), 2u);  // no resend
  EXPECT_FALSE(api_token_get(client));
  EXPECT_FALSE(store->stored);
}

TEST_F(NetTest, APassingRefreshFailureKeepsTheSession) {
  sign_in("A", "R1", true);
  store->stored = "R1";
  service.on("GET", "/api/notes", only_token("B", ok_note()));
  for (auto [answer, kind] : {std::pair{FakeResponse::json(500, "<html>"), Kind::Server},
                              {FakeResponse::json(429, "{}"), Kind::RateLimited},
                              {FakeResponse::json(200, R"({"access_token":"B"})"), Kind::Server}}) {
    service.queue("POST", "/api/auth/refresh", answer);
    auto got = run(api_request<Note>(client, "GET", "/api/notes"));
    ASSERT_FALSE(got);
    EXPECT_EQ(got.error().kind, kind) << got.error().debug();
    EXPECT_EQ(api_token_get(client), "A");
    EXPECT_EQ(store->stored, "R1");
  }
}

TEST_F(NetTest, ASecond401ClearsTheTokens) {
  sign_in("A", "R1", true);
  service.on("GET", "/api/notes", FakeResponse::json(401, "{}"));
  service.on("POST", "/api/auth/refresh", FakeResponse::json(200, auth_body("B", "R2")));
  EXPECT_EQ(run(api_request<Note>(client, "GET", "/api/notes")).error(), ServiceError::session_expired());
  EXPECT_FALSE(api_token_get(client));
  EXPECT_FALSE(store->stored);
}

TEST_F(NetTest, RateLimitIsHandedBackAtOnce) {
  sign_in();
  service.on("GET", "/api/notes", FakeResponse{429, {{"Retry-After", " 7 "}}, R"({"error":"calma"})"});
  EXPECT_EQ(run(api_request<Note>(client, "GET", "/api/notes")).error(), ServiceError::rate_limited(7));
  EXPECT_EQ(service.requests().size(), 1u);
}

TEST_F(NetTest, AnswersBecomeRecordsOrServiceErrors) {
  sign_in();
  struct Case {
    FakeResponse answer;
    std::string expected_error;  // empty: a Note
  };
  Case cases[] = {
      {ok_note(), ""},
      {FakeResponse::json(200, R"({"titel":"x"})"),
       "Resposta inválida do servidor: missing field `title` at line 1 column 13"},
      {FakeResponse::json(200, ""), "Resposta inválida do servidor: invalid type: unit value, expected struct Note at line 1 column 4"},
      {FakeResponse::json(404, R"({"error":"Canal não encontrado"})"), "Canal não encontrado"},
      {FakeResponse::json(502, "<html>bad gateway</html>"), "Erro 502 do servidor."},
  };
  for (const auto& c : cases) {
    service.queue("GET", "/api/notes", c.answer);
    auto got = run(api_request<Note>(client, "GET", "/api/notes"));
    if (c.expected_error.empty()) {
      EXPECT_TRUE(got);
    } else {
      ASSERT_FALSE(got);
      EXPECT_EQ(api_error_text(got.error()), c.expected_error);
    }
  }
}

TEST_F(NetTest, ABodyThatBreaksOffIsANetworkError) {
  sign_in();
  FakeResponse cut = FakeResponse::json(500, R"({"error":"a long error text that breaks off"})");
  cut.mode = FakeResponse::Mode::truncate_body;
  service.on("GET", "/api/notes", cut);
  EXPECT_EQ(run(api_request<Note>(client, "GET", "/api/notes")).error().kind, Kind::Network);
  FakeResponse dropped;
  dropped.mode = FakeResponse::Mode::drop;
  service.on("GET", "/api/notes", dropped);
  EXPECT_EQ(run(api_request<Note>(client, "GET", "/api/notes")).error().kind, Kind::Network);
}

TEST_F(NetTest, HeaderValuesWithLineBreaksAreRefusedBeforeSending) {
  sign_in();
  auto got = run(api_request<Note>(client, "POST", "/api/notes", std::nullopt));
  (void)got;
  std::size_t before = service.requests().size();
  auto refused = run(api_request_keyed<Note>(client, "POST", "/api/notes", std::nullopt, "k\r\nX-Evil: 1"));
  EXPECT_EQ(refused.error().kind, Kind::Network);
  EXPECT_EQ(service.requests().size(), before);
}

TEST_F(NetTest, UploadsSendRawBytesWithTheirNameAndResendAfterARefresh) {
  sign_in("A");
  service.on("POST", "/api/channels/c/attachments", only_token("B", ok_note()));
  service.on("POST", "/api/auth/refresh", FakeResponse::json(200, auth_body("B", "R2")));
  std::string bytes("\x00\x01 raw\xff", 8);
  auto got = run(api_upload_authorized<Note>(client, "POST", "/api/channels/c/attachments", bytes,
                                             "application/octet-stream", std::string("açaí 1~.png")));
  ASSERT_TRUE(got) << got.error().debug();
  auto sends = service.requests_to("POST", "/api/channels/c/attachments");
  ASSERT_EQ(sends.size(), 2u);
  for (const auto& s : sends) {
    EXPECT_EQ(s.body, bytes);
    EXPECT_EQ(s.header("Content-Type"), "application/octet-stream");
    EXPECT_EQ(s.header("X-Filename"), "a%C3%A7a%C3%AD%201%7E.png");
  }
  EXPECT_EQ(sends[1].header("Authorization"), "Bearer B");

  service.on("PUT", "/api/users/@me/banner", ok_note());
  ASSERT_TRUE(run(api_upload<json::Value>(client, "/api/users/@me/banner", "img", "image/jpeg")));
  EXPECT_FALSE(service.requests().back().header("X-Filename"));
}

TEST_F(NetTest, DownloadsValidateEntityTags) {
  using K = TempFetchOutcome::Kind;
  sign_in("A");
  service.on("POST", "/api/auth/refresh", FakeResponse::json(200, auth_body("B", "R2")));
  service.queue("GET", "/api/files/a", FakeResponse::json(401, "{}"));
  service.queue("GET", "/api/files/a", FakeResponse{200, {{"ETag", "\"v2\""}}, "bytes"});
  auto fetched = run(fetch_temp_file(client, "/api/files/a", std::string("\"v1\"")));
  EXPECT_EQ(fetched.kind, K::Fetched);
  EXPECT_EQ(fetched.bytes, "bytes");
  EXPECT_EQ(fetched.etag, "\"v2\"");
  for (const auto& r : service.requests_to("GET", "/api/files/a")) EXPECT_EQ(r.header("If-None-Match"), "\"v1\"");

  service.queue("GET", "/api/files/a", FakeResponse{304, {}, ""});
  EXPECT_EQ(run(fetch_temp_file(client, "/api/files/a", std::nullopt)).kind, K::NotModified);
  service.queue("GET", "/api/files/a", FakeResponse{200, {{"ETag", "\"caf\xc3\xa9\""}}, ""});
  auto no_tag = run(fetch_temp_file(client, "/api/files/a", std::nullopt));
  EXPECT_EQ(no_tag.kind, K::Fetched);
  EXPECT_FALSE(no_tag.etag);
  for (int status : {403, 404, 410}) {
    service.queue("GET", "/api/files/a", FakeResponse::json(status, "{}"));
    auto lost = run(fetch_temp_file(client, "/api/files/a", std::nullopt));
    EXPECT_EQ(lost.text, "Você não tem mais acesso a este arquivo.");
    EXPECT_TRUE(lost.access_lost);
  }
  service.queue("GET", "/api/files/a", FakeResponse::json(500, "oops"));
  auto failed = run(fetch_temp_file(client, "/api/files/a", std::nullopt));
  EXPECT_EQ(failed.text, "Erro 500 do servidor.");
  EXPECT_FALSE(failed.access_lost);

  std::size_t before = service.requests().size();
  for (const char* bad : {"/api", "api/x", "/apix/y", "http://evil/api/x", "/api/../auth", "/api/a/%2e%2e/b"}) {
    auto refused = run(fetch_temp_file(client, bad, std::nullopt));
    EXPECT_EQ(refused.text, "Endereço de arquivo inválido.") << bad;
  }
  EXPECT_EQ(service.requests().size(), before);
}

TEST_F(NetTest, TheTokenStaysWithTheServiceOnRedirects) {
  sign_in("A");
  FakeService other;
  other.on("GET", "/elsewhere", ok_note());
  service.on("GET", "/api/away", FakeResponse{302, {{"Location", other.base_url() + "/elsewhere"}}, ""});
  service.on("GET", "/api/here", FakeResponse{307, {{"Location", "/api/notes"}}, ""});
  service.on("GET", "/api/notes", ok_note());
  ASSERT_TRUE(run(api_request<Note>(client, "GET", "/api/away")));
  ASSERT_EQ(other.requests().size(), 1u);
  EXPECT_FALSE(other.requests()[0].header("Authorization"));
  ASSERT_TRUE(run(api_request<Note>(client, "GET", "/api/here")));
  EXPECT_EQ(service.requests_to("GET", "/api/notes").at(0).header("Authorization"), "Bearer A");
}

TEST_F(NetTest, TokenUpdatesReachTheStoreInOrder) {
  EXPECT_FALSE(api_token_get(client));
  run(api_tokens_set(client, TokenPair{"A", "R1"}));  // persist off: the stored token goes
  api_set_persist(client, true);
  run(api_tokens_set(client, TokenPair{"B", "R2"}));
  run(api_tokens_clear(client));
  EXPECT_EQ(store->calls, (std::vector<std::string>{"delete", "save R2", "delete"}));
  EXPECT_FALSE(api_token_get(client));

  EXPECT_FALSE(run(api_tokens_restore(client)));
  store->stored = "R9";
  run(api_tokens_set(client, TokenPair{"C", "R3"}));  // persist was cleared
  store->stored = "R9";
  EXPECT_TRUE(run(api_tokens_restore(client)));
  EXPECT_EQ(api_token_get(client), "C");  // the access token stays
  run(api_tokens_set(client, TokenPair{"D", "R4"}));
  EXPECT_EQ(store->stored, "R4");  // a restored session persists

  // Overlapping updates: the store ends with the token that is in memory.
  store->calls.clear();
  std::vector<plat::rt::JoinHandle<void>> updates;
  for (int i = 0; i < 20; ++i) updates.push_back(plat::rt::spawn(api_tokens_set(client, TokenPair{"t", std::to_string(i)})));
  for (auto& u : updates) run(std::move(u).value());
  ASSERT_EQ(store->calls.size(), 20u);
  EXPECT_EQ(store->stored, client.tokens->state.refresh_token);
}

}  // namespace
}  // namespace tegul::net::testing

namespace tegul::net::testing {
namespace {

std::vector<std::string> measures;
void record_measure(std::string_view name, double, std::string_view detail) {
  measures.push_back(std::string(name) + " " + std::string(detail));
}

TEST_F(NetTest, ARefreshedRequestIsMeasuredOnceAndUploadsNever) {
  sign_in("A");
  service.on("GET", "/api/notes", only_token("B", ok_note()));
  service.on("POST", "/api/auth/refresh", FakeResponse::json(200, auth_body("B", "R2")));
  service.on("PUT", "/api/users/@me/avatar", ok_note());
  measures.clear();
  set_measure_sink(&record_measure);
  EXPECT_TRUE(run(api_request<Note>(client, "GET", "/api/notes?x=1")));
  EXPECT_TRUE(run(api_upload<Note>(client, "/api/users/@me/avatar", "img", "image/png")));
  run(api_tokens_clear(client));
  EXPECT_FALSE(run(api_request<Note>(client, "GET", "/api/notes")));
  set_measure_sink(nullptr);
  EXPECT_EQ(measures, (std::vector<std::string>{"rest_request GET /api/notes ok", "rest_request GET /api/notes erro"}));
}

}  // namespace
}  // namespace tegul::net::testing

#include "runtime/worker.hpp"

namespace tegul::net::testing {
namespace {

TEST_F(NetTest, RequestsFromSeveralThreadsShareOneRefresh) {
  sign_in("A");
  service.on("GET", "/api/notes", only_token("B", ok_note()));
  service.queue("POST", "/api/auth/refresh", FakeResponse::held());
  plat::rt::Worker first("tegul-test-1");
  plat::rt::Worker second("tegul-test-2");
  std::vector<plat::rt::JoinHandle<ApiResult<Note>>> requests;
  for (auto* worker : {&first, &second, &first, &second}) {
    requests.push_back(plat::rt::spawn_on(worker->executor(), [c = client] { return api_request<Note>(c, "GET", "/api/notes"); }));
  }
  tegul::testing::pump_until([&] { return service.held() == 1 && client.refresh_lock->waiting() == 3; },
                             "one refresh held, three requests waiting");
  service.release(FakeResponse::json(200, auth_body("B", "R2")));
  for (auto& r : requests) {
    auto got = run(std::move(r).value());
    EXPECT_TRUE(got) << got.error().debug();
  }
  EXPECT_EQ(service.requests_to("POST", "/api/auth/refresh").size(), 1u);
}

}  // namespace
}  // namespace tegul::net::testing
