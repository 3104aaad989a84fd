#pragma once
// The call panel that stands in place of a conversation while the user is
// in its call (the header with the status and the icon buttons, the banner
// of the own share, the stage and the controls), the card of a message that
// arrives while the panel hides the conversation, the call layout menu, and
// the pane that shares the chat area between a conversation and its call by
// the chosen layout.

#include "screens/chat/state.hpp"
#include "screens/chat/views/common.hpp"

namespace tegul::chat::views {

// An empty element when there is no call.
Element call_banner_view(const ChatState& state);
Element call_chat_toast_view(const CallStagePreview& toast);

// The header's status line: the server and the room's count, the people
// count, or the call's status; with the time connected in front.
std::string call_panel_status(const ChatState& state, const CallUi& call);

// The layout button and, while open, its card of the four layouts.
Element call_layout_menu_view(const ChatState& state);

// The chat area's main pane: the conversation, or the call panel or a call
// strip above the conversation while its call runs there.
Element call_layout_pane_view(const ChatState& state, float width, float height);

}  // namespace tegul::chat::views
