#pragma once
// Keeping stored messages current as the service reports changes: reactions,
// deletions, edits, pins and the fetched pin lists.

#include <string>
#include <vector>

#include "net/records/gateway.hpp"
#include "screens/chat/state.hpp"

namespace tegul::chat {

void apply_reaction_event(ChatState& state, records::ReactionPayload payload, bool added);
void apply_message_deleted(ChatState& state, const records::MessageDeletePayload& payload);
void apply_message_edited(ChatState& state, Message message);
void apply_pins_failed(ChatState& state, const Id& conversation, std::string error);
void apply_pins_loaded(ChatState& state, const Id& conversation, std::vector<Message> pins);
void apply_pin_update(ChatState& state, const records::PinPayload& payload);

}  // namespace tegul::chat
