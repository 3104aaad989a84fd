#pragma once
// Included only by the .cpp files that describe records: defines the codecs
// (json/define.hpp) and named readers that common.hpp declares, from the
// descriptions.

#include <utility>

#include "json/define.hpp"
#include "json/json.hpp"
#include "net/records/common.hpp"

// Defines parse_{snake} and {snake}_from_value (at namespace tegul::records).
#define TEGUL_RECORD_READERS_DEFINE(T, snake)                                            \
  Read<T> parse_##snake(std::string_view text) { return json::read_text<T>(text); }      \
  Read<T> snake##_from_value(json::Value value) { return json::from_value<T>(std::move(value)); }

namespace tegul::records::detail {

// A kind written as a number: read as a u8, then held to 0 .. count - 1,
// else "invalid value: {n}, expected one of: 0, 1, ...".
bool read_kind(json::Reader& r, std::uint8_t& out, std::uint8_t count);
bool read_kind(json::Value&& v, std::uint8_t& out, std::uint8_t count, json::Error& err);

}  // namespace tegul::records::detail

// Defines the codec of a kind written as a number 0 .. count - 1 (at namespace tegul::json).
#define TEGUL_KIND_CODEC_DEFINE(E, count)                                                \
  bool Codec<E, void>::read(Reader& r, E& out) {                                         \
    std::uint8_t n = 0;                                                                  \
    if (!records::detail::read_kind(r, n, count)) return false;                          \
    out = static_cast<E>(n);                                                             \
    return true;                                                                         \
  }                                                                                      \
  bool Codec<E, void>::read(Value&& v, E& out, Error& err) {                             \
    std::uint8_t n = 0;                                                                  \
    if (!records::detail::read_kind(std::move(v), n, count, err)) return false;          \
    out = static_cast<E>(n);                                                             \
    return true;                                                                         \
  }                                                                                      \
  void Codec<E, void>::write(Writer& w, const E& v) { w.u64(static_cast<std::uint8_t>(v)); }
