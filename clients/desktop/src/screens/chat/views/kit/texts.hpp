#pragma once
// Texts laid out on their own: the empty states and status lines of panes
// and pickers, the empty conversation list, the title card of a server
// settings page and a one-line hint with a glyph. Nothing here is
// clickable; texts come translated unless a comment says otherwise.

#include <string>
#include <string_view>

#include "screens/chat/views/common.hpp"

namespace tegul::chat::views {

// The text centred in the whole pane, 14 px, muted.
Element empty_state_text(std::string text);
// The text centred both ways in all the room it is given, 15 px, muted.
Element centered_status_text(std::string text);
// The empty conversation list: a glyph over "Suas conversas aparecem aqui."
// (translated here), well down the list.
Element empty_conversations_hint();
// A picker's message (no results, loading) centred in a box of the height.
Element picker_message(std::string_view text, float height);
// A server settings page's title over its line of text, on a well.
Element server_settings_card_title(std::string title, std::string_view line);
// A glyph and a text in one muted line.
Element hint_row(char32_t glyph, std::string text);

}  // namespace tegul::chat::views
