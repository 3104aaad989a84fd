#pragma once
// Keeping the server, channel and conversation lists, member lists and
// presence current as the service reports changes.

#include <optional>
#include <vector>

#include "screens/chat/action.hpp"
#include "screens/chat/state.hpp"

namespace tegul::chat {

void apply_guild(ChatState& state, Guild server);
void apply_guild_member(ChatState& state, const Id& server);
ChatAction apply_channels_loaded(ChatState& state, const Id& server, std::vector<Channel> channels);
void apply_channel_update(ChatState& state, Channel channel);
ChatAction apply_channel_deleted(ChatState& state, const Id& channel);
void upsert_direct_conversation(ChatState& state, Channel conversation);
ChatAction apply_dm_opened(ChatState& state, Channel conversation);
void clear_online_users(ChatState& state);
void set_user_online(ChatState& state, const Id& user, bool online);
// The server whose member list is to be asked for now (recorded as asked):
// the selected one while the member panel shows, else the server of an open
// settings section that lists members; none when loaded or already asked.
std::optional<Id> members_fetch_due(ChatState& state);
std::optional<Channel> open_channel_record(const ChatState& state);
bool in_call_with_user(const ChatState& state, const Id& user);

}  // namespace tegul::chat
