#pragma once
// What the chat screen shows: the selected server or the home view, the open
// conversation and what opening one resets, evicts and loads; and the small
// read-only questions the views ask everywhere.

#include <optional>
#include <string>
#include <vector>

#include "screens/chat/action.hpp"
#include "screens/chat/message.hpp"
#include "screens/chat/state.hpp"

namespace tegul::chat {

inline constexpr std::size_t recent_limit = 9;

ChatAction select_server(ChatState& state, const Id& server);
ChatAction open_channel(ChatState& state, const Id& conversation);
// The open conversation went away under the user: nothing begun in it stays
// armed (its menus, the delete confirmation, an edit or a reply).
void close_open_conversation(ChatState& state);
ChatAction select_first_guild(ChatState& state);
std::optional<Id> guild_default_channel(const ChatState& state, const Id& server);
ChatAction goto_channel(ChatState& state, const Id& channel);
ChatAction open_home(ChatState& state);
ChatAction open_dm_by_id(ChatState& state, const Id& conversation);
std::string conversation_title(const ChatState& state, const Channel& channel);
std::uint32_t total_unread_count(const ChatState& state);
std::vector<MessageId> visible_message_window(const ChatState& state);
bool discard_staged_files(ChatState& state);
// On every gateway Ready or Resumed: connected again, with the banner when a
// reconnection countdown was running, and the loads the lost connection
// failed asked for again.
ChatAction reconnect_outbox_summary(ChatState& state);

// The channels of a server in channel-list order: categories by position,
// each followed by its children; with whether each is shown in a category.
struct TreeRow {
  const Channel* channel = nullptr;
  bool in_category = false;
};
std::vector<TreeRow> sorted_channel_tree(const std::vector<Channel>& channels);

ChatAction add_friend_dialog_update(ChatState& state, AddFriendMessage message);
std::optional<std::string> add_friend_input_error(const ChatState& state);

}  // namespace tegul::chat
