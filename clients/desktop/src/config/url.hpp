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

// The URL written back from its parts: scheme, user, the normalised host and
// port, then the rest as written (with "\\" as "/" in the path of the web
// schemes, as the parser reads it). The address a check passed is the one to
// connect to: this text, never the original.
std::string url_text(const Url& url);

// A web link as a user may open it: 1 to 2,048 bytes without white space or
// control characters, "http://" or "https://" (given back unchanged) or
// "www." (given back with "https://" in front), and a host without user
// information that is "localhost" or holds a dot between letters, digits
// and "-". None for anything else.
std::optional<std::string> parse_link_url(std::string_view text);

// An IPv4 address in the URL rules' forms ("127.1", "0x7f.0.0.1"), or none.
std::optional<std::uint32_t> parse_ipv4(std::string_view text);

}  // namespace tegul::config
