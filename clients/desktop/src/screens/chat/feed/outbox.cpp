/*
 * Moves outbox entries through their states: queued, sending, then removed on success, waiting for
 * a retry, or failed. One entry at a time is out, and an entry on its way or waiting holds back
 * the whole queue, which keeps the order. Answers and timers find their entry by local id together
 * with the state they expect, so one that comes too late changes nothing. A session's end and the
 * next sign-in carry unsent entries over through outbox_keep and outbox_take_back.
 */
#include "screens/chat/feed/outbox.hpp"

#include <algorithm>

#include "screens/chat/text.hpp"

namespace tegul::chat {
namespace {

OutboxEntry* find_state(Outbox& outbox, std::uint64_t local_id, OutboxState state) {
  for (auto& e : outbox.entries) {
    if (e.local_id == local_id && e.state == state) return &e;
  }
  return nullptr;
}

std::optional<RetryDelay> wait_or_fail(OutboxEntry& entry, const ServiceError& error, bool offline) {
  using Kind = ServiceError::Kind;
  // Being offline spends no retries, so a long outage cannot fail the message; it is tried again
  // every 4 s.
  if (error.kind == Kind::Network && offline) {
    entry.state = OutboxState::WaitingRetry;
    return std::chrono::seconds(4);
  }
  if (error.kind == Kind::Network && entry.network_retries < network_retry_limit) {
    // Reads the count before raising it, so the waits are 1, 2 and 4 s. The fourth network error
    // while online finds the limit of 3 spent and fails the entry.
    std::uint32_t spent = entry.network_retries++;
    entry.state = OutboxState::WaitingRetry;
    return std::chrono::seconds(1LL << spent);
  }
  // Rate limits have a budget of their own, and the service sets the length of the wait.
  if (error.kind == Kind::RateLimited && entry.rate_limit_retries < rate_limit_retry_limit) {
    ++entry.rate_limit_retries;
    entry.state = OutboxState::WaitingRetry;
    return std::chrono::seconds(error.seconds) + std::chrono::nanoseconds(error.nanos);
  }
  entry.state = OutboxState::Failed;
  entry.error_text = net::api_error_text(error);
  return std::nullopt;
}

std::optional<RetryDelay> failed(Outbox& outbox, std::uint64_t local_id, const ServiceError& error, bool offline) {
  OutboxEntry* entry = find_state(outbox, local_id, OutboxState::Sending);
  if (!entry) return std::nullopt;
  return wait_or_fail(*entry, error, offline);
}

}  // namespace

bool send_queue_push(Outbox& outbox, const Id& channel_id, std::string content, std::optional<MessageId> reply_to) {
  // Failed entries take up room too, until they are discarded.
  if (outbox.entries.size() >= outbox_capacity) return false;
  OutboxEntry entry;
  entry.reply_to = reply_to;
  entry.content = std::move(content);
  entry.local_id = ++outbox.next_local_seq;
  entry.channel_id = channel_id;
  // Made once, here. A new nonce on a later attempt would make a retry look like another message.
  entry.nonce = random_uuid_v4();
  outbox.entries.push_back(std::move(entry));
  return true;
}

void outbox_retry_due(Outbox& outbox, std::uint64_t local_id) {
  if (OutboxEntry* e = find_state(outbox, local_id, OutboxState::WaitingRetry)) e->state = OutboxState::Queued;
}

// Picks the first queued entry and marks it as sending. It gives nothing while any entry is
// sending or waiting, so the loop must look through the whole queue. Failed entries do not block:
// those behind them go on.
std::optional<OutboxSend> outbox_next_to_send(Outbox& outbox) {
  OutboxEntry* next = nullptr;
  for (auto& e : outbox.entries) {
    if (e.state == OutboxState::Sending || e.state == OutboxState::WaitingRetry) return std::nullopt;
    if (!next && e.state == OutboxState::Queued) next = &e;
  }
  if (!next) return std::nullopt;
  next->state = OutboxState::Sending;
  // A copy, since the entry stays in the queue until the send succeeds.
  return OutboxSend{next->reply_to, next->content, next->local_id, next->channel_id, next->nonce};
}

std::optional<RetryDelay> outbox_send_failed(Outbox& outbox, std::uint64_t local_id, const ServiceError& error) {
  return failed(outbox, local_id, error, false);
}

std::optional<RetryDelay> outbox_send_failed_offline(Outbox& outbox, std::uint64_t local_id,
                                                     const ServiceError& error) {
  return failed(outbox, local_id, error, true);
}

// The entry keeps its place and nonce and gets full retry budgets, so it goes out ahead of queued
// entries behind it.
void outbox_retry_failed(Outbox& outbox, std::uint64_t local_id) {
  if (OutboxEntry* e = find_state(outbox, local_id, OutboxState::Failed)) {
    e->state = OutboxState::Queued;
    e->error_text.clear();
    e->network_retries = 0;
    e->rate_limit_retries = 0;
  }
}

void outbox_remove(Outbox& outbox, std::uint64_t local_id) {
  std::erase_if(outbox.entries, [&](const OutboxEntry& e) { return e.local_id == local_id; });
}

void outbox_discard_failed(Outbox& outbox, std::uint64_t local_id) {
  std::erase_if(outbox.entries,
                [&](const OutboxEntry& e) { return e.local_id == local_id && e.state == OutboxState::Failed; });
}

// The pointers lead into the outbox and must not be kept past a removal.
std::vector<const OutboxEntry*> outbox_entries_of(const Outbox& outbox, const Id& channel_id) {
  std::vector<const OutboxEntry*> out;
  for (const auto& e : outbox.entries) {
    if (e.channel_id == channel_id) out.push_back(&e);
  }
  return out;
}

std::size_t outbox_pending_count(const Outbox& outbox) {
  return static_cast<std::size_t>(std::count_if(outbox.entries.begin(), outbox.entries.end(),
                                                [](const OutboxEntry& e) { return e.state != OutboxState::Failed; }));
}

KeptOutbox outbox_keep(const Outbox& outbox, const Id& user) {
  // The draft stays empty here; only the entries are filled in.
  KeptOutbox kept{user, outbox.entries};
  for (OutboxEntry& e : kept.entries) {
    if (e.state == OutboxState::Failed) continue;
    e.state = OutboxState::Queued;
    e.network_retries = 0;
    e.rate_limit_retries = 0;
  }
  return kept;
}

void outbox_take_back(Outbox& outbox, KeptOutbox kept, const Id& user) {
  if (kept.user != user) return;
  for (OutboxEntry& e : kept.entries) {
    if (outbox.entries.size() >= outbox_capacity) return;
    // The old id came from another session's counter and could equal one already given out here.
    e.local_id = ++outbox.next_local_seq;
    outbox.entries.push_back(std::move(e));
  }
}

}  // namespace tegul::chat
