#pragma once
// The HTTP/1.1 clients of the program: one exchange at a time, the whole
// answer read into memory. Qt stays behind this header.
//
// Each request reaches the server at most once: a connection that closes
// before the answer is a failure, never a silent second send. Redirects are
// followed by hand so that sensitive headers (the bearer token) only ever
// reach the origin of the first request, a request body never goes to
// another origin, and nothing steps down from https to http.

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <tl/expected.hpp>

#include "runtime/clock.hpp"
#include "runtime/task.hpp"

namespace tegul::net {

// Takes a successful answer's body piece by piece; false stops the body there.
using BodySink = std::function<bool(std::string_view piece)>;

// The body a request takes when it names no cap of its own: room for any
// record the service answers with.
inline constexpr std::uint64_t default_body_limit = 16 * 1024 * 1024;

struct HttpHeader {
  std::string name;
  std::string value;
  bool sensitive = false;  // never printed, and dropped on a redirect to another origin
};

struct HttpRequest {
  std::string method;  // "GET", "POST", ... or any other method text
  std::string url;
  std::vector<HttpHeader> headers;
  std::optional<std::string> body;
  // The most body bytes a successful answer may bring (the client's
  // `max_body_bytes` when not set). An answer that declares a longer body is
  // not read; one whose body grows past it is cut off there. Either is
  // marked `body_over_limit`. Other answers (redirects, errors) bring at most
  // a short text.
  std::optional<std::uint64_t> max_body_bytes;
  // When set, a successful answer's body goes here instead of into the answer.
  BodySink body_sink;
  // The longest this exchange may take, redirects included, when shorter
  // than the client's own limit.
  std::optional<plat::rt::Duration> time_limit;
};

struct HttpAnswer {
  std::uint16_t status = 0;
  std::vector<std::pair<std::string, std::string>> headers;
  std::string body;
  // The connection broke while the body came: the body is incomplete.
  std::optional<std::string> body_error;
  // The body would have passed its cap; what was read stops short of it.
  bool body_over_limit = false;
  // "GET /api/x": the method and path of the request, without query, for logs.
  std::string request;

  // The first header of that name (compared without case).
  std::optional<std::string_view> header(std::string_view name) const;
};

struct HttpSettings {
  std::optional<std::string> user_agent;
  bool follow_redirects = true;
  int max_redirects = 10;
  // When set, a redirect is followed only to an address it allows; otherwise
  // the redirect answer itself is the result.
  std::function<bool(std::string_view url)> redirect_allowed;
  // The longest a whole exchange may take, connection to the last byte.
  std::optional<plat::rt::Duration> time_limit;
  // The longest the connection may go without any data moving: it bounds
  // connecting, and a transfer that stalls.
  std::optional<plat::rt::Duration> idle_limit;
  plat::rt::Clock* clock = nullptr;  // for the time limits; the system clock when null
  bool reuse_connections = true;     // keep connections open for the next request
  // The body cap of a request that names none.
  std::uint64_t max_body_bytes = default_body_limit;
};

// Failure without an answer: the transport's text, addresses removed by the caller.
using HttpResult = tl::expected<HttpAnswer, std::string>;

class HttpClient {
 public:
  explicit HttpClient(HttpSettings settings);
  const HttpSettings& settings() const { return settings_; }

  // One exchange (and its redirects) on the calling thread's event loop. The
  // headers sent are the user agent, "Accept", the request's own and the
  // framing ones ("Host", "Content-Length"). A method or header that cannot
  // be sent as it stands fails before anything is sent.
  plat::rt::Task<HttpResult> exchange(HttpRequest request) const;

 private:
  HttpSettings settings_;
};

// "GET /api/x" for a request: its method and its URL's path, never the query.
std::string request_label(const HttpRequest& request);

// Makes sure the TLS layer is ready for every client of the process; called
// before each TLS socket is made (only the first call does anything).
void tls_provider_init();

// The longest the main client waits while no data moves, from connecting
// to the last byte of the answer.
inline constexpr plat::rt::Duration main_idle_limit = std::chrono::seconds(10);

// The main client of the REST calls: the user agent below, up to 10
// redirects, the idle limit above and no overall time limit. Tests give
// their own clock.
HttpClient http_client_build(plat::rt::Clock* clock = nullptr);

// The system the program runs on, as the user agent names it.
#if defined(_WIN32)
inline constexpr std::string_view system_name = "Windows";
#elif defined(__APPLE__)
inline constexpr std::string_view system_name = "macOS";
#elif defined(__linux__)
inline constexpr std::string_view system_name = "Linux";
#else
inline constexpr std::string_view system_name = "Unix";
#endif

// "Tegul/0.2.6 (Linux)": product, version and the system's name, the form the
// service reads back into a device label.
const std::string& user_agent();

}  // namespace tegul::net
