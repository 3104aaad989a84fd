#pragma once
// Keeping stored messages current as the service reports changes: reactions,
// deletions, edits, pins and the fetched pin lists.

#include <optional>
#include <string>
#include <vector>

#include "net/records/account.hpp"
#include "net/records/gateway.hpp"
#include "screens/chat/state.hpp"

namespace tegul::chat {

void apply_reaction_event(ChatState& state, records::ReactionPayload payload, bool added);
void apply_message_deleted(ChatState& state, const records::MessageDeletePayload& payload);
void apply_message_edited(ChatState& state, Message message);
// The service's answer to the edit sent last: taken, it is forgotten;
// refused, the edit opens again with its text, unless the person has moved
// on (another edit open, a new draft begun, another conversation shown).
// True when it opened again.
bool apply_edit_answered(ChatState& state, bool taken);
void apply_pins_failed(ChatState& state, const Id& conversation, std::string error);
void apply_pins_loaded(ChatState& state, const Id& conversation, std::vector<Message> pins);
void apply_pin_update(ChatState& state, const records::PinPayload& payload);

// Seen-by counts of the own recent messages in the open server text channel.
struct SeenCountsRequest {
  Id channel;
  std::vector<MessageId> ids;
};
std::optional<SeenCountsRequest> seen_counts_request_due(ChatState& state, Instant now);
std::vector<MessageId> recent_message_ids(const ChatState& state, const Id& channel);
void apply_seen_counts(ChatState& state, const Id& channel, std::optional<records::SeenCounts> result, Instant now);
std::optional<std::uint32_t> message_seen_count(const ChatState& state, const Id& channel, MessageId message);
void reset_seen_counts(ChatState& state);

}  // namespace tegul::chat
