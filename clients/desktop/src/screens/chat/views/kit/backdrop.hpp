#pragma once
// Wrappers around what a view has built: the dimmed backdrop that turns a
// dialog card into a full-window overlay, and the mark of the feed row a
// jump is bringing into view.

#include "screens/chat/state.hpp"
#include "screens/chat/views/common.hpp"

namespace tegul::chat::views {

// The dialog centred over the whole window on the dimmed backdrop. A left
// press beside the dialog sends `close`; presses on the dialog (its padding
// too) never reach the backdrop. The keyboard stays inside the dialog: its
// first field takes the focus, and Tab steps between its fields only.
Element dialog_backdrop(Element dialog, ChatMessage close);

// The row of the message a jump is going to ("jump-target", so the feed can
// bring it into view), tinted once the jump has reached it; any other row
// unchanged.
Element jump_target_wrap(const ChatState& state, MessageId message, Element row);
// The same from what the row was built from: whether a jump is bringing it
// into view, and whether the jump has reached it.
Element jump_target_wrap(bool target, bool reached, Element row);

}  // namespace tegul::chat::views
