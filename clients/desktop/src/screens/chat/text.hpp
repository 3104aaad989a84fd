#pragma once
// Text helpers of the chat screen: cutting typed text to a number of
// characters, and the translation entry its texts pass through.

#include <cstddef>
#include <string>
#include <string_view>

namespace tegul::chat {

// The interface-language text of a Portuguese source text. Until the
// translation tables join the client this gives the source text itself.
inline std::string tr(std::string_view text) { return std::string(text); }

// The first `limit` characters (Unicode scalar values) of a UTF-8 text; never
// cuts inside a character.
std::string truncate_chars(std::string_view text, std::size_t limit);
// Cuts a text in place to at most `limit` characters.
void cut_chars(std::string& text, std::size_t limit);
std::size_t count_chars(std::string_view text);
// The text without the white space around it.
std::string_view trim(std::string_view text);
std::string to_lower_ascii(std::string_view text);

}  // namespace tegul::chat
