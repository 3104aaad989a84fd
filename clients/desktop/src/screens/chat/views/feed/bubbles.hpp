#pragma once
// The feed drawn as chat bubbles: the user's own messages on the right in
// the accent gradient, the others' on the left beside their avatar, with
// the time and delivery mark inside the bubble and the reactions under it.
// What the bubbles share with the line layouts is declared here too.

#include <cstdint>

#include "screens/chat/views/common.hpp"
#include "screens/chat/views/feed/row_model.hpp"
#include "tk/color.hpp"

namespace tegul::chat::views {

// A message's row; it starts a group when its item opens one.
Element bubble_row(const FeedRowModel& row);
// A waiting message's row, at the right edge.
Element pending_bubble_row(const FeedRowModel& row);
// The day separator of the bubbles.
Element row_day_divider(std::int64_t day, std::int64_t today);

// The colour of an author's name: one of eight by the id, the user's own in
// the soft accent.
tk::Color name_colour(const FeedRowModel& row, const Id& author);

}  // namespace tegul::chat::views
