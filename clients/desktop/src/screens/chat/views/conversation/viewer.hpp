#pragma once
// The media viewer: the whole-window panel in which the pictures and videos
// of a conversation (or one profile photo) are looked at one by one, with
// their author and time, the actions on them, the arrows to the neighbouring
// items, a video's controls and the strip of the gallery's thumbnails.

#include <optional>
#include <string>

#include "screens/chat/state.hpp"
#include "screens/chat/views/common.hpp"

namespace tegul::chat::views {

// The viewer while it is open; nothing otherwise.
std::optional<Element> media_viewer_view(const ChatState& state);
// Where the viewer's top bar ends, from the window's top: below it lies the
// picture, with nothing of the viewer's own drawn over its top.
float media_viewer_top_bar_end();

// The arrow at a side of the viewer, sending `press`; without one, an empty
// slot as wide, so the media keeps its place.
Element viewer_nav_button(char32_t glyph, std::optional<ChatMessage> press);
// A button of the viewer's top bar with its tip (already translated) below it.
Element viewer_toolbar_button(char32_t glyph, std::string tooltip, ChatMessage press);

}  // namespace tegul::chat::views
