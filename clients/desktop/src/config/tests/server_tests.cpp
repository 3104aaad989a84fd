/*
 * Checks how address texts, environment overrides and URLs become normalised addresses, refusals
 * or error texts. The server address tests start from a line of text or a file, then put the
 * environment on top, where an override can replace one endpoint and leave the other. The URL
 * tests call the parser and its helpers directly, mostly through tables of input and expected
 * result. The translation lookup is state shared by the whole process: the test that installs one
 * removes it again, because other tests here expect Portuguese.
 */
#include <array>

#include <gtest/gtest.h>

#include "env.hpp"
#include "config/build_settings.hpp"
#include "config/server.hpp"
#include "config/translate.hpp"

namespace tegul::config {
namespace {

using testing::ScopedEnv;
using testing::TempDir;
using testing::write_file;

// Flattens success and failure into one string, so a table needs a single expected column: both
// endpoints with a space between, or "error: " and the text.
std::string show(const tl::expected<ServerEndpoints, std::string>& r) {
  return r ? r->rest + " " + r->gateway : "error: " + r.error();
}

TEST(ServerAddress, FromTheFileText) {
  struct Case {
    std::optional<std::string> file;
    std::string want;
  };
  // A loopback host gets http and ws, even when https was typed, with ports 5000 and 9001 unless
  // the text names one. "LocalHost:7000" uses 7000 for both, but a written 5000 still leaves the
  // gateway on 9001. A remote host gets https and wss on one port, and 443 is left out as the
  // default. User names, paths, queries and fragments are dropped.
  const Case cases[] = {
      {"localhost", "http://localhost:5000 ws://localhost:9001/gateway"},
      {"LocalHost:7000", "http://localhost:7000 ws://localhost:7000/gateway"},
      {"https://127.0.0.1", "http://127.0.0.1:5000 ws://127.0.0.1:9001/gateway"},
      {"https://[::1]:5000/x", "http://[::1]:5000 ws://[::1]:9001/gateway"},
      {"chat.example.org/api?x=1#f", "https://chat.example.org wss://chat.example.org/gateway"},
      {"https://Chat.Example.ORG:443", "https://chat.example.org wss://chat.example.org/gateway"},
      {"https://user@chat.example.org:8443/p", "https://chat.example.org:8443 wss://chat.example.org:8443/gateway"},
      {"  chat.example.org  \r\nignored", "https://chat.example.org wss://chat.example.org/gateway"},
      {"http://chat.example.org", "error: Fora deste computador o servidor precisa usar https://"},
      {"ftp://chat.example.org", "error: O endereço do servidor precisa começar com https://"},
      {"https://exa mple.org", "error: Endereço do servidor inválido."},
      {"https://", "error: Endereço do servidor inválido."},
      {"127.0.0.1:99999", "error: Endereço do servidor inválido."},
  };
  // The failure message dereferences the optional, so a row added here must hold a text.
  for (const Case& c : cases) EXPECT_EQ(show(server_address_from_text(c.file)), c.want) << *c.file;
}

TEST(ServerAddress, BlankFirstLineOrNoFileUsesTheDefault) {
  // The default goes through the same function as the other texts, so the comparisons below hold
  // whichever address the build carries.
  const auto fallback = server_address_from_text(default_server_address());
  ASSERT_TRUE(fallback);
  EXPECT_EQ(show(server_address_from_text(std::nullopt)), show(fallback));
  // Only the first line counts: it is blank, so the valid address on the second is not used.
  EXPECT_EQ(show(server_address_from_text("\n  chat.example.org\n")), show(fallback));
  // This build's default: https on port 2053, wss on the same host and port.
  EXPECT_TRUE(fallback->rest.starts_with("https://")) << fallback->rest;
  EXPECT_TRUE(fallback->rest.ends_with(":2053")) << fallback->rest;
  EXPECT_EQ(fallback->gateway, "wss://" + fallback->rest.substr(8) + "/gateway");
}

TEST(ServerAddress, ReadsTheFile) {
  TempDir dir;
  write_file(dir / "servidor.txt", "localhost:6000\r\n");
  EXPECT_EQ(show(server_address_load_from(dir / "servidor.txt")), "http://localhost:6000 ws://localhost:6000/gateway");
  // These two bytes are not UTF-8. An unreadable text gives the default address, not an error.
  write_file(dir / "servidor.txt", "\xff\xfe");
  EXPECT_EQ(show(server_address_load_from(dir / "servidor.txt")), show(server_address_from_text(std::nullopt)));
}

TEST(ServerAddress, EnvironmentOverridesAndChecks) {
  struct Case {
    // No value and "" are different cases: the first row expects the base address and no error,
    // while an empty api text expects an empty address and an error.
    std::optional<std::string> api, gateway;
    std::string want_rest, want_gateway;
    std::optional<std::string> error;
  };
  const auto base = *server_address_from_text(std::nullopt);
  // A refused override still comes back as the endpoint, with the reason beside it, so check_error
  // has to be looked at before connecting. In the numeric rows 0x7f is 127 and the last part fills
  // the bytes left over, so "0x7f.1" is 127.0.0.1. A bare "0x" counts as zero, which makes
  // "127.0x" 127.0.0.0.
  const Case cases[] = {
      {{}, {}, base.rest, base.gateway, {}},
      {"http://127.0.0.1:5000", {}, "http://127.0.0.1:5000", base.gateway, {}},
      {"", {}, "", base.gateway, "TEGUL_API_URL não é uma URL válida."},
      {"ws://example.org", {}, "ws://example.org", base.gateway, "TEGUL_API_URL precisa usar http ou https."},
      {{}, "ws://example.org/gateway", base.rest, "ws://example.org/gateway",
       "TEGUL_GATEWAY_URL usa conexão sem criptografia com um servidor remoto. Use https/wss."},
      {{}, "ws://127.0.0.1:9001/gateway", base.rest, "ws://127.0.0.1:9001/gateway", {}},
      // What connects is what was checked: the normalised address, never a
      // raw text that a resolver could read as another host.
      {"http://127.0.0.1.:5000", {}, "http://127.0.0.1:5000", base.gateway, {}},
      {"HTTP://LocalHost:5000\\api", "ws://127.0x:9001/gateway", "http://localhost:5000/api",
       "ws://127.0.0.0:9001/gateway", {}},
      {"http://0x7f.1", {}, "http://127.0.0.1", base.gateway, {}},
  };
  for (const Case& c : cases) {
    // Declared inside the loop, so one row's variables do not last into the next, and before the
    // call that reads them.
    ScopedEnv env{{"TEGUL_API_URL", c.api}, {"TEGUL_GATEWAY_URL", c.gateway}};
    auto r = resolve_server_endpoints();
    EXPECT_EQ(r.endpoints.rest, c.want_rest);
    EXPECT_EQ(r.endpoints.gateway, c.want_gateway);
    EXPECT_EQ(r.check_error, c.error);
  }
}

// A stand-in for the localisation area's lookup: every text it knows in
// English, the others as given.
std::string english(std::string_view source) {
  // The keys keep their placeholders, because a text is looked up before names and schemes are
  // filled in.
  const std::pair<std::string_view, std::string_view> table[] = {
      {"Endereço do servidor inválido.", "Invalid server address."},
      {"Fora deste computador o servidor precisa usar https://", "Off this computer the server must use https://"},
      {"{name} não é uma URL válida.", "{name} is not a valid URL."},
      {"{name} precisa usar {allowed_schemes}.", "{name} must use {allowed_schemes}."},
      {" ou ", " or "},
      {"{name} usa conexão sem criptografia com um servidor remoto. Use https/wss.",
       "{name} talks to a remote server without encryption. Use https/wss."},
  };
  for (auto [pt, en] : table) {
    if (pt == source) return std::string(en);
  }
  return std::string(source);
}

TEST(ServerAddress, FailuresComeInTheInterfaceLanguage) {
  // From here until the null below, texts made anywhere in the process go through this lookup.
  set_translate(&english);
  EXPECT_EQ(show(server_address_from_text("https://")), "error: Invalid server address.");
  EXPECT_EQ(show(server_address_from_text("http://chat.example.org")),
            "error: Off this computer the server must use https://");
  // The two schemes are joined with the translated " ou ", which is how "http or https" arises
  // below.
  static constexpr std::array<std::string_view, 2> web{"http", "https"};
  EXPECT_EQ(check_url_scheme("TEGUL_API_URL", "", web).error(), "TEGUL_API_URL is not a valid URL.");
  EXPECT_EQ(check_url_scheme("TEGUL_API_URL", "ws://x", web).error(), "TEGUL_API_URL must use http or https.");
  // http is an allowed scheme here, so this failure comes from the later check: x is not a
  // loopback host.
  EXPECT_EQ(check_url_scheme("TEGUL_API_URL", "http://x", web).error(),
            "TEGUL_API_URL talks to a remote server without encryption. Use https/wss.");
  set_translate(nullptr);
  EXPECT_EQ(check_url_scheme("TEGUL_API_URL", "", web).error(), "TEGUL_API_URL não é uma URL válida.");
}

TEST(Url, LoopbackHosts) {
  const std::pair<const char*, bool> cases[] = {
      {"http://localhost", true},  {"http://LOCALHOST:1", true}, {"http://127.9.8.7", true},
      {"http://127.1", true},      {"http://[::1]", true},       {"http://[0:0::1]", true},
      {"http://128.0.0.1", false}, {"http://localhost.x", false}, {"http://[::2]", false},
  };
  for (auto [text, want] : cases) {
    auto url = parse_url(text);
    ASSERT_TRUE(url) << text;
    EXPECT_EQ(is_loopback_url(*url), want) << text;
  }
}

TEST(Url, HostsAreNormalised) {
  // In the longer IPv6 case the text expands to 2001:db8:0:0:1:0:0:1. Its two runs of zeros are
  // equally long, and the first becomes "::".
  const std::pair<const char*, const char*> cases[] = {
      {"https://EXAMPLE.org:443/", "example.org"}, {"http://0x7f.1", "127.0.0.1"},
      {"http://[0:0:0:0:0:0:0:1]", "[::1]"},       {"http://[2001:db8:0:0:1::1]", "[2001:db8::1:0:0:1]"},
      {"http://bücher.de", "xn--bcher-kva.de"},
  };
  for (auto [text, host] : cases) {
    auto url = parse_url(text);
    ASSERT_TRUE(url) << text;
    EXPECT_EQ(url->host, host) << text;
  }
  for (const char* bad : {"", "no scheme", "http://a b", "http://1.2.3.256", "http://[::1", "1http://x"}) {
    EXPECT_FALSE(parse_url(bad)) << bad;
  }
}

TEST(Url, Helpers) {
  // A space becomes %20 and not a plus sign, and é is escaped as its two UTF-8 bytes, C3 and A9.
  EXPECT_EQ(percent_encode_query("a-z.0_9~ é"), "a-z.0_9~%20%C3%A9");
  EXPECT_EQ(https_host("HTTPS://API.Example.COM/x"), "api.example.com");
  // Port 443 is the https default, so writing it changes nothing. Another port, a user name or
  // plain http gives no host at all.
  EXPECT_EQ(https_host("https://api.example.com:443/x"), "api.example.com");
  for (const char* none : {"https://api.example.com:8443/", "https://u@api.example.com/", "http://api.example.com/"}) {
    EXPECT_EQ(https_host(none), std::nullopt) << none;
  }
  const std::string gif(gif_domain());
  EXPECT_TRUE(is_gif_api_url("https://api." + gif + "/v1/gifs/search?q=x"));
  EXPECT_FALSE(is_gif_api_url("https://media." + gif + "/v1"));
  EXPECT_TRUE(is_gif_media_host("https://media4." + gif + "/a.gif"));
  EXPECT_FALSE(is_gif_media_host("https://media5." + gif + "/a.gif"));
  EXPECT_FALSE(is_gif_media_host("http://i." + gif + "/a.gif"));
  // The host is one that is accepted below, so it is the length of the address that gets this
  // refused.
  EXPECT_FALSE(is_gif_media_host("https://i." + gif + "/" + std::string(600, 'a')));
  // White space around the address is trimmed, but a space inside it refuses the whole text.
  EXPECT_EQ(gif_media_url("  https://i." + gif + "/a.gif\n"), "https://i." + gif + "/a.gif");
  EXPECT_EQ(gif_media_url("https://i." + gif + "/a b.gif"), std::nullopt);
}

TEST(Url, LinksUsersOpen) {
  const std::pair<const char*, std::optional<std::string>> cases[] = {
      {"https://example.org/a?b#c", "https://example.org/a?b#c"},
      {"HTTP://Example.org:8080/x", "HTTP://Example.org:8080/x"},
      {"www.example.org/x", "https://www.example.org/x"},
      {"http://localhost:5000/", "http://localhost:5000/"},
      {"https://exämple.org", "https://exämple.org"},
      {"https://user@example.org", {}},
      {"https://example", {}},
      {"https://.example.org", {}},
      {"https://example.org./", {}},
      {"https://exa_mple.org", {}},
      {"https://example.org/a b", {}},
      {"https://example.org/\x01", {}},
      {"https://example.org/\u00a0", {}},
      {"tegul://convite/ABCD2345", {}},
      {"ftp://example.org", {}},
      {"", {}},
  };
  for (const auto& [text, want] : cases) EXPECT_EQ(parse_link_url(text), want) << text;
  // The part before the letters has 20 characters, so the total of 2068 exceeds the 2048 limit.
  EXPECT_FALSE(parse_link_url("https://example.org/" + std::string(2048, 'a')));
}

TEST(Url, ServerImagePaths) {
  const std::string id = "0f8fad5b-d9cb-469f-a165-70867728950e";
  // The id may also be in braces, or in capitals without hyphens. Guilds have an icon and a
  // banner, channels an icon alone, and the path must start with a slash and end right after the
  // image name.
  const std::pair<std::string, bool> cases[] = {
      {"/api/guilds/" + id + "/icon?v=2", true},
      {"/api/channels/" + id + "/icon", true},
      {"/api/guilds/{" + id + "}/banner", true},
      {"/api/guilds/0F8FAD5BD9CB469FA16570867728950E/icon", true},
      {"/api/guilds/" + id + "/banner?x=..", false},
      {"/api/channels/" + id + "/banner", false},
      {"api/guilds/" + id + "/icon", false},
      {"/api/guilds/" + id + "/icon/", false},
      {"/api/guilds/nope/icon", false},
  };
  for (const auto& [path, want] : cases) EXPECT_EQ(is_server_image_path(path), want) << path;
}

}  // namespace
}  // namespace tegul::config
