#pragma once
// What the fake's routes share: the members of a request's JSON body, a
// list of records as a JSON array, and a refusal with its text.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "fake_service.hpp"
#include "json/json.hpp"
#include "json/time.hpp"
#include "json/value.hpp"

namespace tegul::testing {

// A member of the JSON object a body holds, if the body reads as one.
std::optional<json::Value> body_member(std::string_view body, std::string_view key);
// A text member of that object.
std::optional<std::string> text_member(std::string_view body, std::string_view key);
// A text member of an object already read.
std::optional<std::string> object_text(const json::Value& object, std::string_view key);

// The records as a JSON array.
template <class Items>
std::string list_of(const Items& items) {
  std::string out = "[";
  for (const auto& item : items) out += (out.size() > 1 ? "," : "") + json::write(item);
  return out + "]";
}

// The time now, as the service stamps what it keeps.
json::Time now_utc();

// The raw value of `name=` in a request target's query ("limit=50").
std::optional<std::string_view> query_value(std::string_view target, std::string_view name);
// The text with each "%XX" read as its byte (a "%" without two hex digits
// after it stays as it is).
std::string percent_decoded(std::string_view text);

// How many characters a UTF-8 text holds.
std::size_t characters(std::string_view text);

// A 400 answer whose "error" is the text.
FakeResponse refusal(std::string text);

// The number an order's body holds, when it is one, whole, and at most `most`.
std::optional<std::uint64_t> ordered_number(std::string_view body, std::uint64_t most = UINT64_MAX);
// The answer to an order whose body does not read.
FakeResponse unreadable_order();

}  // namespace tegul::testing
