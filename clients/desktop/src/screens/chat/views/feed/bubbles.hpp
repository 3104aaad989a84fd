#pragma once
// The feed drawn as chat bubbles: the user's own messages on the right in
// the accent gradient, the others' on the left beside their avatar, with
// the time and delivery mark inside the bubble and the reactions under it.
// What the bubbles share with the line layouts is declared here too.

#include <cstdint>

#include "screens/chat/state.hpp"
#include "screens/chat/views/common.hpp"
#include "tk/color.hpp"

namespace tegul::chat::views {

// A message's row; `opens` when it starts a group.
Element bubble_row(const ChatState& state, const Message& message, bool opens);
// A waiting message's row, at the right edge.
Element pending_bubble_row(const ChatState& state, const OutboxEntry& entry, bool first_of_run);
// The day separator of the bubbles.
Element row_day_divider(std::int64_t day, std::int64_t today);

// The colour of an author's name: one of eight by the id, the user's own in
// the soft accent.
tk::Color name_colour(const ChatState& state, const Id& author);
// The author as the selected server shows them.
UserProfile shown_profile(const ChatState& state, const UserProfile& author);

}  // namespace tegul::chat::views
