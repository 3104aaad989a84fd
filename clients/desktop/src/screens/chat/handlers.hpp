#pragma once
// Small handlers and helpers the chat update calls from many places.

#include <string>
#include <string_view>

#include "screens/chat/action.hpp"
#include "screens/chat/message.hpp"
#include "screens/chat/state.hpp"

namespace tegul::chat {

// Scrolls to a loaded message of the open conversation, else asks for the
// page around it.
ChatAction locate_message(ChatState& state, MessageId id);
// Mark-read for the newest message of the open conversation, or nothing
// when that mark was the last one sent for it.
ChatAction mark_read_request(ChatState& state);
// The mark-read action, noted as the conversation's last one sent; nothing
// for a message older than that one.
ChatAction read_mark_sent(ChatState& state, MarkRead mark);
// Load-older before the oldest loaded message of the open conversation, or
// nothing while a page is in flight or the history is complete.
ChatAction request_older_messages(ChatState& state);
// Escape: closes the topmost open layer, menu or popover; true when one
// closed. Leaving the stage call layout may ask to save the settings.
bool close_top_layer(ChatState& state, ChatAction& action);
void set_side_panel(ChatState& state, std::uint8_t kind, ChatAction& action);
// The owner holds every right; others need every one of the bits.
bool is_guild_owner(const ChatState& state, const Id& server, std::uint32_t permission);
// The server shown, when one is and the user is still in it.
const records::Guild* selected_guild(const ChatState& state);
// A text channel's name as typed: Unicode lower case, and each run of white
// space (Unicode White_Space) and hyphens written as one "-".
std::string normalize_channel_name(std::string_view text);
// The composer's character limit.
std::size_t message_char_limit(const ChatState& state);


}  // namespace tegul::chat
