#pragma once
// The panel of the open conversation's pinned messages, near the top right.

#include <optional>

#include "screens/chat/state.hpp"
#include "screens/chat/views/common.hpp"

namespace tegul::chat::views {

// The panel while it is open; nothing otherwise.
std::optional<Element> pinned_panel_view(const ChatState& state);

}  // namespace tegul::chat::views
