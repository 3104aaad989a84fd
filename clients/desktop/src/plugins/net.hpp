#pragma once
// The one network request a plug-in may ask the host for: the policy that
// decides whether it may go (one method, one scheme and port, only the
// domains the user granted, small requests, no header of a fixed list), and
// the exchange itself with the plug-ins' own HTTP client.

#include <cstddef>
#include <string>
#include <utility>
#include <vector>

#include <tl/expected.hpp>

#include "config/url.hpp"
#include "net/plugin_http/plugin_http.hpp"
#include "plugins/call_records.hpp"
#include "runtime/task.hpp"

namespace tegul::plugins {

inline constexpr std::size_t plugin_request_body_limit = 65'536;
inline constexpr std::size_t plugin_header_limit = 8;
inline constexpr std::size_t plugin_header_value_limit = 1'024;

// A request that passed the policy.
struct CheckedPluginRequest {
  config::Url url;  // as the URL parser normalised it; https, port 443, a granted host
  std::vector<std::pair<std::string, std::string>> headers;  // names trimmed and lower case
  std::string body;
};

// The checks in order; the first one that fails gives its translated text.
tl::expected<CheckedPluginRequest, std::string> plugin_net_check(const HttpRequest& request,
                                                                 const std::vector<std::string>& domains);

// Makes the checked request; the answer's status and body (as UTF-8, every
// broken sequence replaced), or the translated text of what went wrong.
plat::rt::Task<tl::expected<PluginHttpResponse, std::string>> plugin_http_exchange(net::PluginHttpClient client,
                                                                                   CheckedPluginRequest request);

}  // namespace tegul::plugins
