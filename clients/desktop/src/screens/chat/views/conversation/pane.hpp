#pragma once
// The conversation pane: the header, the connection banner, the feed
// (or what stands in its place), the typing line and the composer.

#include "screens/chat/state.hpp"
#include "screens/chat/views/common.hpp"

namespace tegul::chat::views {

// `full` when the pane stands on its own, with its header strip.
Element conversation_view(const ChatState& state, float width, bool full);

}  // namespace tegul::chat::views
