#pragma once
// The call of the open conversation at the top of its pane while the call
// panel does not stand in its place (a call that still rings or connects):
// the status, the stage and the controls; a compact strip of faces and
// controls in a narrow pane.

#include <optional>

#include "screens/chat/state.hpp"
#include "screens/chat/views/common.hpp"

namespace tegul::chat::views {

// None without a call of the open conversation.
std::optional<Element> voice_bar_view(const ChatState& state, float width);

}  // namespace tegul::chat::views
