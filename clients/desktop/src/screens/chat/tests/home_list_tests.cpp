/*
 * Checks how the home list filters conversations, groups them by the day of their last message and
 * orders them after the pinned ones. home_list_sections takes the current time and a function from
 * time to day number, so its tests run on a fixed date in UTC. conversation_order takes neither
 * and is tested against the real clock, and local_day is tested under a time zone set for the
 * purpose.
 */
#include <gtest/gtest.h>

#include <stdlib.h>
#include <time.h>

#include <chrono>
#include <string>

#include "fixture.hpp"
#include "screens/chat/people/home_list.hpp"
#include "screens/chat/dialogs/shortcuts.hpp"

namespace tegul::chat {
namespace {

using records::ChannelType;
using testing::id;
using testing::user;

constexpr std::int64_t day = 86'400;
// Noon leaves twelve hours on both sides, so an offset of a few hours stays on the same day and
// exactly twelve hours back lands on midnight.
constexpr std::int64_t today_noon = 20'000 * day + 12 * 3'600;

std::int64_t utc_day(const records::Time& t) { return t.seconds / day; }

// Without last_at no last message is set here, which is how a conversation nobody has written in
// is represented.
Channel conversation(std::uint8_t n, ChannelType type, std::optional<std::int64_t> last_at) {
  Channel c = testing::direct(n, user(static_cast<std::uint8_t>(n + 100)));
  c.channel_type = type;
  if (last_at) {
    records::LastMessage m;
    m.created_at = records::Time{*last_at, 0};
    c.last_message = m;
  }
  return c;
}

using Sections = std::vector<std::pair<std::uint8_t, std::vector<std::uint8_t>>>;

// Reduces the sections to day group and id numbers so a whole result compares in one step. The
// sections point at the state's conversations, so the state must outlive them.
Sections shape(const std::vector<HomeListSection>& sections) {
  Sections out;
  for (const auto& s : sections) {
    std::vector<std::uint8_t> ids;
    for (const Channel* c : s.conversations) ids.push_back(c->id.bytes[15]);
    out.push_back({s.day_group, ids});
  }
  return out;
}

TEST(HomeListSections, FilterAndDaySectionsInDisplayOrder) {
  ChatState s = testing::signed_in(0);
  const auto direct = ChannelType::direct;
  const auto group = ChannelType::group;
  s.conversations = {
      conversation(10, direct, today_noon - 3'600),
      conversation(11, group, std::nullopt),
      conversation(12, direct, today_noon - day),
      conversation(13, group, today_noon - 3 * day),
      conversation(14, direct, today_noon - 10 * day),
      conversation(15, direct, today_noon - 12 * 3'600),  // midnight: still today
      conversation(16, group, today_noon + day),          // a clock ahead: today
      conversation(17, direct, today_noon - 7 * day),
  };
  // Pinned 14 is left out under filter 0 but listed under filter 2, and 99 matches no
  // conversation. Day groups are 0 for today, 1 for yesterday, 2 for three days back and 3 from
  // seven days on. Conversation 11, without messages, counts as today.
  s.pinned_conversations = {id(14), id(99)};
  s.unread[id(12)].count = 2;
  // An unread record whose count is zero must not pass filter 1.
  s.unread[id(13)].count = 0;
  struct Case {
    std::uint8_t filter;
    Sections expected;
  } const cases[] = {
      {0, {{0, {10, 11, 15, 16}}, {1, {12}}, {2, {13}}, {3, {17}}}},
      {1, {{1, {12}}}},
      {2, {{0, {10, 15}}, {1, {12}}, {3, {14, 17}}}},
      {3, {{0, {11, 16}}, {2, {13}}}},
      {7, {}},
  };
  for (const auto& c : cases) {
    s.home_filter = c.filter;
    EXPECT_EQ(shape(home_list_sections(s, records::Time{today_noon, 0}, utc_day)), c.expected)
        << "filter " << int(c.filter);
  }
}

TEST(HomeListSections, EveryConversationPinnedLeavesNoSection) {
  ChatState s = testing::signed_in(2);
  s.pinned_conversations = {id(11), id(10)};
  EXPECT_TRUE(home_list_sections(s, records::Time{today_noon, 0}, utc_day).empty());
  // The pinned part follows the order of pinning, 11 then 10, not that of the conversations.
  EXPECT_EQ(conversation_order(s), (std::vector<Id>{id(11), id(10)}));
}

TEST(HomeListSections, ConversationOrderFollowsTheSectionsAfterThePinned) {
  ChatState s = testing::signed_in(0);
  // Even if a minute ago was yesterday, 11 still comes before 10, whose message is 30 days old, so
  // the result does not depend on the hour of the run.
  const std::int64_t now =
      std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch()).count();
  s.conversations = {conversation(10, ChannelType::direct, now - 30 * day),
                     conversation(11, ChannelType::group, now - 60), conversation(12, ChannelType::direct, now)};
  s.pinned_conversations = {id(12)};
  EXPECT_EQ(conversation_order(s), (std::vector<Id>{id(12), id(11), id(10)}));
  s.home_filter = 2;
  // Conversation 12 is both pinned and direct, yet appears once; the group 11 is filtered out.
  EXPECT_EQ(conversation_order(s), (std::vector<Id>{id(12), id(10)}));
}

TEST(HomeListSections, DaysFollowTheLocalCalendar) {
  const char* saved = ::getenv("TZ");
  // The value is copied because setenv may invalidate the pointer getenv returned. After that,
  // saved serves just to tell an unset variable from an empty one when restoring.
  const std::string before = saved ? saved : "";
  ::setenv("TZ", "<-03>3", 1);
  ::tzset();
  // 01:00 UTC on day 20,001 is 22:00 of the evening before in UTC-3.
  const std::int64_t late_evening = 20'001 * day + 3'600;
  EXPECT_EQ(local_day(records::Time{late_evening, 0}), 20'000);
  // Two hours later it is 03:00 UTC, midnight in UTC-3, where the next local day begins.
  EXPECT_EQ(local_day(records::Time{late_evening + 2 * 3'600, 0}), 20'001);
  if (saved) {
    ::setenv("TZ", before.c_str(), 1);
  } else {
    ::unsetenv("TZ");
  }
  ::tzset();
}

}  // namespace
}  // namespace tegul::chat
