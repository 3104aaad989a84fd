/*
 * Keeps member lists named and sorted, beside a store of per-server profiles. A fetched list or a
 * changed profile goes through apply_server_profiles_to_members, which sets nicknames and sorts,
 * and then store_members, which puts the list into the state. A server's profiles carry a loaded
 * flag: until it is set, a missing profile says nothing about the member, and nicknames stay as
 * the list brought them. Channel records that arrive singly are also merged into their lists here.
 */
#include "screens/chat/servers/members.hpp"

#include <algorithm>
#include <numeric>

#include "screens/chat/lists.hpp"
#include "screens/chat/text.hpp"

namespace tegul::chat {
namespace {

struct MemberKey {
  bool owner = false;
  std::string name;
  Id user;
  std::size_t position = 0;
};

// Owners come first, then the order goes by lower-cased name, user id and original position. The
// position differs for each key of a list, so no two keys tie.
bool before(const MemberKey& a, const MemberKey& b) {
  if (a.owner != b.owner) return a.owner;
  if (a.name != b.name) return a.name < b.name;
  if (a.user != b.user) return a.user < b.user;
  return a.position < b.position;
}

}  // namespace

void server_profile_store(ChatState& s, const Id& server, records::ServerProfile profile) {
  Id user = profile.user_id;
  s.server_profiles[server].by_user[user] = std::move(profile);
}

const records::ServerProfile* server_profile_for(const ChatState& s, const Id& server, const Id& user) {
  auto profiles = s.server_profiles.find(server);
  if (profiles == s.server_profiles.end()) return nullptr;
  auto it = profiles->second.by_user.find(user);
  // The pointer leads into the store, so it is for use at once, not for keeping across a change to
  // the profiles.
  return it == profiles->second.by_user.end() ? nullptr : &it->second;
}

void apply_server_profiles_to_members(const ChatState& s, const Id& server, bool loaded, std::vector<Member>& members) {
  if (loaded) {
    for (auto& m : members) {
      const records::ServerProfile* profile = server_profile_for(s, server, m.user.id);
      // A member with no profile, or whose profile has no name, loses the old nickname, so a
      // removed one does not linger.
      m.nickname = profile ? profile->display_name : std::nullopt;
    }
  }
  if (members.size() < 2) return;
  std::vector<MemberKey> keys;
  keys.reserve(members.size());
  for (std::size_t i = 0; i < members.size(); ++i) {
    const Member& m = members[i];
    // A nickname of blanks only sorts by the display name instead.
    bool named = m.nickname && !trim(*m.nickname).empty();
    keys.push_back({m.is_owner, to_lower(named ? *m.nickname : m.user.display_name), m.user.id, i});
  }
  std::stable_sort(keys.begin(), keys.end(), before);
  std::vector<Member> sorted;
  sorted.reserve(members.size());
  // Each position occurs once among the keys, so no member is moved from twice.
  for (const auto& k : keys) sorted.push_back(std::move(members[k.position]));
  members = std::move(sorted);
}

namespace {

// The server's member list kept; the menu of someone no longer listed goes
// with them: were they to come back, it would open again by itself.
void store_members(ChatState& s, const Id& server, std::vector<Member> members) {
  if (auto& settings = s.server_settings; settings && settings->server_id == server && settings->member_menu &&
      std::none_of(members.begin(), members.end(), [&](const Member& m) { return m.user.id == *settings->member_menu; })) {
    settings->member_menu.reset();
  }
  s.server_members[server] = std::move(members);
}

}  // namespace

void refresh_member_profile(ChatState& s, const Id& server) {
  auto list = s.server_members.find(server);
  if (list == s.server_members.end()) return;
  // The stored list is moved from until store_members puts the sorted one back, so nothing in
  // between may read it from the state.
  std::vector<Member> members = std::move(list->second);
  auto profiles = s.server_profiles.find(server);
  bool loaded = profiles != s.server_profiles.end() && profiles->second.loaded;
  apply_server_profiles_to_members(s, server, loaded, members);
  store_members(s, server, std::move(members));
}

void apply_server_profile_update(ChatState& s, const records::ServerProfileUpdate& u) {
  server_profile_store(s, u.guild_id, records::ServerProfile{u.user_id, u.display_name, u.avatar_url, u.bio});
  refresh_member_profile(s, u.guild_id);
}

void apply_members_loaded(ChatState& s, const Id& server, std::vector<Member> members) {
  for (const auto& m : members) {
    // The user's own status is skipped, so a fetched list does not overwrite it.
    if (m.user.id != s.own_user.id) s.user_statuses[m.user.id] = m.user.status;
  }
  auto profiles = s.server_profiles.find(server);
  bool loaded = profiles != s.server_profiles.end() && profiles->second.loaded;
  apply_server_profiles_to_members(s, server, loaded, members);
  store_members(s, server, std::move(members));
  s.member_fetch_errors.erase(server);
}

void apply_members_failed(ChatState& s, const Id& server, std::string text) {
  if (s.server_members.contains(server)) return;  // a list loaded meanwhile stays
  s.member_fetch_errors[server] = std::move(text);
}

void apply_channel_upsert(ChatState& s, Channel channel) {
  if (!channel.guild_id) {
    upsert_direct_conversation(s, std::move(channel));
    return;
  }
  auto list = s.server_channels.find(*channel.guild_id);
  // A server whose channels are not held yet is skipped rather than given a list of just this one.
  if (list == s.server_channels.end()) return;
  auto& channels = list->second;
  // A channel already listed under this id stays as it is; the new record's fields are not copied
  // over.
  if (std::any_of(channels.begin(), channels.end(), [&](const Channel& c) { return c.id == channel.id; })) return;
  channels.push_back(std::move(channel));
  // Stable, so channels at equal positions keep their order and the new one comes after them.
  std::stable_sort(channels.begin(), channels.end(),
                   [](const Channel& a, const Channel& b) { return a.position < b.position; });
}

bool server_profiles_due(ChatState& s, const Id& server, Instant now) {
  ServerProfiles& book = s.server_profiles[server];
  // With no request under way, profiles asked for at second 0 are not due at 299 and are due at
  // 300. While requesting stays set the answer is false, however much time has passed.
  if (book.requesting || (book.requested_at && now - *book.requested_at < server_profiles_refresh)) return false;
  book.requested_at = now;
  book.requesting = true;
  return true;
}

}  // namespace tegul::chat
