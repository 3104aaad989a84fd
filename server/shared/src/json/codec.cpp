/*
 * Turns parsed values and reader text into typed fields, with one function for each path where the
 * two differ. The value functions test which kind the Value holds, check the range and then store
 * the result or fill the caller's Error; the text functions report through the Reader instead.
 * Each returns false on failure, and callers pass that straight up, so the first error ends the
 * read. The Codec members at the end build on these helpers and on the Writer.
 */
#include "json/codec.hpp"

#include "json/describe.hpp"

namespace tegul::json {

namespace detail {

// Always returns false, so a caller can set the error and leave in one return statement.
bool fail(Error& err, std::string message) {
  err = Error{std::move(message)};
  return false;
}

bool fail_invalid_type(Error& err, const Value& found, std::string_view expected) {
  return fail(err, invalid_type(found_value(found), expected));
}

bool fail_invalid_length(Error& err, std::size_t length, std::string_view expected) {
  return fail(err, invalid_length(length, expected));
}

// The kind decides the message. With a max of 255, 256 is an invalid value, -1 is also an invalid
// value through the signed branch, and a string is an invalid type. out is written only on
// success.
bool value_unsigned(const Value& v, std::uint64_t& out, std::uint64_t max, std::string_view expected, Error& err) {
  if (const auto* u = v.as_u64()) {
    if (*u <= max) {
      out = *u;
      return true;
    }
    return fail(err, invalid_value(found_integer(*u), expected));
  }
  if (const auto* i = v.as_i64()) return fail(err, invalid_value(found_integer(*i), expected));
  return fail_invalid_type(err, v, expected);
}

bool value_signed(const Value& v, std::int64_t& out, std::int64_t min, std::int64_t max, std::string_view expected,
                  Error& err) {
  if (const auto* u = v.as_u64()) {
    // Compared as unsigned, so a number above the signed 64-bit range is refused here instead of
    // turning negative in the cast below. This relies on max not being negative.
    if (*u <= static_cast<std::uint64_t>(max)) {
      out = static_cast<std::int64_t>(*u);
      return true;
    }
    return fail(err, invalid_value(found_integer(*u), expected));
  }
  if (const auto* i = v.as_i64()) {
    if (*i >= min && *i <= max) {
      out = *i;
      return true;
    }
    return fail(err, invalid_value(found_integer(*i), expected));
  }
  return fail_invalid_type(err, v, expected);
}

// Integers are accepted too, so 3 reads as 3.0. Those beyond 2^53 may be rounded to the nearest
// double.
bool value_double(const Value& v, double& out, Error& err) {
  if (const auto* u = v.as_u64()) out = static_cast<double>(*u);
  else if (const auto* i = v.as_i64()) out = static_cast<double>(*i);
  else if (const auto* d = v.as_f64()) out = *d;
  else return fail_invalid_type(err, v, "f64");
  return true;
}

bool value_bool(const Value& v, bool& out, Error& err) {
  if (const auto* b = v.as_bool()) {
    out = *b;
    return true;
  }
  return fail_invalid_type(err, v, "a boolean");
}

// Takes the text out of v without copying it. When v is not a string it is left as it was, so the
// error can still describe it.
bool value_string(Value&& v, std::string& out, std::string_view expected, Error& err) {
  if (auto* s = v.as_string()) {
    out = std::move(*s);
    return true;
  }
  return fail_invalid_type(err, v, expected);
}

constexpr std::string_view uuid_expected = "a formatted UUID string";
constexpr std::string_view time_expected = "an RFC 3339 formatted date and time string";

bool text_uuid(Reader& r, Uuid& out) {
  // The hyphenated form the service writes holds only digits and hyphens,
  // so when it decodes it was the whole string.
  std::string_view plain = r.peek_string_of(36);
  // The 36 characters are only peeked at and are consumed once they have proved to be a UUID. If
  // not, the reader has not moved and the general path below starts from the same string.
  if (!plain.empty() && Uuid::read(plain, out)) {
    r.take_string_of(36);
    return true;
  }
  std::string_view s;
  if (!r.read_string_view(s, uuid_expected)) return false;
  // read gives just a yes or no, so the text is parsed a second time for its message, and only
  // after a failure. The other UUID and time functions do the same.
  return Uuid::read(s, out) || r.fail(Uuid::parse(s).error());
}

bool value_uuid(const Value& v, Uuid& out, Error& err) {
  const std::string* s = v.as_string();
  if (!s) return fail_invalid_type(err, v, uuid_expected);
  return Uuid::read(*s, out) || fail(err, Uuid::parse(*s).error());
}

bool text_time(Reader& r, Time& out) {
  std::string_view s;
  if (!r.read_string_view(s, time_expected)) return false;
  return Time::read(s, out) || r.fail(Time::parse(s).error());
}

bool value_time(const Value& v, Time& out, Error& err) {
  const std::string* s = v.as_string();
  if (!s) return fail_invalid_type(err, v, time_expected);
  return Time::read(*s, out) || fail(err, Time::parse(*s).error());
}

}  // namespace detail

// 36 is the length of the hyphenated form, so the text is built with one reservation.
void Codec<Uuid>::write(Writer& w, const Uuid& v) {
  std::string s;
  s.reserve(36);
  v.append_to(s);
  w.string(s);
}

void Codec<Time>::write(Writer& w, const Time& v) { w.string(v.to_string()); }

namespace {
constexpr std::string_view pair_expected = "a tuple of size 2";
}

bool Codec<std::pair<std::string, std::string>>::read(Reader& r, std::pair<std::string, std::string>& out) {
  if (!r.begin_array(pair_expected)) return false;
  std::string* parts[2] = {&out.first, &out.second};
  for (std::size_t i = 0; i < 2; ++i) {
    bool more = false;
    if (!r.next_element(more)) return false;
    // i is the number of elements already read, so ["a"] reports a length of 1. A third element is
    // left to end_fixed_array.
    if (!more) return r.fail_invalid_length(i, pair_expected);
    if (!r.read_string(*parts[i])) return false;
  }
  return r.end_fixed_array();
}

bool Codec<std::pair<std::string, std::string>>::read(Value&& v, std::pair<std::string, std::string>& out,
                                                        Error& err) {
  Array* a = v.as_array();
  if (!a) return detail::fail_invalid_type(err, v, pair_expected);
  std::string* parts[2] = {&out.first, &out.second};
  for (std::size_t i = 0; i < 2; ++i) {
    // The length is tested element by element, not up front, to report the same first error as the
    // text path: [1] fails on the type of its element, not on having one. On failure, out may
    // already hold the first string.
    if (i >= a->size()) return detail::fail_invalid_length(err, i, pair_expected);
    if (!detail::value_string(std::move((*a)[i]), *parts[i], "a string", err)) return false;
  }
  // Reached only when the first two are strings, so [1, 2, 3] reports the type error first.
  if (a->size() > 2) return detail::fail_invalid_length(err, a->size(), "fewer elements in array");
  return true;
}

void Codec<std::pair<std::string, std::string>>::write(Writer& w, const std::pair<std::string, std::string>& v) {
  w.begin_array();
  w.string(v.first);
  w.string(v.second);
  w.end_array();
}

}  // namespace tegul::json
