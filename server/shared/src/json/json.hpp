#pragma once
// Entries of the JSON layer. Later code names its own entries on top of these
// (for example json_read_settings calls read_document<Settings>).
//
//   read_document<T>(text)        whole document, the reading entry of answers and
//                                 local files: one value of T, then only blanks
//   read_document_bytes<T>(bytes) the same over raw bytes: every string must be UTF-8
//   read_text<T>(text)            a record's own text reader (parse_message and kin)
//   from_value<T>(value)          a record read from a parsed value (errors without position)
//   write<T>(v), write_pretty<T>(v)   compact text, or the pretty layout of local files
//   to_value<T>(v)                the record as an object value (keys in byte order)
//
// See record.hpp for describing a record or an enumeration, and maps.hpp for
// fields that are maps of text to values.

#include <string>
#include <string_view>
#include <utility>

#include <tl/expected.hpp>

#include "json/codec.hpp"
#include "json/record.hpp"

namespace tegul::json {

namespace detail {
inline ReadOptions document_options(bool bytes) {
  ReadOptions o;
  // Whole-document entries name a null "unit value" in type errors and count
  // arrays and objects skipped under unknown keys towards the nesting budget.
  o.null_as_unit_value = true;
  o.skipped_values_count_depth = true;
  o.check_utf8 = bytes;
  return o;
}

template <class T>
tl::expected<T, Error> read_whole(std::string_view text, ReadOptions options) {
  Reader r(text, options);
  T out{};
  if (!Codec<T>::read(r, out) || !r.finish()) return tl::unexpected(r.take_error());
  return out;
}
}  // namespace detail

template <class T>
tl::expected<T, Error> read_document(std::string_view text) {
  return detail::read_whole<T>(text, detail::document_options(false));
}

template <class T>
tl::expected<T, Error> read_document_bytes(std::string_view bytes) {
  return detail::read_whole<T>(bytes, detail::document_options(true));
}

// The record text readers name a null "null" and check values under unknown
// keys for well-formedness only, without drawing from the nesting budget.
template <class T>
tl::expected<T, Error> read_text(std::string_view text) {
  return detail::read_whole<T>(text, ReadOptions{});
}

template <class T>
tl::expected<T, Error> from_value(Value value) {
  T out{};
  Error err;
  if (!Codec<T>::read(std::move(value), out, err)) return tl::unexpected(std::move(err));
  return out;
}

template <class T>
void write_to(std::string& out, const T& v, bool pretty = false) {
  Writer w(out, pretty);
  Codec<T>::write(w, v);
}

template <class T>
std::string write(const T& v) {
  std::string out;
  write_to(out, v);
  return out;
}

template <class T>
std::string write_pretty(const T& v) {
  std::string out;
  write_to(out, v, true);
  return out;
}

template <class T>
Value to_value(const T& v) {
  // Our own text always parses; the round trip keeps the writer the only
  // place that knows each type's JSON form.
  auto parsed = parse_value(write(v));
  return parsed ? std::move(*parsed) : Value{};
}

}  // namespace tegul::json
