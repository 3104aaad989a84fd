// The plug-ins' HTTP client against the fake service over TLS: the checked
// address, the answer's framing and cap, no redirects, no cookies, and the
// total time limit on the virtual clock.

#include <gtest/gtest.h>

#include "fake_service.hpp"
#include "net/plugin_http/plugin_http.hpp"
#include "runtime/tests/support.hpp"
#include "net/tests/local_plugin_http.hpp"

namespace tegul::net {
namespace {

using tegul::testing::FakeRequest;
using tegul::testing::FakeResponse;
using tegul::testing::FakeService;
using Kind = PluginHttpError::Kind;

// Tests the plug-ins' HTTP client from the inside out: the address rule and the answer reader
// first, on plain values without a network, then whole POSTs against a TLS fake service. In the
// fixture, a resolver maps a few names to fixed addresses and counts lookups, and a virtual clock
// stands still until a test moves it. post() builds a new client from the settings at each call,
// so a test changes the settings first and posts afterwards.
IpAddress ip(std::string_view text) { return parse_ip_address(text).value(); }

TEST(PluginAddresses, OnlyPublicAddressesPass) {
  for (const char* open : {"93.184.216.34", "1.1.1.1", "8.8.8.8", "2606:4700:4700::1111", "2a00:1450:4001::200e",
                           "::ffff:93.184.216.34", "64:ff9b::808:808", "2002:5db8:d822::1"})
    EXPECT_TRUE(is_public_address(ip(open))) << open;
  for (const char* closed :
       {"127.0.0.1", "127.255.255.254", "10.1.2.3", "172.16.0.1", "172.31.255.255", "192.168.1.1", "169.254.169.254",
        "100.64.0.1", "0.0.0.0", "224.0.0.251", "239.255.255.250", "255.255.255.255", "240.0.0.1", "192.0.2.1",
        "198.18.0.1", "::1", "::", "fe80::1", "fc00::1", "fd12:3456::1", "ff02::1", "::ffff:127.0.0.1",
        "::ffff:10.0.0.1", "::127.0.0.1", "64:ff9b::a00:1", "2002:7f00:1::1", "2001:db8::1", "2001:0:4136::1",
        "fec0::1"})
    EXPECT_FALSE(is_public_address(ip(closed))) << closed;
  IpAddress mapped{true, {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0xff, 0xff, 127, 0, 0, 1}};
  EXPECT_FALSE(is_public_address(mapped));
  mapped.bytes[12] = 93;
  EXPECT_TRUE(is_public_address(mapped));
  EXPECT_FALSE(parse_ip_address("api.tegul.test"));
}

// Feeding one byte at a time puts a break at every possible place, including inside a chunk size
// or a CRLF. An answer that does not finish gives "(not done)", which matches none of the expected
// bodies.
std::string read_all(HttpAnswerReader& reader, std::string_view bytes, bool one_at_a_time) {
  if (!one_at_a_time) {
    reader.feed(bytes);
  } else {
    for (char c : bytes) reader.feed(std::string_view(&c, 1));
  }
  return reader.state() == HttpAnswerReader::State::done ? reader.take_body() : "(not done)";
}

TEST(PluginAnswers, BodiesAreReadByTheirFraming) {
  // Lengths count bytes, so "olá" is 4 in UTF-8. In the chunked case the size A is hexadecimal for
  // 10, while the extension ";x=y" and the trailer "T: 1" stay out of the body. The 103 answer is
  // passed over for the one after it, and a 204 is complete without a length.
  const struct {
    const char* name;
    std::string bytes;
    std::string body;
  } cases[] = {
      {"length", "HTTP/1.1 200 OK\r\nContent-Length: 4\r\n\r\nolá", "olá"},
      {"chunked", "HTTP/1.1 201 Created\r\nTransfer-Encoding: chunked\r\n\r\n3;x=y\r\nabc\r\nA\r\n0123456789\r\n0\r\nT: 1\r\n\r\n",
       "abc0123456789"},
      {"informational first", "HTTP/1.1 103 Early Hints\r\nLink: x\r\n\r\nHTTP/1.1 404 Not Found\r\nContent-Length: 2\r\n\r\nno",
       "no"},
      {"no content", "HTTP/1.1 204 No Content\r\n\r\n", ""},
  };
  for (bool bytewise : {false, true}) {
    for (const auto& c : cases) {
      HttpAnswerReader reader(1000);
      EXPECT_EQ(read_all(reader, c.bytes, bytewise), c.body) << c.name;
    }
  }
  HttpAnswerReader until_close(1000);
  until_close.feed("HTTP/1.0 200 OK\r\n\r\npartial");
  // With neither a length nor chunks the body may still grow, so it is done only when end()
  // reports that the connection closed.
  EXPECT_EQ(until_close.state(), HttpAnswerReader::State::body);
  EXPECT_EQ(until_close.end(), HttpAnswerReader::State::done);
  EXPECT_EQ(until_close.take_body(), "partial");
  EXPECT_EQ(until_close.status(), 200);
}

TEST(PluginAnswers, CapAndBreakage) {
  // The default cap of 4 bytes lets the cases below cross it with very short bodies.
  const auto state_of = [](std::string_view bytes, std::size_t limit = 4) {
    HttpAnswerReader reader(limit);
    reader.feed(bytes);
    return reader.state();
  };
  using S = HttpAnswerReader::State;
  EXPECT_EQ(state_of("HTTP/1.1 200 OK\r\nContent-Length: 4\r\n\r\nabcd"), S::done);
  // A stated length over the cap is not refused up front; the fifth byte received is what makes it
  // too large.
  EXPECT_EQ(state_of("HTTP/1.1 200 OK\r\nContent-Length: 9\r\n\r\nabcd"), S::body);  // not past the cap yet
  EXPECT_EQ(state_of("HTTP/1.1 200 OK\r\nContent-Length: 9\r\n\r\nabcde"), S::too_large);
  // The cap covers the chunks' sum: 3 bytes and then 2 of the next chunk make 5, so it fails
  // before that chunk is complete.
  EXPECT_EQ(state_of("HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n3\r\nabc\r\n3\r\nde"), S::too_large);
  EXPECT_EQ(state_of("HTTP/1.1 200 OK\r\n\r\nabcde"), S::too_large);
  EXPECT_EQ(state_of("HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\nzz\r\n"), S::broken);
  // The size says 2, so a CRLF must follow "ab"; the X in its place breaks the framing.
  EXPECT_EQ(state_of("HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n2\r\nabX\r\n"), S::broken);
  EXPECT_EQ(state_of("HTTP/1.1 200 OK\r\nContent-Length: 1\r\nContent-Length: 2\r\n\r\n"), S::broken);
  EXPECT_EQ(state_of("SSH-2.0-x\r\n\r\n"), S::broken);
  EXPECT_EQ(state_of("HTTP/1.1 2000 OK\r\n\r\n"), S::broken);
  // Input without a line break must end as broken instead of being gathered for a head that does
  // not come.
  EXPECT_EQ(state_of(std::string(70'000, 'x')), S::broken);
  HttpAnswerReader cut(10);
  cut.feed("HTTP/1.1 200 OK\r\nContent-Length: 5\r\n\r\nab");
  // A length was stated and 2 of its 5 bytes came, so here the closing connection is a failure,
  // unlike for a body that has no length.
  EXPECT_EQ(cut.end(), S::broken);
}

// The service is held by pointer because it can be made only after the application object, and the
// settings need its port.
class PluginHttpTest : public ::testing::Test {
 protected:
  PluginHttpTest() {
    plat::rt::testing::app();
    service = std::make_unique<FakeService>(true);
    // "mixed" pairs a public address with a private one, and "wrong.example.com" leads to the
    // service under a name its certificate does not cover.
    settings = testing::local_plugin_http(service->port(), {{"api.tegul.test", {"127.0.0.1"}},
                                                            {"private.tegul.test", {"10.0.0.7"}},
                                                            {"mixed.tegul.test", {"93.184.216.34", "192.168.0.2"}},
                                                            {"wrong.example.com", {"127.0.0.1"}}});
    settings.clock = &clock;
    // The capture copies the previous resolver before the assignment replaces it, so the counting
    // wrapper calls the old one and not itself.
    settings.resolve = [this, resolve = settings.resolve](const std::string& host) {
      ++lookups;
      return resolve(host);
    };
  }

  tl::expected<PluginHttpAnswer, PluginHttpError> post(PluginHttpRequest request) {
    return plat::rt::testing::run(PluginHttpClient(settings).post(std::move(request)));
  }
  static PluginHttpRequest to(std::string host, std::string target = "/api", std::string body = "{}") {
    return {std::move(host), std::move(target), {}, std::move(body)};
  }

  // The settings hold a pointer to this clock; declared first, it is destroyed last.
  plat::rt::VirtualClock clock;
  std::unique_ptr<FakeService> service;
  PluginHttpSettings settings;
  int lookups = 0;
};

TEST_F(PluginHttpTest, APostReachesTheVettedAddressWithTheHostsName) {
  service->on("POST", "/api", FakeResponse{201, {{"Set-Cookie", "s=1"}}, "olá"});
  PluginHttpRequest request = to("api.tegul.test", "/api?q=1", R"({"a":1})");
  // A repeated name is legitimate, and both x-api-key headers must go out instead of one replacing
  // the other.
  request.headers = {{"content-type", "application/json"}, {"x-api-key", "k"}, {"x-api-key", "k2"}};
  auto answer = post(request);
  ASSERT_TRUE(answer) << answer.error().detail;
  EXPECT_EQ(answer->status, 201);
  EXPECT_EQ(answer->body, "olá");
  ASSERT_EQ(service->requests().size(), 1u);
  const FakeRequest& r = service->requests().front();
  EXPECT_EQ(r.method, "POST");
  EXPECT_EQ(r.target, "/api?q=1");
  EXPECT_EQ(r.header("Host"), "api.tegul.test");
  EXPECT_EQ(r.header("User-Agent"), "Tegul-plugin");
  EXPECT_EQ(r.header("content-type"), "application/json");
  EXPECT_EQ(std::count_if(r.headers.begin(), r.headers.end(), [](const auto& h) { return h.first == "x-api-key"; }), 2);
  EXPECT_EQ(r.body, R"({"a":1})");
  // One lookup per request matters: a second could return an address other than the one that was
  // checked.
  EXPECT_EQ(lookups, 1);

  // Nothing is kept between requests: no cookie goes back.
  ASSERT_TRUE(post(to("api.tegul.test")));
  EXPECT_FALSE(service->requests().back().header("Cookie"));
  // The plug-in's own user agent replaces the client's.
  request.headers = {{"user-agent", "eco/1.0"}};
  ASSERT_TRUE(post(request));
  EXPECT_EQ(service->requests().back().header("User-Agent"), "eco/1.0");
}

TEST_F(PluginHttpTest, RedirectsAndErrorStatusesComeBackAsTheyAre) {
  service->on("POST", "/moved", FakeResponse{302, {{"Location", "/api"}}, "veja /api"});
  service->on("POST", "/gone", FakeResponse{404, {}, "nada"});
  auto moved = post(to("api.tegul.test", "/moved"));
  ASSERT_TRUE(moved);
  EXPECT_EQ(moved->status, 302);
  EXPECT_EQ(moved->body, "veja /api");
  // A single request shows that the Location was handed to the caller and not followed.
  EXPECT_EQ(service->requests().size(), 1u);
  EXPECT_EQ(post(to("api.tegul.test", "/gone"))->status, 404);
}

TEST_F(PluginHttpTest, NamesThatLeadToClosedAddressesAreRefusedBeforeConnecting) {
  PluginHttpSettings real = settings;
  real.address_allowed = nullptr;  // the real policy
  // Under the real policy the loopback address behind "api.tegul.test" is closed too. "mixed" is
  // refused although its first address is public: one closed address condemns the name.
  for (const char* host : {"api.tegul.test", "private.tegul.test", "mixed.tegul.test"}) {
    auto refused = plat::rt::testing::run(PluginHttpClient(real).post(to(host)));
    ASSERT_FALSE(refused) << host;
    EXPECT_EQ(refused.error().kind, Kind::refused_address) << host;
  }
  EXPECT_TRUE(service->requests().empty());
  // A name that does not resolve is no_answer and not refused_address, as there was no address to
  // judge.
  auto unknown = post(to("nowhere.tegul.test"));
  ASSERT_FALSE(unknown);
  EXPECT_EQ(unknown.error().kind, Kind::no_answer);
}

TEST_F(PluginHttpTest, TheCertificateMustBeTheNamesAndTrusted) {
  auto wrong_name = post(to("wrong.example.com"));
  ASSERT_FALSE(wrong_name);
  EXPECT_EQ(wrong_name.error().kind, Kind::no_answer);
  // only_extra_roots stays true, so with the list emptied no authority is trusted.
  settings.extra_roots_pem.clear();
  auto untrusted = post(to("api.tegul.test"));
  ASSERT_FALSE(untrusted);
  EXPECT_EQ(untrusted.error().kind, Kind::no_answer);
  EXPECT_TRUE(service->requests().empty());
}

TEST_F(PluginHttpTest, TheBodyIsCapped) {
  // The limit is inclusive: a body of exactly body_limit bytes passes and one byte more fails.
  service->on("POST", "/full", FakeResponse{200, {}, std::string(settings.body_limit, 'a')});
  service->on("POST", "/over", FakeResponse{200, {}, std::string(settings.body_limit + 1, 'a')});
  EXPECT_EQ(post(to("api.tegul.test", "/full"))->body.size(), settings.body_limit);
  auto over = post(to("api.tegul.test", "/over"));
  ASSERT_FALSE(over);
  EXPECT_EQ(over.error().kind, Kind::too_large);
}

TEST_F(PluginHttpTest, TheWholeExchangeHasTenSeconds) {
  // The error tells how far the exchange came: no answer at all is no_answer, while a body that
  // began and then stalled is interrupted.
  const struct {
    const char* path;
    FakeResponse answer;
    Kind kind;
  } cases[] = {
      {"/silent", FakeResponse::held(), Kind::no_answer},
      {"/stalled", FakeResponse{200, {}, "0123456789", FakeResponse::Mode::stall_body}, Kind::interrupted},
  };
  for (const auto& c : cases) {
    service->on("POST", c.path, c.answer);
    // Both cases use the same service, so arrival is seen as a growing count.
    const std::size_t before = service->requests().size();
    auto waiting = plat::rt::spawn(PluginHttpClient(settings).post(to("api.tegul.test", c.path)));
    tegul::testing::pump_until([&] { return service->requests().size() > before; }, c.path);
    tegul::testing::pump();
    // The clock moves nowhere else, so 9 and 1 add up to exactly ten seconds since the exchange
    // began.
    clock.advance(std::chrono::seconds(9));
    tegul::testing::pump();
    clock.advance(std::chrono::seconds(1));
    auto outcome = plat::rt::testing::run(std::move(waiting).value());
    ASSERT_FALSE(outcome) << c.path;
    EXPECT_EQ(outcome.error().kind, c.kind) << c.path;
  }
  // A connection cut within the body gives the same kind as a stalled one, this time without
  // moving the clock.
  service->on("POST", "/cut", FakeResponse{200, {}, "0123456789", FakeResponse::Mode::truncate_body});
  auto cut = post(to("api.tegul.test", "/cut"));
  ASSERT_FALSE(cut);
  EXPECT_EQ(cut.error().kind, Kind::interrupted);
}

}  // namespace
}  // namespace tegul::net
