#pragma once
// What a message offers under the pointer: the hover bar at the top right
// of its row (two quick reactions, any reaction, reply, edit, more) and the
// message menu that hangs from the bar while it is open.

#include "screens/chat/views/common.hpp"
#include "screens/chat/views/feed/row_model.hpp"

namespace tegul::chat::views {

// The bar of the row's message, with its menu hanging from it while open.
Element hover_action_bar(const FeedRowModel& row);

// The menu card: six quick reactions and the picker, then the entries the
// user may use on this message.
Element message_menu_view(const FeedRowModel& row, const MessageMenuModel& menu);

// The row with its hover bar at the top right, 14 px in from the right edge,
// while the bar shows; the row itself otherwise.
Element with_hover_bar(const FeedRowModel& row, Element content);

}  // namespace tegul::chat::views
