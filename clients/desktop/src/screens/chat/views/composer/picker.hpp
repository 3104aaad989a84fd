#pragma once
// The picker that floats over the lower part of the conversation pane: the
// built-in emojis with their skin tone, search, groups and a grid that only
// builds the rows in view.

#include <optional>

#include "screens/chat/state.hpp"
#include "screens/chat/views/common.hpp"

namespace tegul::chat::views {

// The picker while it is open; `width` sizes its grid (the pane's width less 200).
std::optional<Element> picker_view(const ChatState& state, float width);
// Rows of the emoji grid shown for a size hint: (w − 170) / 38 within 2 to 5.
int picker_emoji_rows(float width);

}  // namespace tegul::chat::views
