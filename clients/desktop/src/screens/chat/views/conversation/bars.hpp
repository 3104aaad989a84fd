#pragma once
// The bars of the conversation pane above and below the feed: the find bar,
// the pinned message bar and the notice of a channel just moved.

#include <optional>

#include "screens/chat/state.hpp"
#include "screens/chat/views/common.hpp"

namespace tegul::chat::views {

// The find bar while it is open, with the hairline under it.
std::optional<Element> find_bar_view(const ChatState& state);
// The newest loaded pinned message of the open conversation, when there is one.
std::optional<Element> pinned_bar_view(const ChatState& state);
// The notice of the last channel move of the selected server, with its undo.
std::optional<Element> channel_move_notice_view(const ChatState& state);

}  // namespace tegul::chat::views
