#pragma once
// The marks beside a message of the user's own: the delivery check (double
// once everyone in a private conversation has read it) with the seen-by
// button or the seen count, and the state of a message still waiting to go.

#include "screens/chat/feed/outbox.hpp"
#include "screens/chat/views/common.hpp"
#include "screens/chat/views/feed/row_model.hpp"

namespace tegul::chat::views {

// The delivery mark of the row's message, for one on an accent bubble when `on_bubble`.
Element message_footer_view(const FeedRowModel& row, bool on_bubble);
// A waiting message: its text and "enviando…", the queued line while the
// connection is down, or the failure with its retry and discard buttons.
Element message_send_state_view(const OutboxEntry& entry, float text_size, bool connection_down);

}  // namespace tegul::chat::views
