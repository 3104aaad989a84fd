#pragma once
// The expanded call: it takes the chat body's place while the user looks at
// the call of the open conversation. A top bar (title, status, controls and
// the view toggles) over the stage, with the people of the call or the
// conversation's chat in a side panel that can be widened or narrowed.

#include <optional>

#include "screens/chat/state.hpp"
#include "screens/chat/views/common.hpp"

namespace tegul::chat::views {

// None unless the open conversation's call is expanded.
std::optional<Element> call_view(const ChatState& state);

// The content under the widen and narrow buttons, at the side panel's width.
Element call_side_panel_frame(const ChatState& state, Element content);

}  // namespace tegul::chat::views
