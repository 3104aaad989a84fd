/*
 * Checks the entrance animations of the message feed and, at the end, the text of the update
 * banner. Additions put entries in two lists of an EntranceQueue, one for reactions on messages
 * and one for rows; entrance_tick then advances progress by the time since an entry's last tick
 * and removes what has finished. Instants are passed in, so the progress values are exact
 * fractions of a duration. The later tests check what lets entries into the queue at all.
 */
#include <gtest/gtest.h>

#include "fixture.hpp"
#include "screens/chat/feed/entrance.hpp"
#include "screens/chat/feed/message_ops.hpp"
#include "update/status.hpp"

namespace tegul::chat {
namespace {

using std::chrono::milliseconds;

struct EntranceTest : ::testing::Test {
  EntranceQueue q{true, {}, {}};
  Instant t0 = Instant{} + std::chrono::hours(1);
};

// Thirteen additions go to a list that holds twelve, so entry 1, the oldest, is dropped and 2
// comes to the front.
TEST_F(EntranceTest, ABurstKeepsTheTwelveNewestOfEachList) {
  for (std::uint64_t i = 1; i <= 13; ++i) {
    entrance_add_message(q, i, "👍");
    entrance_add_item(q, EntranceKind::message, i);
  }
  ASSERT_EQ(q.messages.size(), 12u);
  ASSERT_EQ(q.items.size(), 12u);
  EXPECT_EQ(q.messages.front().message, 2u);
  EXPECT_EQ(q.messages.back().message, 13u);
  EXPECT_EQ(q.items.front().key, (EntranceKey{0, 2}));
  EXPECT_EQ(q.items.back().key, (EntranceKey{0, 13}));
}

TEST_F(EntranceTest, TheSameReactionAgainRestartsAnotherEmojiGetsItsOwnEntry) {
  entrance_add_message(q, 5, "👍");
  entrance_tick(q, t0);
  // 160 of 320 ms have passed since the first tick, so progress is one half.
  entrance_tick(q, t0 + milliseconds{160});
  ASSERT_FLOAT_EQ(q.messages[0].progress, 0.5f);
  entrance_add_message(q, 5, "👍");
  ASSERT_EQ(q.messages.size(), 1u);
  EXPECT_EQ(q.messages[0].progress, 0.0f);
  EXPECT_FALSE(q.messages[0].last_tick) << "restarted: the next frame starts its clock again";
  entrance_add_message(q, 5, "🎉");
  EXPECT_EQ(q.messages.size(), 2u);

  // Rows: the same kind and id is replaced, the same id of another kind is not.
  entrance_add_item(q, EntranceKind::message, 7);
  entrance_add_item(q, EntranceKind::pending, 7);
  // The repeated row is removed and added again at the back, so the pending row, whose key starts
  // with 1 instead of 0, is now first.
  entrance_add_item(q, EntranceKind::message, 7);
  ASSERT_EQ(q.items.size(), 2u);
  EXPECT_EQ(q.items[0].key, (EntranceKey{1, 7}));
  EXPECT_EQ(q.items[1].key, (EntranceKey{0, 7}));
}

// The first tick sets the clock, so waiting in the queue costs no progress. At 120 ms the row is
// at 120 / 240 = 0.5 and the reaction at 120 / 320 = 0.375; at 400 ms both durations have passed
// and the entries are removed.
TEST_F(EntranceTest, ProgressCountsFromTheFirstTickAndFinishedEntriesGo) {
  entrance_add_message(q, 1, "👍");                // 320 ms
  entrance_add_item(q, EntranceKind::pending, 1);  // 240 ms
  entrance_tick(q, t0);
  EXPECT_EQ(q.items[0].progress, 0.0f) << "the first tick only starts the clock";
  entrance_tick(q, t0 + milliseconds{120});
  EXPECT_FLOAT_EQ(q.items[0].progress, 0.5f);
  EXPECT_EQ(q.items[0].last_tick, t0 + milliseconds{120});
  EXPECT_FLOAT_EQ(q.messages[0].progress, 0.375f);
  entrance_tick(q, t0 + milliseconds{400});
  EXPECT_TRUE(q.items.empty());
  EXPECT_TRUE(q.messages.empty()) << "400 ms after its first tick the 320 ms pop is over";
}

TEST_F(EntranceTest, EntriesWithoutADurationTake160MsOr120MsWhenQuick) {
  // These entries are built by hand with their clock already set to t0, so a single tick measures
  // 60 ms: 60 / 160 = 0.375 for the normal one and 60 / 120 = 0.5 for the quick one.
  q.items.push_back({{0, 1}, t0, std::nullopt, 0.0f, false});
  q.items.push_back({{0, 2}, t0, std::nullopt, 0.0f, true});
  entrance_tick(q, t0 + milliseconds{60});
  EXPECT_FLOAT_EQ(q.items[0].progress, 0.375f);
  EXPECT_FLOAT_EQ(q.items[1].progress, 0.5f);
}

TEST(Entrances, WithoutMotionTheQueueIgnoresAdditions) {
  ChatState s = chat_new(testing::user(1, "Eu"), settings::Settings{}, std::nullopt, false);
  EXPECT_FALSE(s.entrance_queue.enabled);
  entrance_add_item(s.entrance_queue, EntranceKind::pending, 1);
  entrance_add_message(s.entrance_queue, 1, "👍");
  EXPECT_TRUE(s.entrance_queue.items.empty());
  EXPECT_TRUE(s.entrance_queue.messages.empty());
  EXPECT_TRUE(testing::signed_in().entrance_queue.enabled);
}

// Of three reactions one enters the queue: the second belongs to a conversation that is not open,
// and the third is the user's own.
TEST(Entrances, OthersReactionsInTheOpenConversationPopWithTheirEmoji) {
  ChatState s = testing::signed_in(2);
  const Id open = testing::id(10);
  apply_reaction_event(s, {open, 5, testing::id(2), "🎉"}, true);
  apply_reaction_event(s, {testing::id(11), 6, testing::id(3), "🎉"}, true);  // another conversation
  apply_reaction_event(s, {open, 5, s.own_user.id, "👍"}, true);             // the own reaction
  ASSERT_EQ(s.entrance_queue.messages.size(), 1u);
  EXPECT_EQ(s.entrance_queue.messages[0].message, 5u);
  EXPECT_EQ(s.entrance_queue.messages[0].text, "🎉");
}

// Three states have a text, and the ready one spells out the version, 1.12.3. Idle, checking and
// failed give no banner, even though a version is passed with them.
TEST(UpdateBanner, OneTextPerUpdateState) {
  using update::UpdateState;
  const update::VersionTriple v{1, 12, 3};
  EXPECT_EQ(update_banner_label({UpdateState::ready, v}), (UpdateBanner{"Atualizar para 1.12.3", false, true}));
  EXPECT_EQ(update_banner_label({UpdateState::installing, v}), (UpdateBanner{"Atualizando…", false, false}));
  EXPECT_EQ(update_banner_label({UpdateState::outdated, v}),
            (UpdateBanner{"Versão antiga: instale a mais nova", true, false}));
  for (UpdateState none : {UpdateState::idle, UpdateState::checking, UpdateState::failed}) {
    EXPECT_FALSE(update_banner_label({none, v})) << static_cast<int>(none);
  }
}

}  // namespace
}  // namespace tegul::chat
