#pragma once
// The outbox: typed messages waiting to be sent, one at a time and strictly in
// the order they were queued. Each entry keeps one nonce for every attempt,
// so the service can recognise a retry after a lost answer and never post the
// message twice.

#include <chrono>
#include <cstdint>
#include <deque>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "net/api/service_error.hpp"
#include "screens/chat/ids.hpp"

namespace tegul::chat {

using net::ServiceError;

enum class OutboxState : std::uint8_t { Queued, Sending, WaitingRetry, Failed };

struct OutboxEntry {
  std::optional<MessageId> reply_to;
  std::string content;
  OutboxState state = OutboxState::Queued;
  std::string error_text;  // Failed only
  std::uint64_t local_id = 0;
  Id channel_id;
  Id nonce;
  std::uint32_t network_retries = 0;
  std::uint32_t rate_limit_retries = 0;
};

inline constexpr std::size_t outbox_capacity = 100;
inline constexpr std::uint32_t network_retry_limit = 3;
inline constexpr std::uint32_t rate_limit_retry_limit = 60;

struct Outbox {
  std::deque<OutboxEntry> entries;
  std::uint64_t next_local_seq = 0;
};

// What a send request takes from an entry.
struct OutboxSend {
  std::optional<MessageId> reply_to;
  std::string content;
  std::uint64_t local_id = 0;
  Id channel_id;
  Id nonce;
};

using RetryDelay = std::chrono::nanoseconds;

bool send_queue_push(Outbox& outbox, const Id& channel_id, std::string content, std::optional<MessageId> reply_to);
void outbox_retry_due(Outbox& outbox, std::uint64_t local_id);
std::optional<OutboxSend> outbox_next_to_send(Outbox& outbox);
std::optional<RetryDelay> outbox_send_failed(Outbox& outbox, std::uint64_t local_id, const ServiceError& error);
std::optional<RetryDelay> outbox_send_failed_offline(Outbox& outbox, std::uint64_t local_id, const ServiceError& error);
void outbox_retry_failed(Outbox& outbox, std::uint64_t local_id);
// Removes every entry with that local id (a send that succeeded).
void outbox_remove(Outbox& outbox, std::uint64_t local_id);
// Removes the failed entries with that local id (the user's discard).
void outbox_discard_failed(Outbox& outbox, std::uint64_t local_id);
std::vector<const OutboxEntry*> outbox_entries_of(const Outbox& outbox, const Id& channel_id);
// Entries that will still be sent: every one that has not failed.
std::size_t outbox_pending_count(const Outbox& outbox);

// What a session that expired left unsent, with the user who wrote it: the
// queued messages, and the composer's text with the conversation it was
// written in.
struct KeptOutbox {
  Id user;
  std::deque<OutboxEntry> entries;
  std::optional<std::pair<Id, std::string>> draft;
};
// The entries of an ending session: those on their way or waiting for a retry
// are queued again (their request and timer end with the session), failed
// ones stay failed. Each keeps its nonce, so a message the service stored
// before the session ended is not posted twice.
KeptOutbox outbox_keep(const Outbox& outbox, const Id& user);
// Puts kept entries at the end of a new session's outbox, with local ids of
// its own, as far as there is room; none when another user signed in.
void outbox_take_back(Outbox& outbox, KeptOutbox kept, const Id& user);

}  // namespace tegul::chat
