#pragma once
// Unicode text helpers over UTF-8, backed by ICU. Invalid UTF-8 is read as
// U+FFFD, one replacement per broken sequence.

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace tegul::models {

// Decodes the scalar at `pos` and moves `pos` past it; `pos` must be below text.size().
char32_t next_scalar(std::string_view text, std::size_t& pos);

// Appends the scalar's UTF-8 form.
void append_scalar(std::string& out, char32_t c);

// The Unicode White_Space property.
bool is_white_space(char32_t c);
// U+0000..U+001F and U+007F..U+009F.
bool is_control(char32_t c);
// The embeddings, overrides and isolates that turn text around (U+202A..U+202E,
// U+2066..U+2069), which can make one name read as another.
bool is_direction_control(char32_t c);
// The Alphabetic property, or a number of any kind (decimal digits, letter
// numbers such as Roman numerals, other numbers such as superscripts).
bool is_alphanumeric(char32_t c);

std::string_view trim_white_space(std::string_view text);
bool is_blank(std::string_view text);
// Length in Unicode scalar values.
std::size_t scalar_count(std::string_view text);
// The first `limit` scalar values of the text (all of it when shorter).
std::string truncate_scalars(std::string_view text, std::size_t limit);
// The extended grapheme clusters (user-perceived characters) of the text, in
// order, as views of it.
std::vector<std::string_view> grapheme_clusters(std::string_view text);
// The start of the user-perceived character that holds the byte at `pos`
// (`pos` itself where one begins, and the end of the text past it): a text
// cut there never ends in part of one, such as half a flag, a family emoji
// without its last person or a letter without its accent.
std::size_t grapheme_floor(std::string_view text, std::size_t pos);
// Full Unicode lower-casing, independent of any locale.
std::string to_lower(std::string_view text);
// Full Unicode upper-casing, independent of any locale ("ß" becomes "SS").
std::string to_upper(std::string_view text);
// ASCII letters lower-cased, every other byte unchanged.
std::string ascii_lower(std::string_view text);
bool equals_ignoring_ascii_case(std::string_view a, std::string_view b);
// 0..15 for an ASCII hexadecimal digit of either case, else -1.
int hex_digit_value(char c);

}  // namespace tegul::models
