/*
 * Covers the read marks kept per conversation and reader. apply_read_receipts replaces the whole
 * map with a loaded list, store_read_receipt moves a single mark, and apply_read_receipts_update
 * reacts to a user switching receipts on or off, returning a load action when the marks have to be
 * fetched again. The expectations build on with_receipts, whose user 1 is the signed-in one.
 */
#include <gtest/gtest.h>

#include "fixture.hpp"
#include "screens/chat/feed/receipts.hpp"

namespace tegul::chat {
namespace {

using testing::id;
using testing::signed_in;

// Users 2 and 3 have read conversation 10, user 2 conversation 11 as well.
ChatState with_receipts(std::optional<bool> own_receipts) {
  ChatState s = signed_in(2);
  // Without a value own_profile is left alone, which stands for a profile that has not loaded yet.
  if (own_receipts) {
    s.own_profile.emplace();
    s.own_profile->read_receipts = *own_receipts;
  }
  apply_read_receipts(s, {{id(10), id(2), 5}, {id(10), id(3), 4}, {id(11), id(2), 9}});
  return s;
}

TEST(Receipts, ALoadedListReplacesWhatWasKnownAndALaterReceiptMovesTheMark) {
  ChatState s = with_receipts(true);
  // The new list names conversation 11 only, so conversation 10 goes too, and so does user 2's
  // mark in 11.
  apply_read_receipts(s, {{id(11), id(3), 2}});
  ASSERT_EQ(s.read_receipts.size(), 1u);
  EXPECT_EQ(s.read_receipts[id(11)][id(3)], 2u);
  store_read_receipt(s, {id(11), id(3), 8});
  EXPECT_EQ(s.read_receipts[id(11)][id(3)], 8u);
}

TEST(Receipts, TurningReceiptsOffForgetsThemAndTurningThemOnLoadsThemWhenTheOwnSettingAllows) {
  struct Case {
    const char* name;
    std::optional<bool> own_receipts;  // the own profile's setting, none while it is not loaded
    std::uint8_t user;
    bool visible;
    std::size_t left_in_10;  // readers of conversation 10 afterwards
    bool reloads;
  };
  const Case cases[] = {
      {"someone turns them off", true, 2, false, 1, false},
      {"someone turns them on", true, 3, true, 2, true},
      {"someone turns them on while the own are off", false, 3, true, 2, false},
      {"someone turns them on before the own profile is known", std::nullopt, 3, true, 2, true},
      {"the own user turns them off", true, 1, false, 0, false},
      {"the own user turns them on", false, 1, true, 2, true},
  };
  for (const Case& c : cases) {
    ChatState s = with_receipts(c.own_receipts);
    // When the own user turns receipts on, the new setting has to count before the reload is
    // decided: the last case starts from false and still expects a load. An unknown own setting
    // does not hold the load back either.
    const ChatAction action = apply_read_receipts_update(s, {id(c.user), c.visible});
    // The subscript yields an empty map if the conversation was erased, so both ways of forgetting
    // count as 0.
    EXPECT_EQ(s.read_receipts[id(10)].size(), c.left_in_10) << c.name;
    EXPECT_EQ(action.tag == ActionTag::load_read_receipts, c.reloads) << c.name;
    if (c.user == 1 && s.own_profile) EXPECT_EQ(s.own_profile->read_receipts, c.visible) << c.name;
  }
  // Someone else's receipts go from every conversation.
  ChatState s = with_receipts(true);
  apply_read_receipts_update(s, {id(2), false});
  EXPECT_FALSE(s.read_receipts[id(11)].contains(id(2)));
}

}  // namespace
}  // namespace tegul::chat
