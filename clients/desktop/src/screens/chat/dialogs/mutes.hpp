#pragma once
// Conversation and server mutes: the mirror of the service's mutes, the mute
// dialog, the gateway appliers and whether an id is muted now.

#include <vector>

#include "net/records/gateway.hpp"
#include "net/records/guild.hpp"
#include "screens/chat/action.hpp"
#include "screens/chat/state.hpp"

namespace tegul::chat {

bool channel_mute_state(const ChatState& state, const Id& target);
ChatAction mute_dialog_update(ChatState& state, std::uint8_t form, std::uint8_t value);
ChatAction apply_mute_update(ChatState& state, const records::MuteUpdate& update);
ChatAction apply_mutes_snapshot(ChatState& state, const std::vector<records::Mute>& mutes, json::Time now);

}  // namespace tegul::chat
