#pragma once
// The own user's menu at the top right: banner, avatar and names, the
// status note, the status list, the profile and settings entries and
// signing out.

#include "screens/chat/state.hpp"
#include "screens/chat/views/common.hpp"

namespace tegul::chat::views {

// The menu's card (300 px wide), without its frame.
Element user_menu_view(const ChatState& state);
// The card in the user menu layer's frame, sliding in at the top right.
Element user_menu_layer(const ChatState& state);

}  // namespace tegul::chat::views
