#pragma once
// The main layout of the chat screen: the top bar over the left column (the
// sidebar above the server rail), the conversation pane and, where the
// window leaves it room, the side panel.

#include "screens/chat/state.hpp"
#include "screens/chat/views/common.hpp"

namespace tegul::chat::views {

Element main_layout_view(const ChatState& state, float width, float height);
// The bar across the top of the chat screen.
Element top_bar_view(const ChatState& state);

}  // namespace tegul::chat::views
