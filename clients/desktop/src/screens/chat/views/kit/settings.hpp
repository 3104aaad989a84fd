#pragma once
// The kit's settings pieces: list rows with a title, a description and a
// control at their end, the kit's switch and radio mark, and a name
// followed by a line of text in one paragraph. Texts come translated.

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "screens/chat/views/common.hpp"

namespace tegul::chat::views {

// A settings row: the glyph in an accent box when given, the title over the
// description (left out when empty), the trailing control at the end. With
// an action the whole row is a button that sends it. A danger row draws its
// title and glyph in red.
Element settings_row(std::optional<char32_t> glyph, std::string title, std::string description, Element trailing,
                     std::optional<ChatMessage> action = std::nullopt, bool danger = false);
// The same for a title the caller keeps, and one it hands over.
inline Element settings_row_str(std::optional<char32_t> glyph, std::string_view title, std::string description,
                                 Element trailing, std::optional<ChatMessage> action = std::nullopt) {
  return settings_row(glyph, std::string(title), std::move(description), std::move(trailing), std::move(action));
}
inline Element settings_row_owned(std::optional<char32_t> glyph, std::string title, std::string description,
                                  Element trailing, std::optional<ChatMessage> action = std::nullopt) {
  return settings_row(glyph, std::move(title), std::move(description), std::move(trailing), std::move(action));
}
// The title over several description lines, the control beside them.
Element settings_row_with_lines(std::string title, const std::vector<std::string>& lines, Element control);

// The kit's 22 px switch: a turn sends the message, or what `make` makes of
// the new state.
Element kit_switch(bool on, ChatMessage message);
Element kit_switch(bool on, std::function<ChatMessage(bool)> make);
// A radio mark that sends the message when pressed.
Element radio_button(bool selected, ChatMessage message);

// The name in bold, a space and the text, in "Instrument Sans" 13.5 px.
Element name_with_text_rich(std::string name, std::string text);

}  // namespace tegul::chat::views
