#pragma once
// The conversation message store: per conversation at most 1000 messages,
// ordered by id; merging of fetched pages; the id window the feed shows;
// applying one new message to the whole chat state; and the find bar.

#include <cstddef>
#include <vector>

#include "screens/chat/action.hpp"
#include "screens/chat/message.hpp"
#include "screens/chat/state.hpp"

namespace tegul::chat {

// Which end of a full tree gives way: the oldest messages for new arrivals,
// the newest for pages of older history (so that scrolling back still
// reaches older messages).
enum class TrimEnd : std::uint8_t { oldest, newest };

bool insert_message_capped(MessageTree& tree, Message message, TrimEnd trim = TrimEnd::oldest);
void merge_message_page(ChatState& state, const Id& conversation, std::vector<Message> page);
std::vector<MessageId> message_window_around(const MessageTree& tree, MessageId anchor, std::size_t before,
                                             std::size_t from);
bool apply_message_created(ChatState& state, Message message);
// The conversation list's preview once its last message changed: the text
// of the edited message, or after a delete the newest message still held
// (none when nothing older is held), so a deleted text is never shown.
void refresh_last_message(ChatState& state, const Id& conversation, MessageId changed, const Message* edited);

ChatAction find_bar_update(ChatState& state, FindBarMessage message);
std::vector<MessageId> find_in_conversation(const ChatState& state);

// The open conversation's loaded message with that id, if any.
const Message* message_in_open_channel(const ChatState& state, MessageId id);
// A channel by id among the conversations and every server's channels.
// The open conversation's call is shown on the stage, in place of the composer.
bool call_stage_shown(const ChatState& state);
const Channel* find_channel_by_id(const ChatState& state, const Id& id);

}  // namespace tegul::chat
