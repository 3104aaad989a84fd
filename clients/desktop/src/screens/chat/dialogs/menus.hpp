#pragma once
// The context menus of the chat screen: server, channel and group header
// menus, removing a member from the member card, and the channel order
// they change.

#include <optional>

#include "screens/chat/action.hpp"
#include "screens/chat/message.hpp"
#include "screens/chat/state.hpp"

namespace tegul::chat {

ChatAction guild_members_refresh_actions(const ChatState& state, const Id& server);
ChatAction server_menu_update(ChatState& state, std::uint8_t kind, const Id& server, Instant now);
ChatAction channel_menu_update(ChatState& state, ChannelMenuMessage message, Instant now);
void record_channel_move(ChatState& state, const Id& server, const Id& channel, ChannelOrder previous);
ChatAction group_header_menu_update(ChatState& state, GroupMenuMessage message, Instant now);
ChatAction kick_member_from_card(ChatState& state, const Id& user);

// A server's channel order: every channel in channel-list order with its
// category when it is shown inside one.
ChannelOrder channel_order_payload(const std::vector<Channel>& channels);
// The order after moving a channel to the end of a category (or of the whole
// list); nothing when the move changes nothing or names something unknown.
std::optional<ChannelOrder> channel_menu_move(const ChannelOrder& order, const Id& channel,
                                              const std::optional<Id>& category);
// Writes an order into a server's channel list: parents and positions.
void apply_channel_states(std::vector<Channel>& channels, const ChannelOrder& order);

}  // namespace tegul::chat
