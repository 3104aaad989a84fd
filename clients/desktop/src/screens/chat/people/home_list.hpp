#pragma once
// The home list's conversations: the filter and the day sections they are
// shown in.

#include <cstdint>
#include <vector>

#include "screens/chat/state.hpp"

namespace tegul::chat {

// Days since 1970-01-01 of a time's local calendar date.
using LocalDayOf = std::int64_t (*)(const records::Time&);
std::int64_t local_day(const records::Time& time);

// One section of the home list: 0 today (and no or a future last message),
// 1 yesterday, 2 two to six days ago, 3 a week or more ago.
struct HomeListSection {
  std::uint8_t day_group = 0;
  std::vector<const Channel*> conversations;  // in the order of `conversations`
};

// The direct and group conversations that the home list filter keeps (all,
// unread, direct, groups), the pinned ones left out when all are shown,
// grouped by the local day of their last message against `now`; only
// non-empty sections, in display order.
std::vector<HomeListSection> home_list_sections(const ChatState& state, const records::Time& now,
                                                LocalDayOf day_of = local_day);

}  // namespace tegul::chat
