#pragma once
// The picker that floats over the lower part of the conversation pane: its
// card with the tab bar and close button, and the body of the tab shown
// (the built-in emojis with their skin tone, search, groups and preview;
// the custom emojis of the user's servers; their stickers; the GIFs).
// Every grid builds only the rows in view.

#include <optional>
#include <string>

#include "screens/chat/state.hpp"
#include "screens/chat/views/common.hpp"

namespace tegul::chat::views {

// The picker while it is open; `width` sizes its grids (the pane's width less 200).
std::optional<Element> picker_view(const ChatState& state, float width);

// What each tab makes of the size hint: the emoji grid's rows, (w − 170) / 38
// within 2 to 5; the server emoji grid's, (w − 140) / 38 within 2 to 5; the
// sticker area's height, 84 per row that (w − 120) / 84 allows, 1 to 3 rows;
// the GIF area's height, w − 150 within 110 to 320.
int picker_emoji_rows(float width);
int picker_server_rows(float width);
float picker_sticker_height(float width);
float picker_gif_height(float width);

// The search input of the tabs, holding the picker's search text, with a
// placeholder: each edit sends the new text, Enter picks the highlighted item.
Element picker_search_box(const ChatState& state, std::string placeholder);
// What the server emoji and sticker tabs show, at a height, when their lists
// could not be loaded: the reason and "Tentar de novo".
Element picker_load_error(float height, const std::optional<std::string>& reason);

}  // namespace tegul::chat::views
