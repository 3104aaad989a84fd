#pragma once
// The attach menu that the composer's "+" opens over the bottom of the feed:
// photos or videos, a file (not offered yet), a screen capture and the GIF
// tab of the picker, with a hint on dragging and pasting files.

#include <optional>
#include <string>

#include "screens/chat/state.hpp"
#include "screens/chat/views/common.hpp"

namespace tegul::chat::views {

// The menu while the attach button's flag is set.
std::optional<Element> attach_menu_view(const ChatState& state);
// An entry: its glyph, label and key hint in one row; disabled without a message.
Element attach_menu_item(char32_t glyph, std::string label, std::string hint, std::optional<ChatMessage> press);

}  // namespace tegul::chat::views
