#pragma once
// The answers that fill a conversation and the server list: the newest page
// of a conversation, a page of older history, the profile of the person in a
// one-to-one conversation, and a server just joined or created.

#include <vector>

#include <tl/expected.hpp>

#include "screens/chat/action.hpp"
#include "screens/chat/state.hpp"

namespace tegul::chat {

// The size of the newest page and of a page of older history.
inline constexpr std::size_t newest_page_size = 50;
inline constexpr std::size_t older_page_size = 100;

// Merges the newest page of a conversation; a page shorter than asked for
// holds its whole history. Marks the conversation read when it is open and
// the window focused.
ChatAction apply_history_loaded(ChatState& state, const Id& conversation, std::vector<Message> page,
                                std::size_t asked);

// Merges a page of older history, or notes that it failed (nothing more is
// asked until the reader scrolls again). A failed page that a locate request
// waited for drops the request and says so.
ChatAction apply_older_loaded(ChatState& state, const Id& conversation, MessageId before,
                              tl::expected<std::vector<Message>, std::monostate> page);

// In an open one-to-one conversation: the fetch of the other person's public
// profile when it is neither loaded nor asked for.
ChatAction dm_peer_profile_request(ChatState& state, const Id& conversation);

// A server joined or created: the join dialog closes, the server is listed
// and opened.
ChatAction apply_guild_joined(ChatState& state, Guild server);

}  // namespace tegul::chat
