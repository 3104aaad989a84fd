#pragma once
// The error of every call to the service, its user text, and the constructors
// shared by the request routines.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include <tl/expected.hpp>

namespace tegul::net {

struct ServiceError {
  enum class Kind : std::uint8_t { Server, SessionExpired, Network, RateLimited };

  Kind kind = Kind::Server;
  std::string text;           // Server: the message; Network: the detail (never shown)
  std::uint64_t seconds = 0;  // RateLimited: whole seconds of the delay
  std::uint16_t status = 0;   // Server: the HTTP status it came from, 0 for an unreadable answer
  std::uint32_t nanos = 0;    // RateLimited: the nanoseconds beyond the whole seconds

  static ServiceError server(std::string message, std::uint16_t status = 0) {
    return {Kind::Server, std::move(message), 0, status};
  }
  static ServiceError session_expired() { return {Kind::SessionExpired, {}, 0, 0}; }
  static ServiceError network(std::string detail) { return {Kind::Network, std::move(detail), 0, 0}; }
  static ServiceError rate_limited(std::uint64_t seconds, std::uint32_t nanos = 0) {
    return {Kind::RateLimited, {}, seconds, 0, nanos};
  }

  bool is(Kind k) const { return kind == k; }
  // A failure that may pass by itself: no answer, a rate limit or a server fault.
  bool is_passing() const {
    return kind == Kind::Network || kind == Kind::RateLimited || (kind == Kind::Server && status >= 500);
  }
  // The debug form: Server("..."), SessionExpired, Network("..."), RateLimited(7), RateLimited(7.5).
  std::string debug() const;

  friend bool operator==(const ServiceError&, const ServiceError&) = default;
};

template <class T>
using ApiResult = tl::expected<T, ServiceError>;

// The user text of an error, in the interface language.
std::string api_error_text(const ServiceError& error);

// The message of a Server error for an unsuccessful status: the service's own
// "error" text, else "Erro {status} do servidor.".
std::string api_status_error(std::uint16_t status, std::string_view body_text);

// A transport failure: logs it once with the request's method and path
// (never an address or a query) and gives Network.
ServiceError api_network_error(std::string_view detail, std::string_view request = {});

// "Resposta inválida do servidor: {e}" with the reader's text.
ServiceError api_invalid_answer(std::string_view reader_error);

}  // namespace tegul::net
