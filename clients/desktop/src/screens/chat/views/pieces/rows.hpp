#pragma once
// The clickable rows and small buttons that the menus and sidebars of the
// chat screen are made of: navigation rows, menu entries (with key hints or
// a submenu mark), category choices, icon buttons, the outlined row button,
// the tabs with a counter, and the drop marker of a channel drag.

#include <cstdint>
#include <optional>
#include <string>

#include "screens/chat/ids.hpp"
#include "screens/chat/views/common.hpp"

namespace tegul::chat::views {

// A settings sidebar row, 36 px high; bold while selected.
Element sidebar_nav_button(char32_t glyph, std::string label, ChatMessage message, bool selected, bool danger);
// A message menu entry with its key hint (0 "R", 1 "E", 2 "Ctrl C", 3 and 4
// "Del"; 255 none).
Element message_menu_item(char32_t glyph, std::string label, std::uint8_t hint, ChatMessage message, bool danger);
// A channel or server menu entry, with the submenu mark when asked.
Element menu_item_with_submenu_mark(char32_t glyph, std::string label, ChatMessage message, bool danger, bool submenu);
// An entry of the "Mover para" list: moves the channel menu's channel under
// the category (none: out of every category); the current one is checked.
Element category_choice_item(std::string name, std::optional<Id> category, bool current);
// A 34 px icon button with a tooltip below it.
Element header_icon_button(char32_t glyph, std::string tooltip, ChatMessage message);
// A 26 px quiet icon button.
Element square_icon_button(char32_t glyph, ChatMessage message);
// A small outlined button of a glyph and a label, 34 px high.
Element sidebar_row_button(char32_t glyph, std::string label, ChatMessage message);
// Its glyph alone on the same 34 px square button, the label in a tooltip below.
Element sidebar_glyph_button(char32_t glyph, std::string label, ChatMessage message);
// A sidebar tab filling its share of the width, with a counter when count > 0.
Element tab_with_count(std::uint8_t current, std::string label, std::uint8_t index, std::uint32_t count);
// The pencil or bin beside a custom emoji or sticker: the glyph, red for
// danger, on a quiet button that lights under the pointer.
Element emoji_edit_icon_button(char32_t glyph, ChatMessage message, bool danger);
// A bare glyph button, 14 px.
Element small_glyph_button(char32_t glyph, ChatMessage message);
// The 3 px accent line that shows where a dragged channel lands.
Element drop_marker_line();

}  // namespace tegul::chat::views
