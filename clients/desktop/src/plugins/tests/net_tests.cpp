/*
 * Covers a plug-in's HTTP request in two stages: the check that accepts or refuses it, and the
 * exchange that sends an accepted one. The first tests call plugin_net_check alone with a fixed
 * list of granted hosts and need no network. The fixture then passes a checked request to
 * plugin_http_exchange against a local TLS server, under settings that either let the loopback
 * address through or apply the real address policy. Time comes from a virtual clock, so the
 * timeout case doesn't wait for real seconds.
 */
#include <gtest/gtest.h>

#include "fake_service.hpp"
#include "plugins/net.hpp"
#include "runtime/tests/support.hpp"
#include "net/tests/local_plugin_http.hpp"

namespace tegul::plugins {
namespace {

using tegul::testing::FakeResponse;
using tegul::testing::FakeService;

const std::vector<std::string> granted{"api.example.com", "b.example.com"};
const std::string connection = "o plugin pediu uma conexão que o Tegul não permite";

// An empty string stands for an accepted request, which lets the tables below mix passes and
// refusals.
std::string error_of(const HttpRequest& request) {
  auto checked = plugin_net_check(request, granted);
  return checked ? "" : checked.error();
}

HttpRequest post(std::string url) { return {"POST", std::move(url), {}, ""}; }

TEST(PluginNetCheck, MethodSchemePortAndHost) {
  // Methods and hosts are compared without regard to case, but a method with a leading space is
  // refused. Port 443 may be written out; 8443 may not. Hosts are normalised before the grant is
  // looked up, so 0x7f.1 is reported as 127.0.0.1. A grant covers the exact name: neither
  // sub.api.example.com nor the parent example.com follows from api.example.com.
  const struct {
    HttpRequest request;
    std::string error;
  } cases[] = {
      {post("https://api.example.com/v1?q=1"), ""},
      {{"post", "https://api.example.com/", {}, ""}, ""},
      {{"Post", "https://API.Example.com:443/", {}, ""}, ""},
      {{"GET", "https://api.example.com/", {}, ""}, "o plugin pediu um método HTTP não permitido"},
      {{" POST", "https://api.example.com/", {}, ""}, "o plugin pediu um método HTTP não permitido"},
      {{"PUT", "https://api.example.com/", {}, ""}, "o plugin pediu um método HTTP não permitido"},
      {post("api.example.com/v1"), "o plugin pediu uma URL inválida"},
      {post("https://"), "o plugin pediu uma URL inválida"},
      {post("http://api.example.com/"), connection},
      {post("https://api.example.com:8443/"), connection},
      {post("https://user@api.example.com/"), connection},
      {post("https://:senha@api.example.com/"), connection},
      {post("https://sub.api.example.com/"), "o plugin não tem permissão para acessar sub.api.example.com"},
      {post("https://Other.Example.COM/"), "o plugin não tem permissão para acessar other.example.com"},
      {post("https://127.0.0.1/"), "o plugin não tem permissão para acessar 127.0.0.1"},
      {post("https://0x7f.1/"), "o plugin não tem permissão para acessar 127.0.0.1"},
      {post("https://[::1]/"), "o plugin não tem permissão para acessar [::1]"},
      {post("https://example.com/"), "o plugin não tem permissão para acessar example.com"},
  };
  for (const auto& c : cases) EXPECT_EQ(error_of(c.request), c.error) << c.request.method << " " << c.request.url;
  // The checked request carries the normalised host, not the spelling the plug-in used.
  EXPECT_EQ(plugin_net_check(post("https://API.example.com:443/x"), granted)->url.host, "api.example.com");
}

TEST(PluginNetCheck, BodyAndHeaders) {
  HttpRequest request = post("https://api.example.com/");
  request.body.assign(plugin_request_body_limit, 'x');
  EXPECT_EQ(error_of(request), "");
  // One byte past the limit that was just accepted.
  request.body += 'x';
  EXPECT_EQ(error_of(request), "o plugin pediu uma requisição grande demais");

  request = post("https://api.example.com/");
  // Eight headers pass even with the same name repeated; the check on their number doesn't merge
  // duplicates.
  request.headers.assign(8, {"X-Api-Key", "k"});
  EXPECT_EQ(error_of(request), "");
  request.headers.assign(9, {"Host", "x"});  // counted before any name is looked at
  EXPECT_EQ(error_of(request), "o plugin pediu cabeçalhos demais");

  const std::string value_text = "o plugin pediu um cabeçalho com valor inválido";
  // Names are trimmed and lowercased before they are judged and quoted, so " Host " is reported as
  // "host", and a lone U+2003 space as an empty name. Values may hold 1024 bytes and non-ASCII
  // letters, but no control characters; tab and U+0085 count as such.
  const struct {
    std::string name, value, error;
  } headers[] = {
      {"X-Api-Key", "k", ""},
      {"Authorization", "Bearer x", ""},
      {"x_y-9", std::string(1024, 'v'), ""},
      {"accept", "olá", ""},
      {" Host ", "x", "o plugin pediu o cabeçalho não permitido \"host\""},
      {"Sec-Fetch-Mode", "x", "o plugin pediu o cabeçalho não permitido \"sec-fetch-mode\""},
      {"Cookie", "a=1", "o plugin pediu o cabeçalho não permitido \"cookie\""},
      {"Proxy-Authorization", "x", "o plugin pediu o cabeçalho não permitido \"proxy-authorization\""},
      {"a b", "x", "o plugin pediu o cabeçalho não permitido \"a b\""},
      {"a:b", "x", "o plugin pediu o cabeçalho não permitido \"a:b\""},
      {"naïve", "x", "o plugin pediu o cabeçalho não permitido \"naïve\""},
      {"\u2003", "x", "o plugin pediu o cabeçalho não permitido \"\""},
      {"x-v", std::string(1025, 'v'), value_text},
      {"x-v", "a\nb", value_text},
      {"x-v", "a\tb", value_text},
      {"x-v", "a\u0085b", value_text},
  };
  for (const auto& h : headers) {
    request.headers = {{h.name, h.value}};
    EXPECT_EQ(error_of(request), h.error) << h.name;
  }
  // Names come out in lower case and in the order given, while the spaces around a value survive.
  request.headers = {{"Content-Type", "application/json"}, {"X-Api-Key", " k "}};
  EXPECT_EQ(plugin_net_check(request, granted)->headers,
            (std::vector<std::pair<std::string, std::string>>{{"content-type", "application/json"}, {"x-api-key", " k "}}));
}

// Against a local TLS server standing in for the plug-in's service; the
// name "api.tegul.test" resolves to it.
class PluginExchange : public ::testing::Test {
 protected:
  // The application object has to exist before the service is made, so the service is created in
  // the body and not in an initialiser.
  PluginExchange() {
    plat::rt::testing::app();
    service = std::make_unique<FakeService>(true);
    loopback_allowed = net::testing::local_plugin_http(
        service->port(), {{"api.tegul.test", {"127.0.0.1"}}, {"lan.tegul.test", {"192.168.0.10"}}});
    // Set before the copy below, so both settings run on the same virtual clock and differ in the
    // address policy alone.
    loopback_allowed.clock = &clock;
    settings = loopback_allowed;
    settings.address_allowed = nullptr;  // the real policy
  }

  // The url must be one that plugin_net_check accepts for the two granted names, because the
  // checked request is dereferenced and moved into the exchange. A refusal seen by a test
  // therefore comes from the exchange itself.
  plat::rt::Task<tl::expected<PluginHttpResponse, std::string>> exchange(const std::string& url,
                                                                         const net::PluginHttpSettings& with) {
    HttpRequest request = post(url);
    request.headers = {{"Content-Type", "application/json"}};
    request.body = R"({"q":1})";
    auto checked = plugin_net_check(request, {"api.tegul.test", "lan.tegul.test"});
    EXPECT_TRUE(checked.has_value()) << url;
    return plugin_http_exchange(net::PluginHttpClient(with), std::move(*checked));
  }
  tl::expected<PluginHttpResponse, std::string> run(const std::string& url) {
    return plat::rt::testing::run(exchange(url, loopback_allowed));
  }

  plat::rt::VirtualClock clock;
  std::unique_ptr<FakeService> service;  // made once the application object is there
  net::PluginHttpSettings settings, loopback_allowed;
};

TEST_F(PluginExchange, AGrantedDomainAnswers) {
  service->on("POST", "/v1/x%20y", FakeResponse{200, {}, "ol\xe1 \xff!"});
  // The URL is normalised on its way out: the backslash becomes a slash, the space becomes %20 and
  // the fragment is dropped, which gives the target /v1/x%20y. In the answer, the two bytes that
  // are not valid UTF-8 are each replaced by U+FFFD.
  auto answer = run("https://api.tegul.test/v1\\x y#fragmento");
  ASSERT_TRUE(answer) << answer.error();
  EXPECT_EQ(answer->status, 200);
  EXPECT_EQ(answer->body, "ol\uFFFD \uFFFD!");
  ASSERT_EQ(service->requests().size(), 1u);
  EXPECT_EQ(service->requests()[0].target, "/v1/x%20y");
  EXPECT_EQ(service->requests()[0].header("content-type"), "application/json");
  EXPECT_EQ(service->requests()[0].body, R"({"q":1})");

  service->on("POST", "/moved", FakeResponse{302, {{"Location", "https://api.tegul.test/v1"}}, "movido"});
  auto moved = run("https://api.tegul.test/moved");
  ASSERT_TRUE(moved);
  EXPECT_EQ(moved->status, 302);
  EXPECT_EQ(moved->body, "movido");
  EXPECT_EQ(service->requests().size(), 2u);  // the Location is not followed
}

TEST_F(PluginExchange, EachRefusalHasItsText) {
  const auto with_real_policy = [&](const std::string& url) { return plat::rt::testing::run(exchange(url, settings)); };
  EXPECT_EQ(with_real_policy("https://api.tegul.test/").error(), "o plugin não tem permissão para acessar api.tegul.test");
  EXPECT_EQ(with_real_policy("https://lan.tegul.test/").error(), "o plugin não tem permissão para acessar lan.tegul.test");
  // The refusal comes before any request reaches the server.
  EXPECT_TRUE(service->requests().empty());

  // One byte more than 256 KiB (262,144 bytes).
  service->on("POST", "/big", FakeResponse{200, {}, std::string(262'145, 'x')});
  EXPECT_EQ(run("https://api.tegul.test/big").error(), "a resposta do serviço é grande demais");
  service->on("POST", "/cut", FakeResponse{200, {}, "0123456789", FakeResponse::Mode::truncate_body});
  EXPECT_EQ(run("https://api.tegul.test/cut").error(), "a resposta do serviço foi interrompida");

  service->on("POST", "/slow", FakeResponse::held());
  auto waiting = plat::rt::spawn(exchange("https://api.tegul.test/slow", loopback_allowed));
  // The request must be held by the server before the clock moves; otherwise the time could pass
  // before the exchange had begun waiting for its answer.
  tegul::testing::pump_until([&] { return service->held() == 1; }, "the slow request");
  // Ten virtual seconds are enough to end the wait, and the timeout is reported with the text for
  // a missing connection.
  clock.advance(std::chrono::seconds(10));
  EXPECT_EQ(plat::rt::testing::run(std::move(waiting).value()).error(), "sem conexão com o serviço do plugin");
}

}  // namespace
}  // namespace tegul::plugins
