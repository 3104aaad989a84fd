#pragma once
// Who is typing where, the own typing signal, and the unread marks: raised
// by arriving messages, replaced by the service's counts, cleared when the
// open conversation is read.

#include <optional>
#include <string>
#include <vector>

#include "net/records/account.hpp"
#include "net/records/gateway.hpp"
#include "screens/chat/action.hpp"
#include "screens/chat/state.hpp"

namespace tegul::chat {

void apply_typing(ChatState& state, const records::TypingPayload& payload, Instant now);
ChatAction send_typing(ChatState& state, Instant now);
std::optional<std::string> typing_display_name(const ChatState& state, const Id& user);
ChatAction mark_open_channel_read(ChatState& state);
ChatAction apply_message_unread_state(ChatState& state, const Message& message);
void apply_unread_channel(ChatState& state, const records::UnreadChannel& update);
// The service's unread counts replace ours; the channels met before their
// server's list get that list asked for.
ChatAction apply_unread_loaded(ChatState& state, const std::vector<records::UnreadChannel>& list);
// A server's channel list came (or failed, with no channels): its channels'
// unread entries name the server.
void place_server_channels(ChatState& state, const Id& server, const std::vector<Channel>& channels);
// A text channel of a loaded server, while read receipts allow counting it.
bool is_guild_text_channel(const ChatState& state, const Id& channel);

}  // namespace tegul::chat
