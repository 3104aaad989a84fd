#pragma once
// The bar across the top of the chat screen: the home button with the logo
// and the wordmark, the search box that opens the quick switcher, the bell
// with its counter and the own avatar. Its empty parts move the window, and
// a double click on them maximises or restores it.

#include "screens/chat/state.hpp"
#include "screens/chat/views/common.hpp"

namespace tegul::chat::views {

Element switcher_box_view(const ChatState& state);

}  // namespace tegul::chat::views
