#pragma once
// Texts shared by the two reading paths: how a found value is described in
// "invalid type" and "invalid value" messages, and the UTF-8 check.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace tegul::json {
class Value;
}

namespace tegul::json::detail {

// "1.5", "45000.0", "1e300" as positional digits with ".0": the shortest
// decimal that reads back as the same double, always with a decimal point.
std::string float_text(double d);
// The string between double quotes, with \" \\ \t \r \n \0 and other
// non-printable characters as \u{hex}.
std::string quoted_debug(std::string_view s);

std::string found_integer(std::uint64_t n);
std::string found_integer(std::int64_t n);
std::string found_float(double d);
std::string found_string(std::string_view s);
std::string found_value(const Value& v);  // a null is "null"

std::string invalid_type(std::string_view found, std::string_view expected);
std::string invalid_value(std::string_view found, std::string_view expected);
std::string invalid_length(std::size_t length, std::string_view expected);
std::string unknown_variant(std::string_view name, const std::string_view* accepted, std::size_t count);

bool valid_utf8(const char* p, std::size_t n);

}  // namespace tegul::json::detail
