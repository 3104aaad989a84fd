#pragma once
// JSON pieces the record tests build their cases from, and the outcome of a
// read as one comparable text.

#include <string>

#include "json/json.hpp"
#include "net/records/common.hpp"

namespace records_fixtures {

inline const std::string kId1 = "\"00000000-0000-0000-0000-000000000001\"";
inline const std::string kId2 = "\"00000000-0000-0000-0000-000000000002\"";
inline const std::string kTime = "\"2024-05-01T12:00:00Z\"";
inline const std::string kUser =
    R"({"id":"6f1c0b52-8d0e-4c39-9a57-3b1f4e2a9c10","username":"ana","display_name":"Ana","avatar_url":null,"status":"online"})";

// "ok", or the error's message (text readers add " @" when it has a position).
template <class T>
std::string outcome(const tegul::records::Read<T>& r) {
  if (r) return "ok";
  return r.error().message + (r.error().has_position() ? " @" : "");
}

// The same record read from JSON text and from the parsed value.
template <class T>
tegul::records::Read<T> from_parsed(const std::string& text) {
  auto v = tegul::json::parse_value(text);
  if (!v) return tl::unexpected(v.error());
  return tegul::json::from_value<T>(std::move(*v));
}

struct Case {
  std::string json;
  std::string expected;  // "ok" or the message, " @" when read from text
};

}  // namespace records_fixtures
