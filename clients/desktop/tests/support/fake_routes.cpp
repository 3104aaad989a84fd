#include "fake_routes.hpp"

#include <algorithm>
#include <charconv>

namespace tegul::testing {

std::optional<json::Value> body_member(std::string_view body, std::string_view key) {
  auto value = json::parse_value(body);
  if (!value || !value->as_object()) return std::nullopt;
  const json::Value* v = value->as_object()->find(key);
  if (!v) return std::nullopt;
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

std::size_t characters(std::string_view text) {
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
  if (body.empty() || std::from_chars(body.data(), last, n).ptr != last || n > most) return std::nullopt;
  return n;
}

FakeResponse unreadable_order() { return FakeResponse::json(400, R"({"error":"ordem ilegível"})"); }

}  // namespace tegul::testing
