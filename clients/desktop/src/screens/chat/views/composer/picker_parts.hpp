#pragma once
// What the picker's tabs build their bodies from: the picker's messages, a
// cell in the selectable look, and the virtual grid that builds only the
// rows in view and stands in for the others with two spacers.

#include <cstddef>
#include <cstdint>
#include <functional>

#include "screens/chat/views/common.hpp"
#include "tk/element_key.hpp"

namespace tegul::chat::views {

inline constexpr float picker_row_pitch = 38;  // the grids scroll in steps of one emoji row
inline constexpr float picker_sticker_pitch = 84;
// The tabs' search field: 13 px text on its line of 1.3, 6 px above and below.
inline constexpr float picker_search_size = 13;
inline constexpr float picker_search_height = picker_search_size * 1.3f + 2 * 6;
inline constexpr float picker_body_spacing = 6;
inline constexpr float picker_preview_height = 24;

ChatMessage to_picker(PickerMessage message);
ChatMessage to_picker(PickerMessage::Kind kind);

// A grid cell: a button of the size in the selectable look, pressed for
// `press`, around content as large as the button.
Element picker_cell(Element content, float width, float height, bool selected, ChatMessage press);

// The vertical scrollable "palette-grid" of `height` over the items in rows
// of `columns` cells, `pitch` apart: only `built_rows` rows from `first_row`
// on are built, between spacers as high as the rows left out; scrolling
// reports the offset. `list` names the list shown, so a new list starts at
// the top. `cell` builds the item of an index.
Element picker_grid(std::size_t items, std::size_t columns, std::size_t first_row, std::size_t built_rows, float pitch,
                    float height, tk::ElementKey list, const std::function<Element(std::size_t)>& cell);

// The key of the list a tab shows: its tab, group and search text.
tk::ElementKey picker_list_key(const ChatState& state);

// The bodies of the server emoji tab and the sticker tab, and how tall each
// is for a size hint.
Element server_emoji_tab(const ChatState& state, float width);
Element sticker_tab(const ChatState& state, float width);
float server_emoji_tab_height(float width);
float sticker_tab_height(float width);

}  // namespace tegul::chat::views
