#pragma once
// The appliers the application calls with gateway events and task results:
// a Ready after every (re)connection, server removal and arrival, user
// updates, and the result of sending an outbox entry.

#include <atomic>
#include <cstdint>
#include <vector>

#include <tl/expected.hpp>

#include "screens/chat/state.hpp"

namespace tegul::chat {

// Estimated bytes of cached message history, read by the performance log.
std::atomic<std::uint64_t>& message_cache_bytes();

void apply_ready(ChatState& state, std::vector<Guild> servers, std::vector<Channel> conversations);
// Drops what is kept of a conversation that went away: its messages, pins,
// history marks and the banner of its incoming call.
void forget_conversation(ChatState& state, const Id& conversation);
void apply_user_update(ChatState& state, UserProfile user);
void apply_guilds(ChatState& state, std::vector<Guild> servers);
void apply_guild_deleted(ChatState& state, const Id& server);

// The send result of an outbox entry. Success removes the entry and merges
// the service's message (the gateway's echo, before or after, merges into the
// same place). A failure gives the delay after which the application should
// deliver the entry's retry_due, or nothing when the entry failed for good.
std::optional<RetryDelay> apply_send_finished(ChatState& state, std::uint64_t local_id,
                                              tl::expected<Message, ServiceError> result);

}  // namespace tegul::chat
