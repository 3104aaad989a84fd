#pragma once
// Turning an HTTP answer into a typed value or a ServiceError, and the
// per-request measure "rest_request".
//
// The whole-document reading entry of a type is ReadEntry<T>::read; every
// described record and list reads through json::read_document, and types with
// rules of their own specialise ReadEntry.

#include <chrono>
#include <cstdint>
#include <string>
#include <string_view>

#include "json/json.hpp"
#include "net/api/http.hpp"
#include "net/api/service_error.hpp"

namespace tegul::net {

// An answer that must carry nothing: an empty body, blanks or JSON null.
struct Empty {
  friend bool operator==(const Empty&, const Empty&) = default;
};

template <class T>
struct ReadEntry {
  static tl::expected<T, json::Error> read(std::string_view text) { return json::read_document<T>(text); }
};

template <>
struct ReadEntry<json::Value> {
  static tl::expected<json::Value, json::Error> read(std::string_view text) { return json::parse_value(text); }
};

template <>
struct ReadEntry<Empty> {
  static tl::expected<Empty, json::Error> read(std::string_view text);
};

// The wait of a 429 answer from its Retry-After header: 1 to 60 seconds, 2
// when the header is missing or unreadable.
std::uint64_t retry_after_seconds(const HttpAnswer& answer);

// The body as UTF-8 text, invalid sequences replaced by U+FFFD.
std::string body_text(std::string_view body);

// The steps before the reader: 429, a broken body, an unsuccessful status.
// On success gives the text the reader reads ("null" for a blank body).
ApiResult<std::string> api_answer_text(const HttpAnswer& answer);

template <class T>
ApiResult<T> api_decode(const HttpAnswer& answer) {
  auto text = api_answer_text(answer);
  if (!text) return tl::unexpected(std::move(text.error()));
  auto read = ReadEntry<T>::read(*text);
  if (!read) return tl::unexpected(api_invalid_answer(read.error().text()));
  return std::move(*read);
}

inline ApiResult<json::Value> api_decode_value(const HttpAnswer& a) { return api_decode<json::Value>(a); }
inline ApiResult<Empty> api_decode_empty(const HttpAnswer& a) { return api_decode<Empty>(a); }

// Where the measures of this layer go: the performance log, unless a test
// names another sink. Nothing is formatted while neither listens.
using MeasureSink = void (*)(std::string_view name, double ms, std::string_view detail);
void set_measure_sink(MeasureSink sink);
bool measures_enabled();
void record_measure(std::string_view name, double ms, std::string_view detail);

// One "rest_request" event per finished request, when the log is on.
void rest_request_record(std::string_view method, std::string_view path, std::chrono::nanoseconds elapsed, bool ok);

}  // namespace tegul::net
