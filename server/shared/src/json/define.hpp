#pragma once
// Included only by the .cpp files that describe records: defines the codecs
// that declare.hpp declares, from the descriptions.

#include <cstdint>
#include <utility>

#include "json/json.hpp"

// Defines the codec of a described record (at namespace tegul::json).
#define TEGUL_RECORD_CODEC_DEFINE(T)                                                     \
  bool Codec<T, void>::read(Reader& r, T& out) {                                         \
    return detail::read_record(r, detail::record_ops<T>(), &out);                        \
  }                                                                                      \
  bool Codec<T, void>::read(Value&& v, T& out, Error& err) {                             \
    return detail::read_record(std::move(v), detail::record_ops<T>(), &out, err);        \
  }                                                                                      \
  void Codec<T, void>::write(Writer& w, const T& v) {                                    \
    detail::write_record(w, detail::record_ops<T>(), &v);                                \
  }

// Defines the codec of a described text enumeration (at namespace tegul::json).
#define TEGUL_ENUM_CODEC_DEFINE(E)                                                       \
  bool Codec<E, void>::read(Reader& r, E& out) {                                         \
    std::int64_t n = 0;                                                                  \
    if (!detail::read_enum(r, detail::enum_ops<E>(), n)) return false;                   \
    out = static_cast<E>(n);                                                             \
    return true;                                                                         \
  }                                                                                      \
  bool Codec<E, void>::read(Value&& v, E& out, Error& err) {                             \
    std::int64_t n = 0;                                                                  \
    if (!detail::read_enum(std::move(v), detail::enum_ops<E>(), n, err)) return false;   \
    out = static_cast<E>(n);                                                             \
    return true;                                                                         \
  }                                                                                      \
  void Codec<E, void>::write(Writer& w, const E& v) {                                    \
    w.string(detail::enum_name(detail::enum_ops<E>(), static_cast<std::int64_t>(v)));    \
  }
