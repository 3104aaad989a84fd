#pragma once
// The composer at the bottom of the conversation pane: the edit or reply
// bar, and the row of the attach button, the input, the GIF and emoji
// buttons, the plug-ins' buttons and the send (or save) button. Enter sends
// (or saves); no key inserts a line break.

#include "screens/chat/state.hpp"
#include "screens/chat/views/common.hpp"

namespace tegul::chat::views {

Element composer_view(const ChatState& state);

}  // namespace tegul::chat::views
