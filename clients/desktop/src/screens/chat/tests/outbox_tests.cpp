/*
 * Exercises the queue of outgoing messages: entries are pushed, handed out one at a time, and
 * after a failed send either given a delay or marked failed. The retry tests drive a fixed cycle
 * of outbox_next_to_send, outbox_send_failed and outbox_retry_due. The returned delay is only
 * compared, not waited for, so the test plays the timer by calling outbox_retry_due itself. All
 * state sits in the Outbox value, and some tests write an entry's state directly to reach a
 * situation without the steps before it.
 */
#include <gtest/gtest.h>

#include "fixture.hpp"
#include "screens/chat/appliers.hpp"
#include "screens/chat/feed/outbox.hpp"

namespace tegul::chat {
namespace {

using namespace std::chrono_literals;
using testing::id;

// Fills a queue with the contents "0", "1" and so on, so a test can tell an entry by its content.
// A refused push records a test failure but the shorter queue is still returned.
Outbox queued(int n) {
  Outbox o;
  for (int i = 0; i < n; ++i) EXPECT_TRUE(send_queue_push(o, id(10), std::to_string(i), std::nullopt));
  return o;
}

TEST(Outbox, HoldsAtMostOneHundredEntriesWhateverTheirState) {
  Outbox o = queued(99);
  // The failed entry still takes a place: 99 entries plus "100" reach the limit, so "101" is
  // refused.
  o.entries.front().state = OutboxState::Failed;
  EXPECT_TRUE(send_queue_push(o, id(10), "100", std::nullopt));
  EXPECT_FALSE(send_queue_push(o, id(10), "101", std::nullopt));
  EXPECT_EQ(o.entries.size(), 100u);
}

TEST(Outbox, NumbersEntriesAndGivesEachItsOwnVersionFourNonce) {
  Outbox o = queued(3);
  EXPECT_EQ(o.entries[0].local_id, 1u);
  EXPECT_EQ(o.entries[2].local_id, 3u);
  EXPECT_NE(o.entries[0].nonce, o.entries[1].nonce);
  for (const auto& e : o.entries) {
    // In a UUID the high half of byte 6 is the version, and the top two bits of byte 8 are the
    // variant, binary 10 here.
    EXPECT_EQ(e.nonce.bytes[6] >> 4, 4);
    EXPECT_EQ(e.nonce.bytes[8] & 0xc0, 0x80);
  }
}

TEST(Outbox, SendsOneAtATimeAndNetworkRetriesKeepTheNonceAndHoldBackLaterEntries) {
  Outbox o = queued(3);
  auto a = outbox_next_to_send(o);
  ASSERT_TRUE(a);
  EXPECT_FALSE(outbox_next_to_send(o)) << "A is in flight";
  std::vector<RetryDelay> waits;
  // Each pass ends with the entry in flight again, so the failure reported after the loop finds it
  // sending. That fourth failure gets no delay: three retries are the limit for network errors.
  for (int attempt = 0; attempt < 3; ++attempt) {
    auto delay = outbox_send_failed(o, a->local_id, ServiceError::network("reset"));
    ASSERT_TRUE(delay);
    waits.push_back(*delay);
    EXPECT_FALSE(outbox_next_to_send(o)) << "B waits behind A";
    // Plays the timer's part. Until this call the entry is waiting and nothing at all is handed
    // out.
    outbox_retry_due(o, a->local_id);
    auto again = outbox_next_to_send(o);
    ASSERT_TRUE(again);
    EXPECT_EQ(again->local_id, a->local_id);
    EXPECT_EQ(again->nonce, a->nonce) << "every attempt carries the same idempotency key";
  }
  EXPECT_EQ(waits, (std::vector<RetryDelay>{1s, 2s, 4s}));
  EXPECT_FALSE(outbox_send_failed(o, a->local_id, ServiceError::network("reset")));
  EXPECT_EQ(o.entries[0].state, OutboxState::Failed);
  EXPECT_EQ(o.entries[0].error_text, "Sem conexão com o servidor. Confira sua internet e tente de novo.");
  auto b = outbox_next_to_send(o);
  ASSERT_TRUE(b);
  EXPECT_EQ(b->content, "1") << "a failed entry never blocks the queue";
}

TEST(Outbox, RateLimitWaitsTheGivenDelayUntilSixtyTriesAreSpent) {
  Outbox o = queued(1);
  for (int i = 0; i < 60; ++i) {
    auto e = outbox_next_to_send(o);
    ASSERT_TRUE(e);
    // 7 seconds plus 500,000,000 nanoseconds give the 7500 ms expected below, the same on every
    // try rather than doubling.
    auto delay = outbox_send_failed(o, e->local_id, ServiceError::rate_limited(7, 500'000'000));
    ASSERT_TRUE(delay);
    EXPECT_EQ(*delay, 7500ms);
    outbox_retry_due(o, e->local_id);
  }
  // The sixty-first refusal gets no delay and the entry fails.
  auto e = outbox_next_to_send(o);
  EXPECT_FALSE(outbox_send_failed(o, e->local_id, ServiceError::rate_limited(7)));
  EXPECT_EQ(o.entries[0].state, OutboxState::Failed);
}

TEST(Outbox, WhileDisconnectedNetworkErrorsRetryEveryFourSecondsForever) {
  Outbox o = queued(1);
  for (int i = 0; i < 10; ++i) {
    auto e = outbox_next_to_send(o);
    ASSERT_TRUE(e);
    EXPECT_EQ(outbox_send_failed_offline(o, e->local_id, ServiceError::network("down")), RetryDelay{4s});
    outbox_retry_due(o, e->local_id);
  }
  // Ten failures would have used up the three connected retries. The counter is still 0, so
  // failures while disconnected take nothing from that allowance.
  EXPECT_EQ(o.entries[0].network_retries, 0u);
  auto e = outbox_next_to_send(o);
  // Being disconnected only helps network errors. A server error ends the entry at once, and its
  // own text is stored for display.
  EXPECT_FALSE(outbox_send_failed_offline(o, e->local_id, ServiceError::server("Proibido.")));
  EXPECT_EQ(o.entries[0].error_text, "Proibido.");
}

TEST(Outbox, RetryDueOnlyWakesAWaitingEntryAndUserRetryResetsTheCounters) {
  Outbox o = queued(1);
  // The entry is queued, not waiting, so a due timer leaves it as it is.
  outbox_retry_due(o, 1);
  EXPECT_EQ(o.entries[0].state, OutboxState::Queued);
  auto e = outbox_next_to_send(o);
  outbox_send_failed(o, e->local_id, ServiceError::network("x"));
  outbox_send_failed(o, e->local_id, ServiceError::network("x"));  // not sending: ignored
  EXPECT_EQ(o.entries[0].network_retries, 1u);
  // Only the state is changed by hand. The counter stays at 1, which gives the user's retry
  // something to reset.
  o.entries[0].state = OutboxState::Failed;
  outbox_retry_due(o, 1);
  EXPECT_EQ(o.entries[0].state, OutboxState::Failed);
  outbox_retry_failed(o, 1);
  EXPECT_EQ(o.entries[0].state, OutboxState::Queued);
  EXPECT_EQ(o.entries[0].network_retries, 0u);
  outbox_discard_failed(o, 1);
  EXPECT_EQ(o.entries.size(), 1u) << "discard removes failed entries only";
}

TEST(Outbox, SessionExpiryFailsTheEntryAtOnce) {
  Outbox o = queued(1);
  auto e = outbox_next_to_send(o);
  // No delay comes back even for a first failure, so session expiry uses up no retries.
  EXPECT_FALSE(outbox_send_failed(o, e->local_id, ServiceError::session_expired()));
  EXPECT_EQ(o.entries[0].error_text, "Sessão expirada. Entre novamente.");
}

// An expired session's entries wait for the same user's next session: those
// on their way or waiting are queued again with their nonce, a failed one
// stays failed, and the new session numbers them after its own.
TEST(Outbox, AnExpiredSessionsEntriesGoToTheSameUsersNextSession) {
  // The first three entries get one state each and the fourth stays queued, so each way an entry
  // can be left behind is carried over.
  Outbox ended = queued(4);
  ended.entries[0].state = OutboxState::Sending;
  ended.entries[1].state = OutboxState::WaitingRetry;
  ended.entries[1].network_retries = 2;
  ended.entries[2].state = OutboxState::Failed;
  ended.entries[2].error_text = "Erro 500 do servidor.";

  KeptOutbox kept = outbox_keep(ended, id(1));
  Outbox next = queued(1);
  outbox_take_back(next, kept, id(1));
  ASSERT_EQ(next.entries.size(), 5u);
  const OutboxState expected[] = {OutboxState::Queued, OutboxState::Queued, OutboxState::Queued,
                                  OutboxState::Failed, OutboxState::Queued};
  // Entry 0 is the new session's own and entries 1 to 4 are the ended session's 0 to 3. The failed
  // one therefore moves from index 2 to index 3, and nonces are compared with an offset of one.
  for (std::size_t i = 0; i < next.entries.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(next.entries[i].state, expected[i]);
    EXPECT_EQ(next.entries[i].local_id, i + 1) << "numbered after the new session's own";
    if (i > 0) EXPECT_EQ(next.entries[i].nonce, ended.entries[i - 1].nonce) << "the same idempotency key";
  }
  // This one was waiting with two retries spent; being queued again clears them.
  EXPECT_EQ(next.entries[2].network_retries, 0u);
  EXPECT_EQ(next.entries[3].error_text, "Erro 500 do servidor.");
  EXPECT_EQ(outbox_next_to_send(next)->local_id, 1u) << "the new session's own go first";

  Outbox other = queued(0);
  outbox_take_back(other, kept, id(2));
  EXPECT_TRUE(other.entries.empty()) << "another user never sends them";

  // Only two of the four kept entries fit after 98. They are taken in order, so the last one in is
  // the second kept entry, with content "1".
  Outbox nearly_full = queued(98);
  outbox_take_back(nearly_full, kept, id(1));
  EXPECT_EQ(nearly_full.entries.size(), outbox_capacity);
  EXPECT_EQ(nearly_full.entries.back().content, "1");
}

}  // namespace
}  // namespace tegul::chat
