/*
 * Builds the friend lists by filtering the relationships, sorting what is left and splitting it
 * into groups. Presence is looked up on each call, so a list reflects the state at that moment.
 * The results point into the state's relationships and must not be kept once that list changes.
 */
#include "screens/chat/people/friends_page.hpp"

#include <algorithm>
#include <string>

#include "models/unicode.hpp"
#include "screens/chat/feed/mentions.hpp"
#include "screens/chat/text.hpp"

namespace tegul::chat {
namespace {

using records::Relationship;
using records::RelationshipKind;

// The all tab keeps friends and received requests but not sent ones; pending keeps both directions
// of request. A tab value outside the enum falls through to the end and keeps nothing.
bool kept_by_tab(FriendsTab tab, RelationshipKind kind, bool present) {
  switch (tab) {
    case FriendsTab::online: return kind == RelationshipKind::friend_ && present;
    case FriendsTab::all: return kind != RelationshipKind::outgoing;
    case FriendsTab::pending: return kind != RelationshipKind::friend_;
    case FriendsTab::blocked: return false;
  }
  return false;
}

// Each kind needs its own rank: friends_page_sections starts a section wherever the kind changes,
// so two kinds sharing a rank could mix and split into several sections.
int kind_rank(RelationshipKind kind) {
  switch (kind) {
    case RelationshipKind::incoming: return 0;
    case RelationshipKind::friend_: return 1;
    case RelationshipKind::outgoing: return 2;
  }
  return 1;
}

}  // namespace

std::vector<FriendsSection> friends_page_sections(const ChatState& s) {
  const auto tab = static_cast<FriendsTab>(s.friends_tab);
  const std::string query = to_lower(models::trim_white_space(s.friend_search));
  struct Kept {
    int rank;
    bool offline;
    std::string name;
    const Relationship* entry;
  };
  std::vector<Kept> kept;
  for (const Relationship& r : s.relationships) {
    const bool present = user_presence(s, r.user.id) != 0;
    if (!kept_by_tab(tab, r.kind, present)) continue;
    std::string name = to_lower(r.user.display_name);
    // The search matches any part of the display name or the username, ignoring case; a blank
    // search keeps everyone.
    if (!query.empty() && name.find(query) == std::string::npos &&
        to_lower(r.user.username).find(query) == std::string::npos)
      continue;
    kept.push_back({kind_rank(r.kind), !present, std::move(name), &r});
  }
  // Rank decides first, then presence, then name. An online "Zeca" therefore comes before an
  // offline "Ana" when both are friends. Equal entries stay in list order.
  std::stable_sort(kept.begin(), kept.end(), [](const Kept& a, const Kept& b) {
    if (a.rank != b.rank) return a.rank < b.rank;
    if (a.offline != b.offline) return !a.offline;
    return a.name < b.name;
  });
  std::vector<FriendsSection> out;
  for (const Kept& k : kept) {
    if (out.empty() || out.back().kind != k.entry->kind) out.push_back({k.entry->kind, {}});
    out.back().entries.push_back(k.entry);
  }
  return out;
}

std::uint32_t incoming_request_count(const ChatState& s) {
  return static_cast<std::uint32_t>(std::count_if(s.relationships.begin(), s.relationships.end(), [](const Relationship& r) {
    return r.kind == RelationshipKind::incoming;
  }));
}

SidebarFriends sidebar_friends_lists(const ChatState& s) {
  SidebarFriends out;
  std::vector<std::pair<std::string, const records::UserProfile*>> friends;
  for (const Relationship& r : s.relationships) {
    if (r.kind == RelationshipKind::incoming) out.requests.push_back(&r.user);
    if (r.kind == RelationshipKind::friend_) friends.emplace_back(to_lower(r.user.display_name), &r.user);
  }
  std::stable_sort(friends.begin(), friends.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
  // The friends are sorted once before the split, so both lists come out in name order.
  for (const auto& [name, user] : friends) (user_presence(s, user->id) != 0 ? out.online : out.offline).push_back(user);
  return out;
}

}  // namespace tegul::chat
