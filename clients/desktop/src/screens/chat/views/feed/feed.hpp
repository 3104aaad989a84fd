#pragma once
// The open conversation's feed: its rows in a list anchored at the newest
// end that builds, lays out and draws only the rows in and near view, the
// floating day label while scrolled up, and the jump to the newest message.

#include <cstdint>

#include "screens/chat/state.hpp"
#include "screens/chat/views/common.hpp"

namespace tegul::chat::views {

// The feed of a conversation the store holds; `today` is the local day.
Element feed_view(const ChatState& state, const Id& conversation, std::int64_t today);

}  // namespace tegul::chat::views
