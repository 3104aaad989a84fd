#pragma once
// Small text helpers of the start-up pieces: Unicode white space and UTF-8.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>

namespace tegul::config {

// Whether the bytes are well-formed UTF-8.
bool is_utf8(std::string_view text);

// The text without Unicode white space (the White_Space property) at either
// end. Bytes that are not UTF-8 count as non-space.
std::string_view trim_space(std::string_view text);

// Whether the text holds a Unicode white-space character anywhere.
bool has_space(std::string_view text);

// Decodes the scalar at text[i] and moves i past it; false (i unchanged) when
// the bytes there are not UTF-8.
bool next_scalar(std::string_view text, std::size_t& i, char32_t& out);

// Whether the scalar has the White_Space property.
bool is_space_scalar(char32_t c);

// An unsigned 32-bit decimal number: one optional "+", then one or more
// digits and nothing else.
std::optional<std::uint32_t> parse_u32(std::string_view text);

bool starts_with_ascii_nocase(std::string_view text, std::string_view prefix);

}  // namespace tegul::config
