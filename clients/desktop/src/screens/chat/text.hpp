#pragma once
// Text helpers of the chat screen: cutting typed text to a number of
// characters, and the translation entry its texts pass through.

#include <cstddef>
#include <string>
#include <string_view>

#include "i18n/tr.hpp"

namespace tegul::chat {

using i18n::tr;

// The text with the placeholder "{name}" (given with its braces) filled.
std::string fill_placeholder(std::string text, std::string_view key, std::string_view value);

// The first `limit` characters (Unicode scalar values) of a UTF-8 text; never
// cuts inside a character.
std::string truncate_chars(std::string_view text, std::size_t limit);
// Cuts a text in place to at most `limit` characters.
void cut_chars(std::string& text, std::size_t limit);
std::size_t count_chars(std::string_view text);
// The text without the white space around it.
std::string_view trim(std::string_view text);
// Full Unicode lower case, the same in every language.
std::string to_lower(std::string_view text);

}  // namespace tegul::chat
