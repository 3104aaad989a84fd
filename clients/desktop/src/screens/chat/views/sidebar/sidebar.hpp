#pragma once
// The left sidebar: the home side (conversations and friends) or the
// selected server's side (its header and channel list).

#include "screens/chat/state.hpp"
#include "screens/chat/views/common.hpp"

namespace tegul::chat::views {

// `width` is the sidebar's width, chosen by the layout around it.
Element sidebar_view(const ChatState& state, float width);

}  // namespace tegul::chat::views
