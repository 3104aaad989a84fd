#pragma once
// The HTTP client of the plug-ins' network requests, apart from the REST
// client: one HTTPS POST to one host name, resolved once and checked, sent to
// the address that passed the check (never resolved a second time), with no
// cookies, no redirects, a total time limit and a cap on the answer's body.
// Qt stays behind this header.

#include <array>
#include <chrono>
#include <cstddef>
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

struct IpAddress {
  bool v6 = false;
  std::array<std::uint8_t, 16> bytes{};  // an IPv4 address in the first four
  std::string text() const;
  friend bool operator==(const IpAddress&, const IpAddress&) = default;
};

// An address from its text ("203.0.113.9", "2001:db8::1"), else none.
std::optional<IpAddress> parse_ip_address(std::string_view text);

// Reachable across the public internet: no loopback, private, shared,
// link-local, unique-local, multicast, broadcast, unspecified or reserved
// address (also inside an IPv4-mapped IPv6 address).
bool is_public_address(const IpAddress& address);

struct PluginHttpRequest {
  std::string host;    // the domain name, lower case
  std::string target;  // the path and query, as sent
  std::vector<std::pair<std::string, std::string>> headers;
  std::string body;
};

struct PluginHttpAnswer {
  std::uint16_t status = 0;
  std::string body;  // the bytes as they came
};

struct PluginHttpError {
  enum class Kind : std::uint8_t {
    refused_address,  // the name resolved to an address that is not allowed
    no_answer,        // no answer came: name, connection, TLS or the time limit
    interrupted,      // the answer's body broke off, or the time ran out while it came
    too_large,        // the answer's body passed the cap
  };
  Kind kind = Kind::no_answer;
  std::string detail;  // the cause, for the log; never the request itself
};

// Blocking name resolution, run on the blocking pool.
using PluginResolver = std::function<tl::expected<std::vector<IpAddress>, std::string>(const std::string& host)>;

struct PluginHttpSettings {
  std::string user_agent = "Tegul-plugin";
  plat::rt::Duration time_limit = std::chrono::seconds(10);  // from the name's resolution to the body's last byte
  std::size_t body_limit = 262'144;
  std::uint16_t port = 443;
  plat::rt::Clock* clock = nullptr;  // the system clock when null
  PluginResolver resolve;            // the system's resolver when empty
  std::function<bool(const IpAddress&)> address_allowed;  // public addresses only when empty
  std::vector<std::string> extra_roots_pem;               // trusted besides the system's roots
  bool only_extra_roots = false;
};

class PluginHttpClient {
 public:
  explicit PluginHttpClient(PluginHttpSettings settings);
  const PluginHttpSettings& settings() const { return settings_; }

  // One POST, on the calling thread's event loop.
  plat::rt::Task<tl::expected<PluginHttpAnswer, PluginHttpError>> post(PluginHttpRequest request) const;

 private:
  PluginHttpSettings settings_;
};

// The client of the plug-ins: user agent "Tegul-plugin", 10 seconds a request.
tl::expected<PluginHttpClient, std::string> plugin_http_client_build();

// Reads one HTTP/1.1 answer as its bytes arrive: the head, then the body by
// its length, in chunks, or up to the end of the connection. Informational
// answers (1xx) before the real one are skipped.
class HttpAnswerReader {
 public:
  enum class State : std::uint8_t { head, body, done, broken, too_large };
  HttpAnswerReader(std::size_t body_limit, std::size_t head_limit = 65'536);

  State feed(std::string_view bytes);
  // The connection ended: an answer whose length is the connection's is done.
  State end();

  State state() const { return state_; }
  std::uint16_t status() const { return status_; }
  std::string take_body() { return std::move(body_); }

 private:
  State read_head();
  State read_body();
  State fail(State s) { return state_ = s; }

  std::size_t body_limit_, head_limit_;
  State state_ = State::head;
  std::string buffer_;
  std::uint16_t status_ = 0;
  enum class Framing : std::uint8_t { length, chunked, until_close } framing_ = Framing::until_close;
  std::uint64_t remaining_ = 0;  // of the length, or of the current chunk
  bool in_chunk_ = false;
  bool trailers_ = false;
  std::string body_;
};

}  // namespace tegul::net
