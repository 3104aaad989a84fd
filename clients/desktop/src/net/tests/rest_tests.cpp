// The REST road against the fake service: tokens, the single shared refresh,
// answers and errors, uploads, the conditional download and redirects.

#include "net/api/endpoints.hpp"
#include "net/api/request.hpp"
#include "net_fixture.hpp"

namespace tegul::net::testing {
namespace {

// Exercises the REST client from call to wire and back: requests go through api_request and its
// relatives to a fake service, and answers return as a Note, raw bytes or a ServiceError. The
// tokens are state shared by a client's requests: a 401 leads to one refresh behind a lock, after
// which the request is sent again, and token changes also reach the fixture's recording store.
// Tests that need a session call sign_in() first, because without tokens nothing is sent. Time
// limits are tested on virtual clocks, and the service is made to hold, cut or repeat its answers.
struct Note {
  std::string title;
  friend bool operator==(const Note&, const Note&) = default;
};
// The title is required, so an answer without it is a decoding error. The name given here shows up
// in error texts, as in "expected struct Note" below.
inline auto json_description(json::tag<Note>) { return json::record<Note>("Note", json::required("title", &Note::title)); }

using Kind = ServiceError::Kind;

FakeResponse ok_note() { return FakeResponse::json(200, R"({"title":"oi"})"); }

// Answers 401 to every token but `good`.
tegul::testing::FakeHandler only_token(std::string good, FakeResponse answer) {
  // The handler outlives this call, so it keeps copies of the token and the answer. A request
  // without an Authorization header compares unequal and gets the 401 as well.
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
  // Inserted as b and then a, the keys go out sorted, as the body check below shows.
  body.insert("b", 1);
  body.insert("a", "x y");
  auto got = run(api_request_keyed<Note>(client, "POST", "/api/notes?x=1", json::Value(body), "key-1"));
  ASSERT_TRUE(got) << got.error().debug();
  EXPECT_EQ(got->title, "oi");
  const FakeRequest& r = service.requests().at(0);
  // The route was registered without a query, and the target still carries it.
  EXPECT_EQ(r.target, "/api/notes?x=1");
  // Only the headers the client names, and those that frame the request.
  std::vector<std::string> names;
  for (const auto& [name, value] : r.headers) names.push_back(name);
  // The whole list is compared, order included, so a header added by the client or its transport
  // fails here.
  EXPECT_EQ(names, (std::vector<std::string>{"Host", "User-Agent", "Accept", "Authorization", "Idempotency-Key",
                                             "Content-Type", "Content-Length"}));
  EXPECT_EQ(r.header("Authorization"), "Bearer A");
  EXPECT_EQ(r.header("User-Agent"), "Tegul/0.2.6 (Linux)");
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
  // There was no sign_in(), so the session error is made locally and the service sees no request.
  auto got = run(api_request<Note>(client, "GET", "/api/notes"));
  ASSERT_FALSE(got);
  EXPECT_EQ(got.error(), ServiceError::session_expired());
  EXPECT_TRUE(service.requests().empty());
}

TEST_F(NetTest, A401RefreshesOnceAndResendsTheSameRequest) {
  // Persisting is on, so the new refresh token must also reach the store, which the last check
  // reads.
  sign_in("A", "R1", true);
  // The first send carries A and gets a 401, the refresh brings B, and the second send passes.
  service.on("POST", "/api/notes", only_token("B", ok_note()));
  service.on("POST", "/api/auth/refresh", FakeResponse::json(200, auth_body("B", "R2")));
  json::Object body;
  body.insert("content", "olá");
  auto got = run(api_request_keyed<Note>(client, "POST", "/api/notes", json::Value(body), "k"));
  ASSERT_TRUE(got) << got.error().debug();

  auto refresh = service.requests_to("POST", "/api/auth/refresh");
  ASSERT_EQ(refresh.size(), 1u);
  // The refresh is authorized by the token in its body; the refused access token does not go
  // along.
  EXPECT_FALSE(refresh[0].header("Authorization"));
  EXPECT_EQ(refresh[0].body, R"({"refresh_token":"R1"})");
  auto sends = service.requests_to("POST", "/api/notes");
  ASSERT_EQ(sends.size(), 2u);
  EXPECT_EQ(sends[1].header("Authorization"), "Bearer B");
  // The resend repeats body and idempotency key, so the service can recognise both sends as one
  // request. Only the Authorization header may differ.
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
  // The held answer keeps the refresh open until release(), which gives the other two requests
  // time to be refused and reach the lock.
  service.queue("POST", "/api/auth/refresh", FakeResponse::held());

  auto first = plat::rt::spawn(api_request<Note>(client, "GET", "/api/notes"));
  auto second = plat::rt::spawn(api_request<Note>(client, "GET", "/api/notes"));
  auto third = plat::rt::spawn(api_request<Note>(client, "GET", "/api/notes"));
  // One request holds the lock while it refreshes and two wait for it. Releasing before this point
  // could let a late request miss the overlap under test.
  tegul::testing::pump_until([&] { return service.held() == 1 && client.refresh_lock->waiting() == 2; },
                             "one refresh held, two requests waiting for it");
  service.release(FakeResponse::json(200, auth_body("B", "R2")));
  // A handle is moved from when its value is taken, hence the pointers to them.
  for (auto* h : {&first, &second, &third}) {
    auto got = run(std::move(*h).value());
    ASSERT_TRUE(got) << got.error().debug();
  }
  EXPECT_EQ(service.requests_to("POST", "/api/auth/refresh").size(), 1u);
  // Three refused sends and three resends make six. A waiter that gets the lock must find the new
  // token and use it instead of refreshing again.
  EXPECT_EQ(service.requests_to("GET", "/api/notes").size(), 6u);
}

TEST_F(NetTest, ARefusedRefreshEndsTheSessionForEveryWaiter) {
  sign_in("A", "R1", true);
  store->stored = "R1";
  service.on("GET", "/api/notes", only_token("B", ok_note()));
  service.queue("POST", "/api/auth/refresh", FakeResponse::held());
  auto first = plat::rt::spawn(api_request<Note>(client, "GET", "/api/notes"));
  auto second = plat::rt::spawn(api_request<Note>(client, "GET", "/api/notes"));
  // With two requests, one refreshes and one waits; both must learn of the refusal from that
  // single exchange.
  tegul::testing::pump_until([&] { return service.held() == 1 && client.refresh_lock->waiting() == 1; }, "refresh held");
  service.release(FakeResponse::json(401, R"({"error":"refresh"})"));
  for (auto* h : {&first, &second}) EXPECT_EQ(run(std::move(*h).value()).error(), ServiceError::session_expired());
  EXPECT_EQ(service.requests_to("GET", "/api/notes").size(), 2u);  // no resend
  EXPECT_FALSE(api_token_get(client));
  // The store's deletion may finish after the request has returned, so the test waits for its
  // count.
  tegul::testing::pump_until([&] { return store->removed > 0; }, "the stored token deleted");
  EXPECT_FALSE(store->stored);
}

TEST_F(NetTest, APassingRefreshFailureKeepsTheSession) {
  sign_in("A", "R1", true);
  store->stored = "R1";
  service.on("GET", "/api/notes", only_token("B", ok_note()));
  // Only a refusal ends a session. A failing service, a rate limit and a 200 that lacks fields
  // such as refresh_token leave both tokens alone, and the request reports the refresh's error.
  for (auto [answer, kind] : {std::pair{FakeResponse::json(500, "<html>"), Kind::Server},
                              {FakeResponse::json(429, "{}"), Kind::RateLimited},
                              {FakeResponse::json(200, R"({"access_token":"B"})"), Kind::Server}}) {
    service.queue("POST", "/api/auth/refresh", answer);
    auto got = run(api_request<Note>(client, "GET", "/api/notes"));
    ASSERT_FALSE(got);
    EXPECT_EQ(got.error().kind, kind) << got.error().debug();
    // As A is still held, the next round is refused again and takes the next queued refresh
    // answer.
    EXPECT_EQ(api_token_get(client), "A");
    EXPECT_EQ(store->stored, "R1");
  }
}

TEST_F(NetTest, ASecond401ClearsTheTokens) {
  sign_in("A", "R1", true);
  // Even the fresh token is refused, so the path is send, 401, refresh, resend, 401. The second
  // 401 ends the session instead of starting another refresh, which would loop.
  service.on("GET", "/api/notes", FakeResponse::json(401, "{}"));
  service.on("POST", "/api/auth/refresh", FakeResponse::json(200, auth_body("B", "R2")));
  EXPECT_EQ(run(api_request<Note>(client, "GET", "/api/notes")).error(), ServiceError::session_expired());
  EXPECT_FALSE(api_token_get(client));
  tegul::testing::pump_until([&] { return store->removed > 0; }, "the stored token deleted");
  EXPECT_FALSE(store->stored);
}

TEST_F(NetTest, RateLimitIsHandedBackAtOnce) {
  sign_in();
  // The spaces around the 7 must be trimmed before it is read as a number of seconds.
  service.on("GET", "/api/notes", FakeResponse{429, {{"Retry-After", " 7 "}}, R"({"error":"calma"})"});
  EXPECT_EQ(run(api_request<Note>(client, "GET", "/api/notes")).error(), ServiceError::rate_limited(7));
  // One request in all: waiting and trying again are left to the caller.
  EXPECT_EQ(service.requests().size(), 1u);
}

TEST_F(NetTest, AnswersBecomeRecordsOrServiceErrors) {
  sign_in();
  struct Case {
    FakeResponse answer;
    std::string expected_error;  // empty: a Note
  };
  // The texts can be traced: {"titel":"x"} is 13 characters, hence column 13, and an empty body
  // gives the error of a JSON null, whose four characters give column 4. A JSON error body
  // supplies its own text, while one that is not JSON falls back to the status number.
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
  // The status line has arrived, yet an answer that cannot be read whole counts as Network and not
  // as the service's 500.
  FakeResponse cut = FakeResponse::json(500, R"({"error":"a long error text that breaks off"})");
  cut.mode = FakeResponse::Mode::truncate_body;
  service.on("GET", "/api/notes", cut);
  EXPECT_EQ(run(api_request<Note>(client, "GET", "/api/notes")).error().kind, Kind::Network);
  FakeResponse dropped;
  // Here the connection closes without any answer.
  dropped.mode = FakeResponse::Mode::drop;
  service.on("GET", "/api/notes", dropped);
  EXPECT_EQ(run(api_request<Note>(client, "GET", "/api/notes")).error().kind, Kind::Network);
}

// A connection that closes before the answer is one failed exchange: the
// request is never sent again behind the caller's back, whatever its method,
// and a refresh whose answer was lost keeps the session.
TEST_F(NetTest, ARequestWhoseConnectionClosesReachesTheServiceOnce) {
  sign_in("A", "R", true);
  FakeResponse dropped;
  dropped.mode = FakeResponse::Mode::drop;
  // POST and PATCH could take effect twice if repeated, but the idempotent methods are held to the
  // same rule.
  for (const char* method : {"POST", "GET", "PUT", "DELETE", "PATCH"}) {
    service.on(method, "/api/notes", dropped);
    std::size_t before = service.requests().size();
    auto got = run(api_request<Note>(client, method, "/api/notes"));
    ASSERT_FALSE(got) << method;
    EXPECT_EQ(got.error().kind, Kind::Network) << method;
    EXPECT_EQ(service.requests().size(), before + 1) << method;
  }

  // The service now answers the request with a 401 and drops the refresh that follows, so the
  // refresh's Network error is what the caller gets.
  service.on("GET", "/api/notes", FakeResponse::json(401, "{}"));
  service.on("POST", "/api/auth/refresh", dropped);
  auto refused = run(api_request<Note>(client, "GET", "/api/notes"));
  EXPECT_EQ(refused.error().kind, Kind::Network);
  EXPECT_EQ(service.requests_to("POST", "/api/auth/refresh").size(), 1u);
  EXPECT_EQ(api_token_get(client), "A");
  EXPECT_EQ(store->stored, "R");
}

// The framings of an answer on the wire, and answers that cannot be read.
TEST_F(NetTest, AnswersAreReadInEveryFramingAndRefusedWhenBroken) {
  sign_in();
  const std::string note = R"({"title":"oi"})";
  struct Case {
    std::string wire;
    bool read;
  };
  // The note is 14 bytes, which the chunks split as 4 + 9 + 1. Also readable are an interim 100
  // before the answer, a status line without a reason, and a lower-case name with spaces around
  // its value. Refused are a status that is not a number, two lengths that disagree, a size that
  // is not hexadecimal, a head or chunk that is cut off, and a space before the status line.
  const Case cases[] = {
      {"HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n4;x=1\r\n{\"ti\r\n9\r\ntle\":\"oi\"\r\n1\r\n}\r\n"
       "0\r\nX-Trailer: a\r\n\r\n",
       true},
      {"HTTP/1.1 100 Continue\r\n\r\nHTTP/1.1 200 OK\r\nContent-Length: 14\r\n\r\n" + note, true},
      {"HTTP/1.0 200 OK\r\n\r\n" + note, true},  // the body ends with the connection
      {"HTTP/1.1 200\r\ncontent-length:  14 \r\n\r\n" + note, true},
      {"HTTP/1.1 2x0 OK\r\nContent-Length: 14\r\n\r\n" + note, false},
      {"HTTP/1.1 200 OK\r\nContent-Length: 14\r\nContent-Length: 15\r\n\r\n" + note, false},
      {"HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n4\r\n{\"ti", false},  // cut off
      {"HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\nzz\r\n", false},
      {"HTTP/1.1 200 OK\r\nContent-Length: 14\r\n", false},
      {" HTTP/1.1 200 OK\r\n\r\n", false},
  };
  for (const Case& c : cases) {
    // The bytes go out exactly as written, so broken framing reaches the client's parser
    // untouched.
    service.queue("GET", "/api/notes", FakeResponse::raw_bytes(c.wire));
    auto got = run(api_request<Note>(client, "GET", "/api/notes"));
    if (c.read) {
      ASSERT_TRUE(got) << c.wire << ": " << got.error().debug();
      EXPECT_EQ(got->title, "oi");
    } else {
      ASSERT_FALSE(got) << c.wire;
      EXPECT_EQ(got.error().kind, Kind::Network) << c.wire;
    }
  }
}

TEST_F(NetTest, HeaderValuesWithLineBreaksAreRefusedBeforeSending) {
  sign_in();
  // A plain request goes first, whatever its answer, which shows that this session does send.
  auto got = run(api_request<Note>(client, "POST", "/api/notes", std::nullopt));
  (void)got;
  std::size_t before = service.requests().size();
  // Written as it is, the line break would end the Idempotency-Key header and turn the rest into a
  // header of its own. The request fails before anything is sent.
  auto refused = run(api_request_keyed<Note>(client, "POST", "/api/notes", std::nullopt, "k\r\nX-Evil: 1"));
  EXPECT_EQ(refused.error().kind, Kind::Network);
  EXPECT_EQ(service.requests().size(), before);
}

TEST_F(NetTest, UploadsSendRawBytesWithTheirNameAndResendAfterARefresh) {
  sign_in("A");
  service.on("POST", "/api/channels/c/attachments", only_token("B", ok_note()));
  service.on("POST", "/api/auth/refresh", FakeResponse::json(200, auth_body("B", "R2")));
  // The explicit length keeps the zero byte at the start, where a plain literal would end. Being
  // 8, it also takes in the literal's closing zero.
  std::string bytes("\x00\x01 raw\xff", 8);
  auto got = run(api_upload_authorized<Note>(client, "POST", "/api/channels/c/attachments", bytes,
                                             "application/octet-stream", std::string("açaí 1~.png")));
  ASSERT_TRUE(got) << got.error().debug();
  auto sends = service.requests_to("POST", "/api/channels/c/attachments");
  ASSERT_EQ(sends.size(), 2u);
  for (const auto& s : sends) {
    EXPECT_EQ(s.body, bytes);
    EXPECT_EQ(s.header("Content-Type"), "application/octet-stream");
    // Letters, digits and the dot stay; other bytes are escaped one by one. In UTF-8 "ç" is C3 A7
    // and "í" is C3 AD, while the space becomes %20 and "~" becomes %7E.
    EXPECT_EQ(s.header("X-Filename"), "a%C3%A7a%C3%AD%201%7E.png");
  }
  EXPECT_EQ(sends[1].header("Authorization"), "Bearer B");

  service.on("PUT", "/api/users/@me/banner", ok_note());
  // This upload passes no file name, so the header must be absent and not empty.
  ASSERT_TRUE(run(api_upload<json::Value>(client, "/api/users/@me/banner", "img", "image/jpeg")));
  EXPECT_FALSE(service.requests().back().header("X-Filename"));
}

TEST_F(NetTest, DownloadsValidateEntityTags) {
  using K = TempFetchOutcome::Kind;
  sign_in("A");
  service.on("POST", "/api/auth/refresh", FakeResponse::json(200, auth_body("B", "R2")));
  // Queued answers are used up in order: the first send gets the 401, and the resend after the
  // refresh gets the file.
  service.queue("GET", "/api/files/a", FakeResponse::json(401, "{}"));
  service.queue("GET", "/api/files/a", FakeResponse{200, {{"ETag", "\"v2\""}}, "bytes"});
  auto fetched = run(fetch_temp_file(client, "/api/files/a", std::string("\"v1\"")));
  EXPECT_EQ(fetched.kind, K::Fetched);
  EXPECT_EQ(fetched.bytes, "bytes");
  EXPECT_EQ(fetched.etag, "\"v2\"");
  // The condition must be on the resend too; without it, a file that has not changed would be sent
  // whole.
  for (const auto& r : service.requests_to("GET", "/api/files/a")) EXPECT_EQ(r.header("If-None-Match"), "\"v1\"");

  // A 304 is reported as NotModified even though this call passed no tag.
  service.queue("GET", "/api/files/a", FakeResponse{304, {}, ""});
  EXPECT_EQ(run(fetch_temp_file(client, "/api/files/a", std::nullopt)).kind, K::NotModified);
  // The tag holds bytes outside ASCII, so it is dropped, while the download itself still succeeds.
  service.queue("GET", "/api/files/a", FakeResponse{200, {{"ETag", "\"caf\xc3\xa9\""}}, ""});
  auto no_tag = run(fetch_temp_file(client, "/api/files/a", std::nullopt));
  EXPECT_EQ(no_tag.kind, K::Fetched);
  EXPECT_FALSE(no_tag.etag);
  // These three statuses mean that the file is out of the user's reach and set access_lost. The
  // 500 below may pass, so it leaves the flag off.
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
  // A path must lie under "/api/". "/apix/y" merely shares its first letters, a full URL names
  // another origin, and ".." would climb out, also when written as %2e%2e.
  for (const char* bad : {"/api", "api/x", "/apix/y", "http://evil/api/x", "/api/../auth", "/api/a/%2e%2e/b"}) {
    auto refused = run(fetch_temp_file(client, bad, std::nullopt));
    EXPECT_EQ(refused.text, "Endereço de arquivo inválido.") << bad;
  }
  EXPECT_EQ(service.requests().size(), before);
}

TEST_F(NetTest, TheTokenStaysWithTheServiceOnRedirects) {
  sign_in("A");
  // A second service has its own port and so is another origin, even on the same machine.
  FakeService other;
  other.on("GET", "/elsewhere", ok_note());
  service.on("GET", "/api/away", FakeResponse{302, {{"Location", other.base_url() + "/elsewhere"}}, ""});
  service.on("GET", "/api/here", FakeResponse{307, {{"Location", "/api/notes"}}, ""});
  service.on("GET", "/api/notes", ok_note());
  ASSERT_TRUE(run(api_request<Note>(client, "GET", "/api/away")));
  ASSERT_EQ(other.requests().size(), 1u);
  // The redirect is followed, but the access token is left behind when the origin changes.
  EXPECT_FALSE(other.requests()[0].header("Authorization"));
  ASSERT_TRUE(run(api_request<Note>(client, "GET", "/api/here")));
  EXPECT_EQ(service.requests_to("GET", "/api/notes").at(0).header("Authorization"), "Bearer A");
}

TEST_F(NetTest, ABodyNeverFollowsARedirectToAnotherOrigin) {
  sign_in("A");
  FakeService other;
  other.on("POST", "/api/auth/refresh", FakeResponse::json(200, auth_body("B", "R2")));
  other.on("POST", "/api/notes", ok_note());
  // 307 and 308 keep the method and body, so following this one would hand the refresh token to
  // the other service.
  service.on("POST", "/api/auth/refresh", FakeResponse{307, {{"Location", other.base_url() + "/api/auth/refresh"}}, ""});
  service.on("POST", "/api/away", FakeResponse{308, {{"Location", other.base_url() + "/api/notes"}}, ""});
  service.on("POST", "/api/here", FakeResponse{307, {{"Location", "/api/notes"}}, ""});
  service.on("POST", "/api/notes", ok_note());
  json::Object body;
  body.insert("password", "segredo");

  auto refreshed = run(api_refresh_tokens(client));
  ASSERT_FALSE(refreshed);
  // The redirect itself becomes the answer, a Server error, and not a refusal that would end the
  // session.
  EXPECT_EQ(refreshed.error().kind, Kind::Server);
  auto away = run(api_request<Note>(client, "POST", "/api/away", json::Value(body)));
  ASSERT_FALSE(away);
  EXPECT_EQ(api_error_text(away.error()), "Erro 308 do servidor.");
  EXPECT_TRUE(other.requests().empty());
  EXPECT_EQ(api_token_get(client), "A");

  // At the same origin the body goes along.
  ASSERT_TRUE(run(api_request<Note>(client, "POST", "/api/here", json::Value(body))));
  EXPECT_EQ(service.requests_to("POST", "/api/notes").at(0).body, R"({"password":"segredo"})");
}

TEST_F(NetTest, RedirectsAreFollowedTenInARow) {
  sign_in("A");
  // /api/hop?n=K sends on to n=K+1, up to n=10, which answers.
  service.on("GET", "/api/hop", [](const FakeRequest& r) {
    // stoi also reads the minus sign, which the run starting at n=-1 relies on.
    const int n = std::stoi(r.target.substr(r.target.find("n=") + 2));
    if (n >= 10) return ok_note();
    return FakeResponse{302, {{"Location", "/api/hop?n=" + std::to_string(n + 1)}}, ""};
  });
  ASSERT_TRUE(run(api_request<Note>(client, "GET", "/api/hop?n=0")));
  // The requests for n=0 to n=10 make eleven, joined by ten redirects.
  EXPECT_EQ(service.requests().size(), 11u);
  auto eleven = run(api_request<Note>(client, "GET", "/api/hop?n=-1"));
  ASSERT_FALSE(eleven);
  EXPECT_EQ(api_error_text(eleven.error()), "Erro 302 do servidor.");
  // Starting at -1, the eleventh request is n=9. Its redirect would be the eleventh in a row, so
  // it is handed back as a 302: 11 + 11 = 22 requests.
  EXPECT_EQ(service.requests().size(), 22u);
}

TEST_F(NetTest, RequestsShareConnectionsUntilTheServiceClosesOne) {
  sign_in("A");
  service.on("GET", "/api/notes", ok_note());
  FakeResponse closing = ok_note();
  // The client must take this header as the end of the connection, even though the answer itself
  // is complete.
  closing.headers.emplace_back("Connection", "close");
  service.on("GET", "/api/last", closing);
  for (int i = 0; i < 3; ++i) ASSERT_TRUE(run(api_request<Note>(client, "GET", "/api/notes")));
  EXPECT_EQ(service.connections(), 1u);
  ASSERT_TRUE(run(api_request<Note>(client, "GET", "/api/last")));
  ASSERT_TRUE(run(api_request<Note>(client, "GET", "/api/notes")));
  // "/api/last" still used the first connection; the request after it needed the second.
  EXPECT_EQ(service.connections(), 2u);
}

TEST_F(NetTest, AServerWhoseCertificateTheSystemDoesNotTrustGetsNothing) {
  // A certificate of the test authority, which the system's store does not
  // hold: the exchange fails before any request is written.
  FakeService secure(true);
  secure.on("GET", "/api/notes", ok_note());
  HttpClient http = http_client_build();
  HttpRequest request{"GET", secure.base_url() + "/api/notes", {}, std::nullopt};
  auto answer = run(http.exchange(std::move(request)));
  EXPECT_FALSE(answer);
  EXPECT_TRUE(secure.requests().empty());
}

// Passes the task's result through and sets a flag once it is there, so a test can see whether the
// task has ended without taking the handle's value. The flag must outlive the task.
template <class T>
plat::rt::Task<T> noting_the_end(plat::rt::Task<T> task, bool* ended) {
  T got = co_await std::move(task);
  *ended = true;
  co_return got;
}

// Does the same for a bare exchange. The client is held by reference and must outlive the
// coroutine, while the request, taken by value, lives in its frame.
plat::rt::Task<HttpResult> exchange_noting_the_end(const HttpClient& client, HttpRequest request, bool* ended) {
  auto got = co_await client.exchange(std::move(request));
  *ended = true;
  co_return got;
}

TEST_F(NetTest, AnExchangeWhoseConnectionStallsEndsAfterTheIdleLimit) {
  plat::rt::VirtualClock clock;
  HttpSettings settings;
  // The limit works in stretches of 8 seconds, and one that passes without data ends the exchange.
  // Sending falls in the first, so the end comes at 16 seconds and not at 8.
  settings.idle_limit = std::chrono::seconds(8);
  settings.clock = &clock;
  const HttpClient stalling(settings);
  service.on("GET", "/slow", FakeResponse::held());
  bool ended = false;
  auto waiting = plat::rt::spawn(
      exchange_noting_the_end(stalling, HttpRequest{"GET", service.base_url() + "/slow", {}, std::nullopt}, &ended));
  // The clock may move only once the service has the request; otherwise the sending would not fall
  // in the first stretch.
  tegul::testing::pump_until([&] { return service.held() == 1; }, "the slow request");
  // The first stretch saw the connection made and the request written.
  clock.advance(std::chrono::seconds(8));
  // Gives a timer that has come due the chance to act, so that the check after it means something.
  tegul::testing::pump();
  EXPECT_FALSE(ended);
  // A whole stretch without data ends it.
  clock.advance(std::chrono::seconds(8));
  auto got = run(std::move(waiting).value());
  ASSERT_FALSE(got);
  EXPECT_EQ(got.error(), "conexão parada");
}

// A request that the service holds without a word is given up once the
// idle limit passes with no data moving, as a Network error: the caller's
// own retry (the send queue's) takes it from there.
TEST_F(NetTest, TheMainClientGivesUpARequestTheServiceHolds) {
  plat::rt::VirtualClock clock;
  // Replaces the fixture's client by one on the virtual clock. The sign-in has to follow, because
  // the tokens belong to the client.
  client = api_client_new(service.base_url(), store, http_client_build(&clock));
  sign_in();
  service.on("POST", "/api/notes", FakeResponse::held());
  bool ended = false;
  auto sending = plat::rt::spawn(noting_the_end(api_request<Note>(client, "POST", "/api/notes"), &ended));
  tegul::testing::pump_until([&] { return service.held() == 1; }, "the held request");
  clock.advance(main_idle_limit - std::chrono::seconds(1));
  tegul::testing::pump();
  EXPECT_FALSE(ended) << "data moved at the start of this stretch";
  // A full limit on top of the first step is sure to contain a whole stretch in which nothing
  // moved.
  clock.advance(main_idle_limit);
  tegul::testing::pump_until([&] { return ended; }, "the request given up");
  auto got = run(std::move(sending).value());
  ASSERT_FALSE(got);
  EXPECT_EQ(got.error().kind, Kind::Network);
  // Giving up is final for this call: the client does not send the request a second time.
  EXPECT_EQ(service.requests_to("POST", "/api/notes").size(), 1u);
}

// Data that moves too slowly to ever end still ends a download: it has a
// deadline of its own, whatever the client's idle limit.
TEST_F(NetTest, ADownloadHasADeadline) {
  plat::rt::VirtualClock clock;
  HttpSettings settings;
  settings.clock = &clock;
  client = api_client_new(service.base_url(), store, HttpClient(settings));
  sign_in();
  service.on("GET", "/api/files/slow", FakeResponse::held());
  bool ended = false;
  // The cap passed here must equal the one given to download_time_limit() below, as the deadline
  // is derived from it.
  auto fetching = plat::rt::spawn(noting_the_end(api_get_bytes(client, "/api/files/slow", 64 * 1024), &ended));
  tegul::testing::pump_until([&] { return service.held() == 1; }, "the held download");
  // One second short of the deadline the download must still be waiting, and the next second must
  // end it.
  clock.advance(download_time_limit(64 * 1024) - std::chrono::seconds(1));
  tegul::testing::pump();
  EXPECT_FALSE(ended);
  clock.advance(std::chrono::seconds(1));
  tegul::testing::pump_until([&] { return ended; }, "the download ended");
  EXPECT_EQ(run(std::move(fetching).value()).error().kind, Kind::Network);
}

// Only the answer asked for must fit its cap: an error's or a redirect's
// long body is cut and the answer keeps its meaning.
TEST_F(NetTest, AnAnswerOverItsCapFailsOnlyWhenItIsTheOneAskedFor) {
  sign_in();
  service.on("GET", "/api/files/big", FakeResponse{200, {}, "123456789"});
  // The cap is inclusive: nine bytes fail against 8 and pass against 9.
  EXPECT_EQ(run(api_get_bytes(client, "/api/files/big", 8)).error().kind, Kind::Network);
  EXPECT_EQ(run(api_get_bytes(client, "/api/files/big", 9)), "123456789");
  // A chunked answer states no total length, so the cap can only be applied to the bytes as they
  // come in.
  FakeResponse endless{200, {}, std::string(300'000, 'x'), FakeResponse::Mode::chunked};
  service.on("GET", "/api/files/chunks", endless);
  EXPECT_EQ(run(api_get_bytes(client, "/api/files/chunks", 100'000)).error().kind, Kind::Network);
  // The error's long body is not JSON, so the text comes from the status, which must survive the
  // cutting.
  service.on("GET", "/api/files/error", FakeResponse::json(500, std::string(200'000, ' ')));
  EXPECT_EQ(run(api_get_bytes(client, "/api/files/error", 1'000'000)).error(),
            ServiceError::server("Erro 500 do servidor.", 500));
  // The redirect's 200,000 bytes do not count against the cap of 9, which applies to the file it
  // leads to, exactly 9 bytes long.
  service.on("GET", "/api/files/moved", FakeResponse{302, {{"Location", "/api/files/big"}}, std::string(200'000, 'r')});
  EXPECT_EQ(run(api_get_bytes(client, "/api/files/moved", 9)), "123456789");
}

// A service that never stops sending costs the client no more than its
// caps: each of these ends as a Network error, its connection closed.
TEST_F(NetTest, AServiceThatNeverStopsSendingIsCutOff) {
  sign_in();
  const std::string ok = "HTTP/1.1 200 OK\r\n";
  const std::string chunked = ok + "Transfer-Encoding: chunked\r\n\r\n";
  struct Case {
    const char* what;
    FakeResponse answer;
    Kind kind = Kind::Network;
  };
  // The first string opens the answer and the second is repeated. Chunk size 10000 is hexadecimal
  // for 65536, the length of its data, so sixteen chunks fill the 1 MiB cap and the next one
  // exceeds it. The interim answers and the trailers add nothing to a body, so a cap on the body
  // alone would not stop them.
  const Case cases[] = {
      {"an endless body", FakeResponse::endless(ok + "\r\n", std::string(65536, 'x'))},
      {"endless chunks", FakeResponse::endless(chunked, "10000\r\n" + std::string(65536, 'x') + "\r\n")},
      {"a huge chunk", FakeResponse::endless(chunked + "7fffffffffff\r\n", std::string(65536, 'x'))},
      {"endless interim answers", FakeResponse::endless("", "HTTP/1.1 100 Continue\r\n\r\n")},
      {"endless trailers", FakeResponse::endless(chunked + "1\r\nx\r\n0\r\n", "X-Trailer: 1\r\n")},
      // An error keeps its status; its text is cut.
      {"an endless error", FakeResponse::endless("HTTP/1.1 500 Oops\r\n\r\n", std::string(65536, 'e')), Kind::Server},
  };
  for (const Case& c : cases) {
    service.queue("GET", "/api/files/endless", c.answer);
    auto got = run(api_get_bytes(client, "/api/files/endless", 1 << 20));
    ASSERT_FALSE(got) << c.what;
    EXPECT_EQ(got.error().kind, c.kind) << c.what;
  }
  // A redirect's endless body is cut, and the redirect followed.
  service.on("GET", "/api/notes", ok_note());
  service.queue("GET", "/api/files/endless",
                FakeResponse::endless("HTTP/1.1 302 Found\r\nLocation: /api/notes\r\n\r\n", std::string(65536, 'r')));
  EXPECT_EQ(run(api_get_bytes(client, "/api/files/endless", 1 << 20)), R"({"title":"oi"})");
}

TEST_F(NetTest, TokenUpdatesReachTheStoreInOrder) {
  EXPECT_FALSE(api_token_get(client));
  run(api_tokens_set(client, TokenPair{"A", "R1"}));  // persist off: the stored token goes
  api_set_persist(client, true);
  run(api_tokens_set(client, TokenPair{"B", "R2"}));
  run(api_tokens_clear(client));
  // The first set deletes because persisting is off, the second saves, and the clear deletes
  // again. The store is asked in the order of the calls.
  EXPECT_EQ(store->calls, (std::vector<std::string>{"delete", "save R2", "delete"}));
  EXPECT_FALSE(api_token_get(client));

  // The clear has emptied the store, so there is nothing to restore.
  EXPECT_FALSE(run(api_tokens_restore(client)));
  store->stored = "R9";
  run(api_tokens_set(client, TokenPair{"C", "R3"}));  // persist was cleared
  // The set above, made with persisting off, deleted the stored token, so it is put back for the
  // restore to find.
  store->stored = "R9";
  EXPECT_TRUE(run(api_tokens_restore(client)));
  EXPECT_EQ(api_token_get(client), "C");  // the access token stays
  run(api_tokens_set(client, TokenPair{"D", "R4"}));
  EXPECT_EQ(store->stored, "R4");  // a restored session persists

  // Overlapping updates: the store ends with the token that is in memory.
  store->calls.clear();
  std::vector<plat::rt::JoinHandle<void>> updates;
  // The twenty refresh tokens are "0" to "19", which makes it possible to tell which update the
  // store saw last.
  for (int i = 0; i < 20; ++i) updates.push_back(plat::rt::spawn(api_tokens_set(client, TokenPair{"t", std::to_string(i)})));
  for (auto& u : updates) run(std::move(u).value());
  // No update is skipped or merged: each one makes its own call to the store. Whatever the order,
  // the last one written must match memory, or a restart would restore an outdated token.
  ASSERT_EQ(store->calls.size(), 20u);
  EXPECT_EQ(store->stored, client.tokens->state.refresh_token);
}

}  // namespace
}  // namespace tegul::net::testing

namespace tegul::net::testing {
namespace {

// Kept at namespace scope because the sink is a plain function and cannot capture a test's
// variable.
std::vector<std::string> measures;
// The number is left out, so the recorded lines can be compared exactly.
void record_measure(std::string_view name, double, std::string_view detail) {
  measures.push_back(std::string(name) + " " + std::string(detail));
}

TEST_F(NetTest, ARefreshedRequestIsMeasuredOnceAndUploadsNever) {
  sign_in("A");
  service.on("GET", "/api/notes", only_token("B", ok_note()));
  service.on("POST", "/api/auth/refresh", FakeResponse::json(200, auth_body("B", "R2")));
  service.on("PUT", "/api/users/@me/avatar", ok_note());
  measures.clear();
  // Set after the sign-in, so that nothing from the preparation is recorded.
  set_measure_sink(&record_measure);
  EXPECT_TRUE(run(api_request<Note>(client, "GET", "/api/notes?x=1")));
  EXPECT_TRUE(run(api_upload<Note>(client, "/api/users/@me/avatar", "img", "image/png")));
  // Without tokens the next request fails before it is sent, yet it is still measured, as "erro".
  run(api_tokens_clear(client));
  EXPECT_FALSE(run(api_request<Note>(client, "GET", "/api/notes")));
  // The sink is shared by the whole program, so it is removed before later tests make requests.
  set_measure_sink(nullptr);
  // The request that was refused, refreshed and resent gives one line, without its query. The
  // upload gives none.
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
  // Two requests per worker, taken in turn, so the lock is contended within a thread as well as
  // between threads.
  for (auto* worker : {&first, &second, &first, &second}) {
    // The function runs on the worker, so the request is also created there. The copied client
    // shares its lock and tokens with the fixture's, which is why the wait below can watch them.
    requests.push_back(plat::rt::spawn_on(worker->executor(), [c = client] { return api_request<Note>(c, "GET", "/api/notes"); }));
  }
  // Of the four refused requests one refreshes and three wait; the refresh is released only once
  // they are all in place.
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
