#pragma once
// Typed reading and writing: Codec<T> reads a T from the pull reader (JSON
// text) or from a parsed value, and writes it. Both reading paths accept the
// same JSON and give the same messages; text errors also carry a position.
//
// Codecs exist for bool, the integer widths, double, std::string, Uuid, Time,
// Value (any JSON value, kept as it is), std::optional<X> (null is none),
// std::vector<X> (a JSON array) and std::pair<std::string, std::string> (an
// array of exactly two strings); maps of text to X (a JSON object) in maps.hpp.
// Records and enumerations get theirs from their description (record.hpp).
// A field type with rules of its own specialises Codec with the three
// members below.

#include <cstdint>
#include <limits>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

#include "json/error.hpp"
#include "json/reader.hpp"
#include "json/time.hpp"
#include "json/uuid.hpp"
#include "json/value.hpp"
#include "json/writer.hpp"

namespace tegul::json {

template <class T>
struct tag {};

template <class T, class Enable = void>
struct Codec;  // static bool read(Reader&, T&);
               // static bool read(Value&&, T&, Error&);
               // static void write(Writer&, const T&);

namespace detail {
// Value-path primitives; errors carry no position.
bool fail(Error& err, std::string message);
bool fail_invalid_type(Error& err, const Value& found, std::string_view expected);
bool fail_invalid_length(Error& err, std::size_t length, std::string_view expected);
bool value_unsigned(const Value& v, std::uint64_t& out, std::uint64_t max, std::string_view expected, Error& err);
bool value_signed(const Value& v, std::int64_t& out, std::int64_t min, std::int64_t max, std::string_view expected, Error& err);
bool value_double(const Value& v, double& out, Error& err);
bool value_bool(const Value& v, bool& out, Error& err);
bool value_string(Value&& v, std::string& out, std::string_view expected, Error& err);
bool text_uuid(Reader& r, Uuid& out);
bool value_uuid(const Value& v, Uuid& out, Error& err);
bool text_time(Reader& r, Time& out);
bool value_time(const Value& v, Time& out, Error& err);
// Room reserved for a list read from a value: at most 1 MiB of elements.
inline std::size_t list_reserve(std::size_t length, std::size_t element_size) {
  const std::size_t cap = (std::size_t{1} << 20) / (element_size ? element_size : 1);
  return length < cap ? length : cap;
}
template <class T> constexpr std::string_view integer_name() {
  if constexpr (std::is_same_v<T, std::uint8_t>) return "u8";
  else if constexpr (std::is_same_v<T, std::uint16_t>) return "u16";
  else if constexpr (std::is_same_v<T, std::uint32_t>) return "u32";
  else if constexpr (std::is_same_v<T, std::uint64_t>) return "u64";
  else if constexpr (std::is_same_v<T, std::int8_t>) return "i8";
  else if constexpr (std::is_same_v<T, std::int16_t>) return "i16";
  else if constexpr (std::is_same_v<T, std::int32_t>) return "i32";
  else return "i64";
}
template <class T> struct is_optional : std::false_type {};
template <class T> struct is_optional<std::optional<T>> : std::true_type {};
}  // namespace detail

template <class T>
struct Codec<T, std::enable_if_t<std::is_integral_v<T> && !std::is_same_v<T, bool>>> {
  static constexpr std::string_view name = detail::integer_name<T>();
  static bool read(Reader& r, T& out) {
    if constexpr (std::is_unsigned_v<T>) {
      std::uint64_t n = 0;
      if (!r.read_unsigned(n, std::numeric_limits<T>::max(), name)) return false;
      out = static_cast<T>(n);
    } else {
      std::int64_t n = 0;
      if (!r.read_signed(n, std::numeric_limits<T>::min(), std::numeric_limits<T>::max(), name)) return false;
      out = static_cast<T>(n);
    }
    return true;
  }
  static bool read(Value&& v, T& out, Error& err) {
    if constexpr (std::is_unsigned_v<T>) {
      std::uint64_t n = 0;
      if (!detail::value_unsigned(v, n, std::numeric_limits<T>::max(), name, err)) return false;
      out = static_cast<T>(n);
    } else {
      std::int64_t n = 0;
      if (!detail::value_signed(v, n, std::numeric_limits<T>::min(), std::numeric_limits<T>::max(), name, err)) return false;
      out = static_cast<T>(n);
    }
    return true;
  }
  static void write(Writer& w, T v) {
    if constexpr (std::is_unsigned_v<T>) w.u64(v); else w.i64(v);
  }
};

template <>
struct Codec<bool> {
  static bool read(Reader& r, bool& out) { return r.read_bool(out); }
  static bool read(Value&& v, bool& out, Error& err) { return detail::value_bool(v, out, err); }
  static void write(Writer& w, bool v) { w.boolean(v); }
};

template <>
struct Codec<double> {
  static bool read(Reader& r, double& out) { return r.read_double(out); }
  static bool read(Value&& v, double& out, Error& err) { return detail::value_double(v, out, err); }
  static void write(Writer& w, double v) { w.f64(v); }
};

template <>
struct Codec<std::string> {
  static bool read(Reader& r, std::string& out) { return r.read_string(out); }
  static bool read(Value&& v, std::string& out, Error& err) { return detail::value_string(std::move(v), out, "a string", err); }
  static void write(Writer& w, const std::string& v) { w.string(v); }
};

template <>
struct Codec<Uuid> {
  static bool read(Reader& r, Uuid& out) { return detail::text_uuid(r, out); }
  static bool read(Value&& v, Uuid& out, Error& err) { return detail::value_uuid(v, out, err); }
  static void write(Writer& w, const Uuid& v);
};

template <>
struct Codec<Time> {
  static bool read(Reader& r, Time& out) { return detail::text_time(r, out); }
  static bool read(Value&& v, Time& out, Error& err) { return detail::value_time(v, out, err); }
  static void write(Writer& w, const Time& v);
};

// Any JSON value, held unchanged (it draws from the nesting budget).
template <>
struct Codec<Value> {
  static bool read(Reader& r, Value& out) { return r.read_value(out); }
  static bool read(Value&& v, Value& out, Error&) { out = std::move(v); return true; }
  static void write(Writer& w, const Value& v) { w.value(v); }
};

template <class X>
struct Codec<std::optional<X>> {
  static bool read(Reader& r, std::optional<X>& out) {
    bool was_null = false;
    if (!r.read_null(was_null)) return false;
    if (was_null) { out.reset(); return true; }
    return Codec<X>::read(r, out.emplace());
  }
  static bool read(Value&& v, std::optional<X>& out, Error& err) {
    if (v.is_null()) { out.reset(); return true; }
    return Codec<X>::read(std::move(v), out.emplace(), err);
  }
  static void write(Writer& w, const std::optional<X>& v) {
    if (v) Codec<X>::write(w, *v); else w.null();
  }
};

template <class X, class A>
struct Codec<std::vector<X, A>> {
  static bool read(Reader& r, std::vector<X, A>& out) {
    out.clear();
    if (!r.begin_array("a sequence")) return false;
    for (;;) {
      bool more = false;
      if (!r.next_element(more)) return false;
      if (!more) break;
      X& x = out.emplace_back();
      if (!Codec<X>::read(r, x)) return false;
    }
    r.close_array();
    return true;
  }
  static bool read(Value&& v, std::vector<X, A>& out, Error& err) {
    Array* a = v.as_array();
    if (!a) return detail::fail_invalid_type(err, v, "a sequence");
    out.clear();
    out.reserve(detail::list_reserve(a->size(), sizeof(X)));
    for (Value& e : *a) {
      X& x = out.emplace_back();
      if (!Codec<X>::read(std::move(e), x, err)) return false;
    }
    return true;
  }
  static void write(Writer& w, const std::vector<X, A>& v) {
    w.begin_array();
    for (const X& x : v) Codec<X>::write(w, x);
    w.end_array();
  }
};

// A pair of texts: an array of exactly two strings.
template <>
struct Codec<std::pair<std::string, std::string>> {
  static bool read(Reader& r, std::pair<std::string, std::string>& out);
  static bool read(Value&& v, std::pair<std::string, std::string>& out, Error& err);
  static void write(Writer& w, const std::pair<std::string, std::string>& v);
};

}  // namespace tegul::json
