// Addresses and links: a web URL written back from its parts reads as the
// same URL; a link the parser accepts is accepted again unchanged; a checked
// address checks again to itself; every text given out is UTF-8; an
// invitation code taken from a link is a code; server addresses read from
// a file pass the check the program applies to them.

#include <array>
#include <cstddef>
#include <cstdint>

#include "config/invite.hpp"
#include "config/server.hpp"
#include "config/url.hpp"
#include "fuzz_check.hpp"

namespace config = tegul::config;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text = fuzz::text_of(data, size);
  const bool utf8 = fuzz::utf8(text);

  auto url = config::parse_url(text);
  // The web and websocket schemes, which the program connects to.
  const bool connects = url && (url->scheme == "http" || url->scheme == "https" || url->scheme == "ws" || url->scheme == "wss");
  if (connects) {
    const std::string written = config::url_text(*url);
    if (utf8) FUZZ_CHECK(fuzz::utf8(written));
    auto again = config::parse_url(written);
    FUZZ_CHECK(again && again->scheme == url->scheme && again->host == url->host && again->port == url->port);
    (void)config::is_loopback_url(*url);
  }
  if (auto link = config::parse_link_url(text)) {
    FUZZ_CHECK(fuzz::utf8(*link));
    FUZZ_CHECK(config::parse_link_url(*link) == link);
  }
  static constexpr std::array<std::string_view, 2> web{"http", "https"};
  if (auto checked = config::check_url_scheme("TEGUL_API_URL", text, web)) {
    if (utf8) FUZZ_CHECK(fuzz::utf8(*checked));
    FUZZ_CHECK(config::check_url_scheme("TEGUL_API_URL", *checked, web) == checked);
  }
  if (auto code = config::invite_code_from_link(text)) FUZZ_CHECK(config::is_invite_code(*code));
  if (utf8) {
    if (auto endpoints = config::server_address_from_text(text)) {
      static constexpr std::array<std::string_view, 2> socket{"ws", "wss"};
      FUZZ_CHECK(config::check_url_scheme("TEGUL_API_URL", endpoints->rest, web));
      FUZZ_CHECK(config::check_url_scheme("TEGUL_GATEWAY_URL", endpoints->gateway, socket));
    }
  }
  (void)config::is_server_image_path(text);
  (void)config::gif_media_url(text);
  return 0;
}
