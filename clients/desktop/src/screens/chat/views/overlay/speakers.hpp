#pragma once
// The in-game overlay window's content: the call's people in a compact
// list over a game, speakers first, with their initials, names and mute
// marks as the overlay preferences ask.

#include "screens/chat/state.hpp"
#include "screens/chat/views/common.hpp"

namespace tegul::chat::views {

// An empty element when no call is shown.
Element overlay_speakers_view(const ChatState& state);

}  // namespace tegul::chat::views
