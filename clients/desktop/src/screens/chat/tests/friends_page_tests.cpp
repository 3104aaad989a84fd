/*
 * Checks which people each friends tab shows and in what order, along with the request count and
 * the sidebar lists taken from the same relationships. Both tests start from the list in people().
 * The page test flattens the sections into one string, so a wrong group and a wrong order both
 * show up in a single comparison.
 */
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "fixture.hpp"
#include "screens/chat/people/friends_page.hpp"

namespace tegul::chat {
namespace {

using records::RelationshipKind;
using testing::id;
using testing::signed_in;
using testing::user;

UserProfile person(std::uint8_t n, std::string display, std::string username) {
  UserProfile u = user(n, std::move(display));
  u.username = std::move(username);
  return u;
}

// Shown names in order, each section closed by "|".
std::string shown(const ChatState& s) {
  // An empty section would still add "|", so an expected "" means that no section was returned at
  // all.
  std::string out;
  for (const FriendsSection& section : friends_page_sections(s)) {
    for (const records::Relationship* r : section.entries) out += r->user.display_name + ",";
    out += "|";
  }
  return out;
}

ChatState people() {
  ChatState s = signed_in(0);
  // The list order differs from the shown order on purpose: Davi comes before Élio here, yet Élio
  // is online and is shown first. Likewise "bia" precedes "BIA", and presence turns them round.
  s.relationships = {
      {person(2, "bia", "bia.reis"), RelationshipKind::friend_},
      {person(3, "Caio", "caio"), RelationshipKind::outgoing},
      {person(4, "Ana", "ana_s"), RelationshipKind::friend_},
      {person(5, "Davi", "davi"), RelationshipKind::incoming},
      {person(6, "BIA", "bia2"), RelationshipKind::friend_},
      {person(7, "Ema", "ema"), RelationshipKind::friend_},
      {person(8, "Élio", "elio"), RelationshipKind::incoming},
  };
  s.online_users = {id(7), id(6), id(8)};
  s.user_statuses[id(6)] = UserStatus::idle;
  return s;
}

TEST(FriendsPage, EachTabKeepsItsKindsInRankPresenceAndNameOrder) {
  struct Case {
    FriendsTab tab;
    std::string search;
    std::string expected;
  };
  const std::vector<Case> cases{
      // Received first, present before offline, names case-blind with list order kept on a tie.
      {FriendsTab::all, "", "Élio,Davi,|BIA,Ema,Ana,bia,|"},
      {FriendsTab::online, "", "BIA,Ema,|"},  // away counts as present; never requests
      {FriendsTab::pending, "", "Élio,Davi,|Caio,|"},
      {FriendsTab::all, "  BI ", "BIA,bia,|"},           // trimmed and lower-cased, on the display name
      {FriendsTab::all, "_s", "Ana,|"},                  // or on the username
      {FriendsTab::all, "@bia", ""},                      // "@" is a character like any other
      {FriendsTab::pending, "élio", "Élio,|"},           // full lower-casing
      {FriendsTab::blocked, "", ""},
  };
  for (const Case& c : cases) {
    ChatState s = people();
    s.friends_tab = static_cast<std::uint8_t>(c.tab);
    s.friend_search = c.search;
    EXPECT_EQ(shown(s), c.expected) << "tab " << int(s.friends_tab) << " search '" << c.search << "'";
  }
}

TEST(FriendsPage, TheRequestCountAndTheSidebarListsIgnoreTheSearch) {
  ChatState s = people();
  // No name contains this text, so a list that applied the search would come out empty.
  s.friend_search = "zzz";
  EXPECT_EQ(incoming_request_count(s), 2u);
  const SidebarFriends lists = sidebar_friends_lists(s);
  auto names = [](const std::vector<const UserProfile*>& list) {
    std::string out;
    for (const UserProfile* u : list) out += u->display_name + ",";
    return out;
  };
  // The page puts Élio before Davi because he is present; the sidebar's requests skip that
  // sorting, while its online and offline lists are in name order.
  EXPECT_EQ(names(lists.requests), "Davi,Élio,") << "in list order";
  EXPECT_EQ(names(lists.online), "BIA,Ema,");
  EXPECT_EQ(names(lists.offline), "Ana,bia,");
}

}  // namespace
}  // namespace tegul::chat
