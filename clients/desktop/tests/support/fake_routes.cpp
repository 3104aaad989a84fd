/*
 * Reads the pieces of a request that the fake's handlers need and shapes their short answers. The
 * readers give back nothing when a value is absent or of another type, so the handler decides what
 * to answer. text_member goes through body_member and parses the body at each call; object_text
 * serves a handler that has parsed it already.
 */
#include "fake_routes.hpp"

#include <algorithm>
#include <charconv>
#include <chrono>

namespace tegul::testing {

std::optional<json::Value> body_member(std::string_view body, std::string_view key) {
  auto value = json::parse_value(body);
  if (!value || !value->as_object()) return std::nullopt;
  const json::Value* v = value->as_object()->find(key);
  if (!v) return std::nullopt;
  // A copy, because the parsed tree ends with this function.
  return *v;
}

std::optional<std::string> text_member(std::string_view body, std::string_view key) {
  auto v = body_member(body, key);
  if (!v || !v->as_string()) return std::nullopt;
  return std::string(*v->as_string());
}

std::optional<std::string> object_text(const json::Value& object, std::string_view key) {
  const json::Value* v = object.as_object() ? object.as_object()->find(key) : nullptr;
  if (!v || !v->as_string()) return std::nullopt;
  return std::string(*v->as_string());
}

json::Time now_utc() {
  const auto since = std::chrono::system_clock::now().time_since_epoch();
  const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(since);
  return {seconds.count(),
          static_cast<std::uint32_t>(std::chrono::duration_cast<std::chrono::nanoseconds>(since - seconds).count())};
}

std::optional<std::string_view> query_value(std::string_view target, std::string_view name) {
  const std::size_t query = target.find('?');
  if (query == std::string_view::npos) return std::nullopt;
  for (std::size_t at = query + 1; at < target.size();) {
    std::size_t end = target.find('&', at);
    if (end == std::string_view::npos) end = target.size();
    const std::string_view pair = target.substr(at, end - at);
    // The "=" must follow the name at once: "limit" skips "limits=5", while "limit=" gives an
    // empty text, not nothing.
    if (pair.size() > name.size() && pair.starts_with(name) && pair[name.size()] == '=') return pair.substr(name.size() + 1);
    at = end + 1;
  }
  return std::nullopt;
}

std::string percent_decoded(std::string_view text) {
  std::string out;
  for (std::size_t i = 0; i < text.size(); ++i) {
    unsigned value = 0;
    // Both digits must be there and both must be read: "%2" at the end and "%4g" stay as they are.
    if (text[i] == '%' && i + 2 < text.size() &&
        std::from_chars(text.data() + i + 1, text.data() + i + 3, value, 16).ptr == text.data() + i + 3) {
      out += static_cast<char>(value);
      i += 2;
    } else {
      out += text[i];
    }
  }
  return out;
}

std::size_t characters(std::string_view text) {
  // Bytes of the form 10xxxxxx continue a character and are not counted: "ação" is 6 bytes and 4
  // characters.
  return static_cast<std::size_t>(std::count_if(text.begin(), text.end(), [](char c) { return (c & 0xC0) != 0x80; }));
}

FakeResponse refusal(std::string text) {
  json::Value body;
  body.make_object().insert("error", std::move(text));
  return FakeResponse::json(400, json::write(body));
}

std::optional<std::uint64_t> ordered_number(std::string_view body, std::uint64_t most) {
  std::uint64_t n = 0;
  const char* last = body.data() + body.size();
  // The number has to use up the whole body, so "12a", " 12" and "-1" are refused.
  if (body.empty() || std::from_chars(body.data(), last, n).ptr != last || n > most) return std::nullopt;
  return n;
}

FakeResponse unreadable_order() { return FakeResponse::json(400, R"({"error":"ordem ilegível"})"); }

}  // namespace tegul::testing
