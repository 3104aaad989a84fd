#pragma once
// Reading outcomes as comparable texts, for one value read from JSON text and
// from the parsed value of the same text.

#include <string>
#include <string_view>

#include "json/json.hpp"

namespace payloads_tests {

// "ok", or the error's display text.
template <class T>
std::string outcome(const tl::expected<T, tegul::json::Error>& r) {
  return r ? "ok" : r.error().text();
}

template <class T>
tl::expected<T, tegul::json::Error> from_text_value(std::string_view text) {
  auto v = tegul::json::parse_value(text);
  if (!v) return tl::unexpected(v.error());
  return tegul::json::from_value<T>(std::move(*v));
}

// The outcome from a parsed value; the text reader must give the same
// message with a position, or read the same way.
template <class T>
std::string both_paths(std::string_view text) {
  const std::string from_value = outcome(from_text_value<T>(text));
  auto t = tegul::json::read_text<T>(text);
  const std::string from_text = t ? "ok" : t.error().message + (t.error().has_position() ? "" : " (no position)");
  if (from_text != from_value) return "text: " + from_text + " | value: " + from_value;
  return from_value;
}

}  // namespace payloads_tests
