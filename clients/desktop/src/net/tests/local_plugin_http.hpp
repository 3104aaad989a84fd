#pragma once
// The plug-ins' HTTP client pointed at a local TLS service of the tests: the
// given names resolve to their addresses, only 127.0.0.1 is let through (the
// real policy refuses it), and only the test authority is trusted.

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "net/plugin_http/plugin_http.hpp"
#include "test_ca.hpp"

namespace tegul::net::testing {

inline PluginHttpSettings local_plugin_http(std::uint16_t port, std::map<std::string, std::vector<std::string>> names) {
  PluginHttpSettings settings;
  settings.port = port;
  settings.extra_roots_pem = {tegul::testing::test_certificates().ca_pem};
  settings.only_extra_roots = true;
  settings.resolve = [names = std::move(names)](const std::string& host) -> tl::expected<std::vector<IpAddress>, std::string> {
    const auto found = names.find(host);
    if (found == names.end()) return tl::unexpected(std::string("nome desconhecido"));
    std::vector<IpAddress> addresses;
    for (const std::string& text : found->second) addresses.push_back(*parse_ip_address(text));
    return addresses;
  };
  settings.address_allowed = [](const IpAddress& a) { return a == *parse_ip_address("127.0.0.1"); };
  return settings;
}

}  // namespace tegul::net::testing
