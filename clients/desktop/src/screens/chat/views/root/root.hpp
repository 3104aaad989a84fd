#pragma once
// The chat screen's root view: the background picture, the click catcher,
// the main layout, the server menu and the layers of the chat screen, the
// drop hint and the notices, bottom to top, for the area the shell gives it.

#include "screens/chat/state.hpp"
#include "screens/chat/views/common.hpp"

namespace tegul::chat::views {

// Also puts the background picture flag, the glass amount and the chat
// overlay switch into the process-wide display values the styles read.
Element chat_view(const ChatState& state, float width, float height);

}  // namespace tegul::chat::views
