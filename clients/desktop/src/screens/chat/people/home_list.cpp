/*
 * Sorts the conversations that pass the current filter into sections by the age of their last
 * message. Ages count calendar days, not spans of 24 hours: at 00:10, a message from 23:50 is
 * already yesterday's. The sections point into the state's conversations and are valid only while
 * that list is unchanged.
 */
#include "screens/chat/people/home_list.hpp"

#include <time.h>

#include <algorithm>
#include <array>
#include <chrono>

namespace tegul::chat {
namespace {

using records::ChannelType;

bool kept_by_filter(const ChatState& s, const Channel& c) {
  switch (s.home_filter) {
    case 0:
      // Only this filter leaves out pinned conversations; the others show them too.
      return std::find(s.pinned_conversations.begin(), s.pinned_conversations.end(), c.id) ==
             s.pinned_conversations.end();
    case 1: {
      auto it = s.unread.find(c.id);
      return it != s.unread.end() && it->second.count > 0;
    }
    case 2: return c.channel_type == ChannelType::direct;
    case 3: return c.channel_type == ChannelType::group;
    default: return false;
  }
}

std::uint8_t day_group(std::int64_t days_ago) {
  if (days_ago <= 0) return 0;
  if (days_ago == 1) return 1;
  if (days_ago < 7) return 2;
  return 3;
}

}  // namespace

std::int64_t local_day(const records::Time& time) {
  const time_t t = static_cast<time_t>(time.seconds);
  struct tm local {};
  // If the local date cannot be worked out, the UTC day is used.
  if (::localtime_r(&t, &local) == nullptr) return time.seconds / 86'400;
  // tm counts years from 1900 and months from 0, hence the two offsets.
  const std::chrono::year_month_day date{std::chrono::year{local.tm_year + 1900},
                                         std::chrono::month{static_cast<unsigned>(local.tm_mon + 1)},
                                         std::chrono::day{static_cast<unsigned>(local.tm_mday)}};
  return std::chrono::sys_days{date}.time_since_epoch().count();
}

std::vector<HomeListSection> home_list_sections(const ChatState& s, const records::Time& now, LocalDayOf day_of) {
  const std::int64_t today = day_of(now);
  std::array<HomeListSection, 4> groups;
  for (std::uint8_t g = 0; g < groups.size(); ++g) groups[g].day_group = g;
  for (const auto& c : s.conversations) {
    if (!kept_by_filter(s, c)) continue;
    // A conversation without messages counts as today's.
    const std::int64_t days_ago = c.last_message ? today - day_of(c.last_message->created_at) : 0;
    groups[day_group(days_ago)].conversations.push_back(&c);
  }
  std::vector<HomeListSection> out;
  for (auto& g : groups) {
    if (!g.conversations.empty()) out.push_back(std::move(g));
  }
  return out;
}

}  // namespace tegul::chat
