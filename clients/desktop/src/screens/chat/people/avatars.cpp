/*
 * Turns the profiles now on screen into picture downloads and files the results when they arrive.
 * A pass first gathers candidates in a fixed order, then drops those that are cached, already
 * running or waiting after a failure, and hands the rest to the caller. That order is the
 * priority, since only a few downloads may run at once. Each pass also records which address every
 * key should show, and a finished download is checked against that record, so a late result cannot
 * replace a newer picture.
 */
#include "screens/chat/people/avatars.hpp"

#include <algorithm>
#include <cmath>
#include <set>

#include "models/profile.hpp"
#include "perf/counters.hpp"
#include "screens/chat/pickers/art.hpp"
#include "screens/chat/servers/members.hpp"
#include "screens/chat/feed/mentions.hpp"
#include "screens/chat/indexes.hpp"
#include "screens/chat/navigation.hpp"
#include "screens/chat/servers/server_profile_book.hpp"

namespace tegul::chat {
namespace {

constexpr std::size_t max_in_flight = 6;
constexpr std::size_t member_rows_above = 10;
constexpr std::size_t member_rows_taken = 50;
constexpr std::size_t conversations_taken = 40;

using Candidates = std::vector<std::pair<AvatarKey, std::optional<std::string>>>;

// The user as shown in the selected server: its server name and picture win.
UserProfile in_server(const ChatState& s, const UserProfile& user) {
  if (!s.selected_server) return user;
  const records::ServerProfile* profile = server_profile_for(s, *s.selected_server, user.id);
  if (!profile) return user;
  return models::effective_member_profile(user, *profile);
}

// Lists up to 50 member rows, starting 10 above the scroll position. With 25 rows scrolled past,
// skip is 15; sections of 8 and 20 members then lose 8 and 7, so listing starts at index 7 of the
// second. Rows whose key is already listed still count towards the 50.
void member_rows(const ChatState& s, Candidates& out) {
  if (!s.prefs.show_members) return;
  const auto index = member_list_index(s);
  if (!index) return;
  // A section's members are positions in this vector, and at() throws for an absent server, so an
  // index must only exist for a server whose members are loaded.
  const std::vector<Member>& members = s.server_members.at(index->server);
  // Clamping to zero matters because converting a negative float to an unsigned type is undefined.
  const auto rows_scrolled = static_cast<std::size_t>(std::floor(std::max(0.0f, s.members_scroll) / member_list_row_height));
  std::size_t skip = rows_scrolled > member_rows_above ? rows_scrolled - member_rows_above : 0;
  std::size_t taken = 0;
  for (const auto& section : index->sections) {
    // Whole sections above the rows wanted are passed over at once.
    if (skip >= section.members.size()) {
      skip -= section.members.size();
      continue;
    }
    for (std::size_t i = skip; i < section.members.size(); ++i) {
      if (taken++ == member_rows_taken) return;
      avatar_fetch_key(out, in_server(s, members[section.members[i]].user));
    }
    skip = 0;
  }
}

void message_authors(const ChatState& s, Candidates& out) {
  if (!s.open_conversation) return;
  auto tree = s.messages.find(*s.open_conversation);
  if (tree == s.messages.end()) return;
  for (MessageId id : visible_message_window(s)) {
    auto m = tree->second.find(id);
    if (m == tree->second.end()) continue;
    UserProfile author = in_server(s, m->second.author);
    // An author without an address is left out: once listed, it would make avatars_to_fetch evict
    // the picture cached under that key.
    if (author.avatar_url) avatar_fetch_key(out, author);
  }
}

// Earlier entries get the free download slots first, and the first profile listed for a key
// decides its address.
Candidates collect(const ChatState& s) {
  Candidates out;
  avatar_fetch_key(out, s.own_user);
  // Rooms in channel order, so which pictures come first never depends on
  // the map's order.
  std::vector<const records::VoiceRoom*> rooms;
  for (const auto& [id, room] : s.voice_rooms) rooms.push_back(&room);
  std::sort(rooms.begin(), rooms.end(), [](auto* a, auto* b) { return a->channel_id < b->channel_id; });
  for (const auto* room : rooms) {
    for (const auto& member : room->participants) avatar_fetch_key(out, member.user);
  }
  if (s.call_ui && s.call_ui->call) {
    for (const auto& person : s.call_ui->call->participants) avatar_fetch_key(out, person.user);
  }
  if (s.user_card) avatar_fetch_key(out, in_server(s, *s.user_card));
  if (auto draft = server_profile_draft(s)) avatar_fetch_key(out, *draft);
  member_rows(s, out);
  std::size_t shown = std::min(s.conversations.size(), conversations_taken);
  for (std::size_t i = 0; i < shown; ++i) {
    for (const auto& r : s.conversations[i].recipients) avatar_fetch_key(out, r);
  }
  message_authors(s, out);
  return out;
}

}  // namespace

// One person can have two keys, one for a server-specific picture and one for the general one, so
// both can be cached side by side.
AvatarKey avatar_key_for(const UserProfile& profile) {
  if (profile.avatar_url) {
    if (auto member = models::member_avatar_key(*profile.avatar_url)) return member->bytes;
  }
  return profile.id.bytes;
}

void avatar_fetch_key(Candidates& list, const UserProfile& profile) {
  AvatarKey key = avatar_key_for(profile);
  bool listed = std::any_of(list.begin(), list.end(), [&](const auto& entry) { return entry.first == key; });
  if (!listed) list.emplace_back(key, profile.avatar_url);
}

std::vector<AvatarFetch> avatars_to_fetch(ChatState& s, Instant now) {
  Candidates candidates = collect(s);
  std::vector<AvatarFetch> out;
  std::set<AvatarKey> shown;
  for (auto& [key, url] : candidates) {
    shown.insert(key);
    // A listed profile without an address has no picture any more, so the cached one goes. Erasing
    // the wanted entry also makes apply_avatar_loaded drop a download still running for this key.
    if (!url) {
      s.avatar_wanted.erase(key);
      themes::avatar_cache_evict(key);
      continue;
    }
    s.avatar_wanted[key] = *url;
    auto failed = s.avatar_failures.find(*url);
    if (failed != s.avatar_failures.end() && waiting_to_retry(failed->second, now)) continue;
    if (themes::avatar_cache_url(key) == *url) continue;
    if (s.avatar_in_flight.contains(*url)) continue;
    // The loop goes on when all slots are taken, because later keys must still reach the shown set
    // and have their wanted address updated.
    if (s.avatar_in_flight.size() >= max_in_flight) continue;
    // The address is copied into the running set before the next line moves it away.
    s.avatar_in_flight.insert(*url);
    out.emplace_back(key, std::move(*url));
  }
  themes::avatar_cache_touch_and_trim(shown);
  return out;
}

void apply_avatar_loaded(ChatState& s, const AvatarKey& key, const std::string& url,
                         std::optional<themes::AvatarPictures> result, Instant now) {
  // The slot is freed before the result is looked at, so a failed download does not hold one of
  // the six places.
  s.avatar_in_flight.erase(url);
  if (!result) {
    record_fetch_failure(s.avatar_failures[url], now);
    return;
  }
  s.avatar_failures.erase(url);
  perf::cache_stats()[perf::Cache::foto].misses.fetch_add(1, std::memory_order_relaxed);
  auto wanted = s.avatar_wanted.find(key);
  // The picture may have changed while this download ran. A result for an older address is dropped
  // here, and the revision only moves when the cache really changed.
  if (wanted != s.avatar_wanted.end() && wanted->second == url) {
    themes::avatar_cache_put(key, url, std::move(*result));
    ++s.pictures_revision;
  }
}

}  // namespace tegul::chat
