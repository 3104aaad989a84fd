#pragma once
// Who the friends page and the sidebar's friends tab list, and in what order.

#include <cstdint>
#include <vector>

#include "screens/chat/state.hpp"

namespace tegul::chat {

// The friends page's tabs.
enum class FriendsTab : std::uint8_t { online = 0, all = 1, pending = 2, blocked = 3 };

// A run of entries of one kind on the friends page, in the order shown.
struct FriendsSection {
  records::RelationshipKind kind = records::RelationshipKind::friend_;
  std::vector<const records::Relationship*> entries;
};

// The relationships the tab (online, all or pending) keeps that match the
// search, received requests first and sent ones last, present people before
// offline ones, then by lower-cased display name; split where the kind changes.
std::vector<FriendsSection> friends_page_sections(const ChatState& state);
// The number of received requests, whatever the search.
std::uint32_t incoming_request_count(const ChatState& state);

// The sidebar's friends tab: the received requests in list order, and the
// friends sorted by lower-cased display name split into present and offline.
struct SidebarFriends {
  std::vector<const records::UserProfile*> requests, online, offline;
};
SidebarFriends sidebar_friends_lists(const ChatState& state);

}  // namespace tegul::chat
