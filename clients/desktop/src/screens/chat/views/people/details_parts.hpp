#pragma once
// The small pieces of the details panel and its tabs: their texts and
// headings, the action tiles, the red outlined buttons of the footer and the
// rows of the conversation menu. Callers pass translated texts.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "screens/chat/views/common.hpp"

namespace tegul::chat::views::people {

// 13 px, line height 1.4, muted.
Element details_muted_text(std::string text);
// 12.5 px bold, muted.
Element details_small_heading(std::string text);
// A section's title (12 px bold, muted) with "Ver tudo" at its end when a
// message is given, padded 14/18/6/18.
Element details_section_header(std::string title, std::optional<ChatMessage> see_all);
// About how wide a label of one line is at `size`.
float estimated_label_width(std::string_view text, float size);
// The size the labels of a row of buttons take, each on one line within
// `width`: the nominal size, smaller for a long word (a translation longer
// than the Portuguese), never below 8 px. One size for the row, so its
// labels match.
float fitted_size(const std::vector<std::string>& texts, float nominal, float width);
// A bold label of such a row at its size, on one line: smaller still where
// it is drawn wider than the estimate, down to 8 px, and ending in "…" only
// where even that does not fit.
tk::Text details_row_label(std::string text, float size);
// A 54 px high tile of a glyph over its label, taking its share of the row.
// `grown`: how much larger than at 100 % the window draws text (the tile grows as much taller).
Element details_action_tile(char32_t glyph, std::string text, ChatMessage press, float label_size, std::string id = {},
                            float grown = 1);
// The room a tile's label has in a tile `width` wide.
float tile_label_room(float width);
// A red outlined button 34 px high, taking its share of the row.
Element details_danger_button(char32_t glyph, std::string text, ChatMessage press, float label_size);
// The room a button's label has in a button `width` wide.
float danger_label_room(float width);
// A row of the conversation menu, soft red when `danger`.
Element details_menu_item(char32_t glyph, std::string text, ChatMessage press, bool danger);

}  // namespace tegul::chat::views::people
