#pragma once
// Dragging a channel or a category to a new place in a server's channel
// list.

#include <optional>
#include <vector>

#include "screens/chat/action.hpp"
#include "screens/chat/state.hpp"

namespace tegul::chat {

// The order of a server's channels after dropping `dragged` on `target`: a
// row of the list, or none for the end zone below it (the top level, after
// everything). A channel dropped on a category goes first into it; dropped on
// a channel it goes just before that one, under the same category. A
// category keeps its channels with it and lands before the category (or
// top-level channel) it is dropped on. Nothing when either id is unknown or
// the order stays as it is.
std::optional<ChannelOrder> channel_drag_reorder(const std::vector<Channel>& channels, const Id& dragged,
                                                 const std::optional<Id>& target);

// The drop of a drag that moved: for a manager of the selected server with a
// target, rearranges the local list and returns the reorder request.
ChatAction drop_moved_channel(ChatState& state, const ChannelDrag& drag);

}  // namespace tegul::chat
