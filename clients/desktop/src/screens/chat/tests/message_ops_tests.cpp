/*
 * Checks how stored chat messages react to events from the service, and how the client paces its
 * requests for seen counts. The first fixture feeds reaction, edit, pin and deletion events into
 * one ChatState, then reads back the message map, the separate pin list and each message's
 * revision. The second fixture passes time in by hand. There seen_counts_request_due both decides
 * and marks a request as sent, and apply_seen_counts files the answer and sets the next wait, so
 * the order of these calls and their times matter.
 */
#include <gtest/gtest.h>

#include "fixture.hpp"
#include "screens/chat/feed/message_ops.hpp"
#include "screens/chat/feed/store.hpp"

namespace tegul::chat {
namespace {

using testing::id;
using testing::message;
using testing::signed_in;
using testing::user;

struct MessageOps : ::testing::Test {
  ChatState s = signed_in();
  Id c = id(10);
  void SetUp() override {
    // Message 5 exists twice, in the message map and as a copy in the pin list, so a test can tell
    // whether a change reached both. Message 9 exists only as a pin. The pins stand newest first,
    // which puts message 5 at index 1.
    s.messages[c][5] = message(c, 5, user(2), "antes");
    s.pins[c] = {message(c, 9, user(2)), message(c, 5, user(2), "antes")};
  }
  // Looks the message up again on each call, so a replaced message is seen too. The subscript
  // creates a missing entry, so calling this after a deletion would bring back an empty message 5.
  const std::vector<records::Reaction>& reactions() { return s.messages[c][5].reactions; }
};

TEST_F(MessageOps, ReactionsCountUpAndDownAndTrackTheOwnMark) {
  apply_reaction_event(s, {c, 5, id(2), "👍"}, true);
  apply_reaction_event(s, {c, 5, s.own_user.id, "👍"}, true);
  ASSERT_EQ(reactions().size(), 1u);
  // Two users with the same emoji share one entry, and the own user's reaction only adds to its
  // count and sets the mark.
  EXPECT_EQ(reactions()[0].count, 2u);
  EXPECT_TRUE(reactions()[0].me);
  EXPECT_EQ(s.entrance_queue.messages.size(), 1u) << "only others' reactions play the effect";
  apply_reaction_event(s, {c, 5, s.own_user.id, "👍"}, false);
  EXPECT_EQ(reactions()[0].count, 1u);
  EXPECT_FALSE(reactions()[0].me);
  apply_reaction_event(s, {c, 5, id(2), "👍"}, false);
  EXPECT_TRUE(reactions().empty());
  // Taking away a reaction that was never there must not leave an entry behind.
  apply_reaction_event(s, {c, 5, id(2), "🎉"}, false);
  EXPECT_TRUE(reactions().empty());
  apply_reaction_event(s, {c, 77, id(2), "🎉"}, true);  // not stored: nothing but the effect
  // One effect came from the first 👍 and one from message 77; the own reaction and the removals
  // queued none.
  EXPECT_EQ(s.entrance_queue.messages.size(), 2u);
}

TEST_F(MessageOps, EveryChangeToAStoredMessageRaisesItsRevision) {
  s.messages[c][6] = message(c, 6, user(2), "outra");
  auto revision = [&] { return s.messages[c][5].revision; };
  EXPECT_EQ(revision(), 0u);
  // The incoming copy starts at revision 0, so the insert has to carry the old number over and add
  // one. Otherwise the replaced message would look unchanged to whatever compares revisions.
  insert_message_capped(s.messages[c], message(c, 5, user(2), "eco"));
  EXPECT_EQ(revision(), 1u) << "a second copy from the service replaces the first";
  Message edit = message(c, 5, user(2), "editada");
  apply_message_edited(s, edit);
  EXPECT_EQ(revision(), 2u);
  apply_reaction_event(s, {c, 5, id(2), "👍"}, true);
  // Adding and removing each count as a change, 2 to 3 to 4, although the reaction list ends as it
  // began.
  apply_reaction_event(s, {c, 5, id(2), "👍"}, false);
  EXPECT_EQ(revision(), 4u);
  apply_pin_update(s, {c, 5, true});
  EXPECT_EQ(revision(), 5u);
  // The neighbour in the same conversation keeps its 0 through all five changes to message 5.
  EXPECT_EQ(s.messages[c][6].revision, 0u);
  EXPECT_TRUE(insert_message_capped(s.messages[c], message(c, 7, user(2))));
  EXPECT_EQ(s.messages[c][7].revision, 0u);
}

TEST_F(MessageOps, DeletionRemovesTheMessageItsPinAndWhatPointedAtIt) {
  // All three refer to message 5, so each has to be dropped with it.
  s.message_menu = 5;
  s.editing = EditingMessage{"x", 5};
  s.reply_to = ReplyTarget{"Ana", "antes", 5};
  // The deletion event names the message before its channel, the other way round from reaction and
  // pin events.
  apply_message_deleted(s, {5, c});
  EXPECT_FALSE(s.messages[c].contains(5));
  EXPECT_EQ(s.pins[c].size(), 1u);
  EXPECT_FALSE(s.message_menu || s.editing || s.reply_to);
}

TEST_F(MessageOps, EditsChangeTextTimeAndPinOnlyAndReachThePinnedCopy) {
  // The edit carries another author and a reaction on purpose: both must be ignored, and only the
  // text and edit time taken over.
  Message edit = message(c, 5, user(3), "depois");
  edit.edited_at = json::Time{100, 0};
  edit.reactions.push_back({"x", 1, false});
  apply_message_edited(s, edit);
  const Message& m = s.messages[c][5];
  EXPECT_EQ(m.content, "depois");
  EXPECT_EQ(m.edited_at, edit.edited_at);
  EXPECT_EQ(m.author.id, id(2));
  EXPECT_TRUE(m.reactions.empty());
  EXPECT_EQ(s.pins[c][1].content, "depois");
}

TEST_F(MessageOps, PinUpdatesKeepTheListNewestFirst) {
  s.pins[c] = {message(c, 9, user(2))};
  apply_pin_update(s, {c, 5, true});
  ASSERT_EQ(s.pins[c].size(), 2u);
  EXPECT_EQ(s.pins[c][0].id, 9u);
  EXPECT_TRUE(s.messages[c][5].pinned);
  // Message 9 was never in the message map, so unpinning has to work from the pin list alone.
  apply_pin_update(s, {c, 9, false});
  EXPECT_EQ(s.pins[c].size(), 1u);
  apply_pin_update(s, {c, 44, true});
  EXPECT_EQ(s.pins[c].size(), 1u) << "an unknown message waits for the next pins fetch";
  // A failed fetch followed by an empty answer leaves no request entry, and the empty answer
  // replaces the list instead of merging with it.
  apply_pins_failed(s, c, "falhou");
  apply_pins_loaded(s, c, {});
  EXPECT_FALSE(s.pin_requests.contains(c));
  EXPECT_TRUE(s.pins[c].empty());
}

}  // namespace
}  // namespace tegul::chat

namespace tegul::chat {
namespace {

using namespace std::chrono_literals;

struct SeenCounts : ::testing::Test {
  ChatState s = testing::signed_in(0);
  Id server = testing::id(50);
  Id channel = testing::id(60);
  Instant t{};
  void SetUp() override {
    Channel c;
    c.id = channel;
    c.guild_id = server;
    s.server_channels[server] = {c};
    s.open_conversation = channel;
    for (MessageId i = 1; i <= 100; ++i) {
      // Remainders 0, 1 and 2 give 30 own messages among the 100, more than the 25 one request may
      // hold. The newest 25 run from 100, 92, 91 and 90 down to 20.
      const auto& author = i % 10 < 3 ? s.own_user : testing::user(2);
      s.messages[channel][i] = testing::message(channel, i, author);
    }
  }
};

TEST_F(SeenCounts, AskForTheNewest25OwnMessagesAndPaceTheRequests) {
  auto first = seen_counts_request_due(s, t);
  ASSERT_TRUE(first);
  EXPECT_EQ(first->ids.size(), 25u);
  EXPECT_EQ(first->ids.front(), 100u);
  EXPECT_FALSE(seen_counts_request_due(s, t + 1s)) << "in flight";
  apply_seen_counts(s, channel, records::SeenCounts{true, {{100, 3}}}, t + 1s);
  EXPECT_EQ(message_seen_count(s, channel, 100), 3u);
  // The 20 s count from the request at t, not from its answer at t + 1s.
  EXPECT_FALSE(seen_counts_request_due(s, t + 19900ms));
  EXPECT_TRUE(seen_counts_request_due(s, t + 20s));
  apply_seen_counts(s, channel, records::SeenCounts{true, {}}, t + 20s);
  // The last request went out at t + 20s, so a new own message makes the next one due at t + 25s
  // instead of t + 40s.
  s.messages[channel][101] = testing::message(channel, 101, s.own_user);
  EXPECT_FALSE(seen_counts_request_due(s, t + 24s));
  EXPECT_TRUE(seen_counts_request_due(s, t + 25s)) << "new own messages wait only 5 s";
}

TEST_F(SeenCounts, ACountThatComesChangesOrGoesRedrawsItsMessageOnly) {
  auto revision = [&](MessageId id) { return s.messages[channel][id].revision; };
  seen_counts_request_due(s, t);
  apply_seen_counts(s, channel, records::SeenCounts{true, {{100, 1}, {91, 2}}}, t);
  EXPECT_EQ(revision(100), 1u);
  EXPECT_EQ(revision(91), 1u);
  seen_counts_request_due(s, t + 20s);
  // Only message 100 changes, from 1 to 2; message 91 gets the same 2 again and keeps its
  // revision.
  apply_seen_counts(s, channel, records::SeenCounts{true, {{100, 2}, {91, 2}}}, t + 20s);
  EXPECT_EQ(revision(100), 2u);
  EXPECT_EQ(revision(91), 1u) << "the same count draws nothing again";
  seen_counts_request_due(s, t + 40s);
  // An answer without counts clears the stored ones, which is a visible change for 100 and 91.
  // Message 90 was asked about too but never had a count, so it stays at 0.
  apply_seen_counts(s, channel, records::SeenCounts{false, {}}, t + 40s);
  EXPECT_EQ(revision(100), 3u);
  EXPECT_EQ(revision(91), 2u);
  EXPECT_EQ(revision(90), 0u);
}

TEST_F(SeenCounts, UnavailableWaitsFiveMinutesAndReceiptsOffHideEverything) {
  seen_counts_request_due(s, t);
  apply_seen_counts(s, channel, records::SeenCounts{false, {}}, t);
  // A new own message would normally shorten the wait to 5 s, but not the five minutes after an
  // unavailable answer.
  s.messages[channel][101] = testing::message(channel, 101, s.own_user);
  EXPECT_FALSE(seen_counts_request_due(s, t + 299s));
  EXPECT_TRUE(seen_counts_request_due(s, t + 300s));
  apply_seen_counts(s, channel, records::SeenCounts{true, {{101, 1}}}, t + 300s);
  // The count for 101 is already stored and the usual wait is long over at t + 900s, so only the
  // switched-off receipts can explain both refusals.
  s.own_profile = records::SelfProfile{};
  s.own_profile->read_receipts = false;
  EXPECT_FALSE(message_seen_count(s, channel, 101));
  EXPECT_FALSE(seen_counts_request_due(s, t + 900s));
}

// A service that keeps failing (one without the request answers 404) is
// asked less and less often: 40 s after the first failure, then twice as
// long each time, at most every five minutes. An answer brings the usual
// pace back.
TEST_F(SeenCounts, FailuresBackOff) {
  std::vector<Instant> asked;
  // The nudge runs every 10 s while the channel is open; every request fails at once.
  for (Instant at = t; at <= t + 37min; at += 10s) {
    // A true result already marks the request as sent, so it is answered in the same step. An
    // empty optional means the request failed, unlike an answer that says there are no counts.
    if (!seen_counts_request_due(s, at)) continue;
    asked.push_back(at);
    apply_seen_counts(s, channel, std::nullopt, at);
  }
  // Stops the test before the fixed indexes below could run past the end.
  ASSERT_GE(asked.size(), 4u);
  EXPECT_EQ(asked[1] - asked[0], 40s);
  EXPECT_EQ(asked[2] - asked[1], 80s);
  EXPECT_EQ(asked[3] - asked[2], 160s);
  for (std::size_t i = 4; i < asked.size(); ++i) EXPECT_EQ(asked[i] - asked[i - 1], 300s);
  // The requests fall at 0, 40, 120, 280 and 580 s, then every 300 s up to 2080 s. That makes ten;
  // the next, at 2380 s, lies beyond the 2220 s of the loop.
  EXPECT_LE(asked.size(), 10u);

  // New own messages do not cut the wait short; an answer ends it.
  const Instant last = asked.back();
  s.messages[channel][101] = testing::message(channel, 101, s.own_user);
  EXPECT_FALSE(seen_counts_request_due(s, last + 299s));
  ASSERT_TRUE(seen_counts_request_due(s, last + 300s));
  apply_seen_counts(s, channel, records::SeenCounts{true, {}}, last + 300s);
  EXPECT_TRUE(seen_counts_request_due(s, last + 320s));
}

// "No counts here" holds for five minutes for that channel, whichever
// channel the user looks at in between and whenever the answer arrives.
TEST_F(SeenCounts, AChannelWithoutCountsStaysUnaskedAcrossChannelSwitches) {
  Channel other;
  other.id = testing::id(61);
  other.guild_id = server;
  s.server_channels[server].push_back(other);
  s.messages[other.id][1] = testing::message(other.id, 1, s.own_user);
  auto open = [&](const Id& c) { s.open_conversation = c; };

  ASSERT_TRUE(seen_counts_request_due(s, t));
  open(other.id);
  ASSERT_TRUE(seen_counts_request_due(s, t + 1s)) << "another channel is asked at once";
  // The answer belongs to the channel passed in, not to the one now open. Its five minutes start
  // when it arrives at t + 2s, hence the edge between 301 s and 302 s below.
  apply_seen_counts(s, channel, records::SeenCounts{false, {}}, t + 2s);  // the first channel's late answer
  apply_seen_counts(s, other.id, records::SeenCounts{true, {{1, 2}}}, t + 2s);
  EXPECT_EQ(message_seen_count(s, other.id, 1), 2u);
  open(channel);
  EXPECT_FALSE(seen_counts_request_due(s, t + 60s));
  open(other.id);
  EXPECT_TRUE(seen_counts_request_due(s, t + 61s));
  open(channel);
  EXPECT_FALSE(seen_counts_request_due(s, t + 301s));
  EXPECT_TRUE(seen_counts_request_due(s, t + 302s));
}

}  // namespace
}  // namespace tegul::chat
