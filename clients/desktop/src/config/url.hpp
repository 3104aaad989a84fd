#pragma once
// A URL parser for the addresses the program checks: scheme, user, host and
// port after the WHATWG URL rules (lower-case scheme and domain, IDNA to
// ASCII, IPv4 and IPv6 hosts normalised with IPv6 kept in brackets, a port
// equal to the scheme's default dropped). The path, query and fragment are
// kept as written, without normalisation.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace tegul::config {

struct Url {
  std::string scheme;               // lower case
  std::string username;
  std::string password;
  std::optional<std::string> host;  // none for a URL without authority
  std::optional<std::uint16_t> port;
  std::string rest;                 // path, query and fragment as written
};

std::optional<Url> parse_url(std::string_view text);

// A web link as typed in text, checked and normalised: http or https kept as
// written, "www." given "https://"; 1 to 2,048 bytes without white space or
// control characters, no user information, and a host of letters, digits,
// "-" and "." with at least one inner dot (or "localhost"), with an optional
// numeric port. None for anything else.
std::optional<std::string> parse_link_url(std::string_view text);

// An IPv4 address in the URL rules' forms ("127.1", "0x7f.0.0.1"), or none.
std::optional<std::uint32_t> parse_ipv4(std::string_view text);

}  // namespace tegul::config
