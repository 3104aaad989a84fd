/*
 * Folds gateway events and send results into one ChatState that the rest of the chat screen reads.
 * A Ready is treated as the full truth: servers and conversations it does not list are torn down
 * through the same functions that handle single removals, then the listed ones are merged or
 * swapped in. Removing a server walks its channels and forgets each as a conversation, so cached
 * messages, attachment previews and marks go before the channel list itself. Server list changes
 * end with refresh_art_targets, which has to see the list as it now stands.
 */
#include "screens/chat/appliers.hpp"

#include <algorithm>

#include "screens/chat/pickers/attachment_cache.hpp"
#include "screens/chat/servers/icons.hpp"
#include "screens/chat/feed/store.hpp"
#include "screens/chat/navigation.hpp"

namespace tegul::chat {
namespace {

// Gathers ids into a set, so that checking each held item against a new list does not scan that
// list every time.
template <class T>
IdSet ids_of(const std::vector<T>& items) {
  IdSet out;
  for (const auto& item : items) out.insert(item.id);
  return out;
}

// Copies the picture alone, and only between profiles with the same id; other fields of the held
// profile keep their values.
void set_avatar(UserProfile& user, const UserProfile& from) {
  if (user.id == from.id) user.avatar_url = from.avatar_url;
}

}  // namespace

// The counter is created on the first call and shared by all callers; being atomic, it can be read
// while apply_ready stores a new value.
std::atomic<std::uint64_t>& message_cache_bytes() {
  static std::atomic<std::uint64_t> bytes{0};
  return bytes;
}

void forget_conversation(ChatState& s, const Id& conversation) {
  if (auto tree = s.messages.find(conversation); tree != s.messages.end()) {
    std::vector<Message> gone;
    gone.reserve(tree->second.size());
    // Messages are moved out to avoid copying, which leaves hollow ones in the tree, so the tree
    // must be erased right after.
    tree->second.edit_all([&](Message& m) { gone.push_back(std::move(m)); });
    s.messages.erase(tree);
    forget_attachment_media(s, std::move(gone));
  }
  s.pins.erase(conversation);
  s.history_in_flight.erase(conversation);
  s.history_complete.erase(conversation);
  s.read_marks_sent.erase(conversation);
  std::erase(s.recent_conversations, conversation);
  // Its incoming call goes with it: nothing is left to answer or ring.
  if (s.ringing_call && s.ringing_call->invite.channel_id == conversation) s.ringing_call.reset();
}

void apply_guilds(ChatState& s, std::vector<Guild> servers) {
  // A known server is replaced in its place and a new one goes to the end: holding A, B and
  // receiving B, C gives A, B, C. Servers absent from the input stay, so removal is left to the
  // callers.
  for (auto& g : servers) {
    auto it = std::find_if(s.servers.begin(), s.servers.end(), [&](const Guild& old) { return old.id == g.id; });
    if (it != s.servers.end()) {
      *it = std::move(g);
    } else {
      s.servers.push_back(std::move(g));
    }
  }
  refresh_art_targets(s);
}

void apply_guild_deleted(ChatState& s, const Id& server) {
  std::erase_if(s.servers.edit(), [&](const Guild& g) { return g.id == server; });
  refresh_art_targets(s);
  if (auto channels = s.server_channels.find(server); channels != s.server_channels.end()) {
    // The loop reads the channel list kept in server_channels, so that entry is erased only once
    // the loop is done.
    for (const auto& c : channels->second) {
      if (s.mute_dialog && s.mute_dialog->target_id == c.id) s.mute_dialog.reset();
      forget_conversation(s, c.id);
      if (s.open_conversation == c.id) close_open_conversation(s);
    }
    s.server_channels.erase(channels);
  }
  s.server_members.erase(server);
  s.member_fetches.erase(server);
  s.server_roles.erase(server);
  s.server_permissions.erase(server);
  s.server_profiles.erase(server);
  if (s.server_profile_editor && s.server_profile_editor->target == server) s.server_profile_editor.reset();
  // Nothing is left to administer: its settings and editors would only send
  // requests about a server the user no longer sees.
  if (s.server_settings && s.server_settings->server_id == server) s.server_settings.reset();
  if (s.channel_editor && s.channel_editor->server == server) s.channel_editor.reset();
  if (s.room_permissions_editor && s.room_permissions_editor->server_id == server) s.room_permissions_editor.reset();
  if (s.invite_dialog && s.invite_dialog->server == server) s.invite_dialog.reset();
  if (s.mute_dialog && s.mute_dialog->target_id == server) s.mute_dialog.reset();
  // The window goes home: a side with no server chosen reads as "no servers
  // at all", though the user may still be in others.
  if (s.selected_server == server) {
    s.selected_server.reset();
    s.home_selected = true;
    s.open_conversation.reset();
  }
}

void apply_ready(ChatState& s, std::vector<Guild> servers, std::vector<Channel> conversations) {
  IdSet listed = ids_of(servers);
  // Ids are collected first because apply_guild_deleted erases from s.servers, which would break a
  // loop still running over it.
  std::vector<Id> gone;
  for (const auto& g : s.servers) {
    if (!listed.contains(g.id)) gone.push_back(g.id);
  }
  for (const auto& id : gone) apply_guild_deleted(s, id);
  apply_guilds(s, std::move(servers));

  IdSet listed_conversations = ids_of(conversations);
  // This compares against the old list, so it has to run before the new conversations replace it
  // below.
  for (const auto& c : s.conversations) {
    if (listed_conversations.contains(c.id)) continue;
    forget_conversation(s, c.id);
    if (s.open_conversation == c.id) s.open_conversation.reset();
  }
  for (const auto& c : conversations) {
    for (const auto& r : c.recipients) {
      if (r.id != s.own_user.id) s.user_statuses[r.id] = r.status;
    }
  }
  s.conversations = std::move(conversations);
  refresh_art_targets(s);

  // Only the open conversation keeps its history. The others lose their marks together with their
  // messages, or an emptied history would still count as complete or under way.
  for (auto it = s.messages.begin(); it != s.messages.end();) {
    if (s.open_conversation == it->first) {
      ++it;
      continue;
    }
    s.history_in_flight.erase(it->first);
    s.history_complete.erase(it->first);
    it = s.messages.erase(it);
  }
  std::uint64_t count = 0;
  for (const auto& [id, tree] : s.messages) count += tree.size();
  // An estimate at 1024 bytes a message, not a measurement: 3 messages left give 3072.
  message_cache_bytes().store(count * 1024, std::memory_order_release);
}

void apply_user_update(ChatState& s, UserProfile user) {
  // The own status is not recorded here; for the own user only the avatar is taken over.
  if (user.id != s.own_user.id) {
    s.user_statuses[user.id] = user.status;
  } else {
    s.own_user.avatar_url = user.avatar_url;
  }
  for (auto& [server, members] : s.server_members) {
    for (auto& m : members) set_avatar(m.user, user);
  }
  for (auto& c : s.conversations) {
    for (auto& r : c.recipients) set_avatar(r, user);
  }
  if (s.user_card) set_avatar(*s.user_card, user);
  if (!user.avatar_url) themes::avatar_cache_evict(user.id.bytes);
}

// The result is moved from on success only, so both failure paths can still read its error. The
// connection state chooses which outbox rule decides about a retry.
std::optional<RetryDelay> apply_send_finished(ChatState& s, std::uint64_t local_id,
                                              tl::expected<Message, ServiceError> result) {
  if (result) {
    outbox_remove(s.outbox, local_id);
    apply_message_created(s, std::move(*result));
    return std::nullopt;
  }
  if (s.connection_state == 2) return outbox_send_failed_offline(s.outbox, local_id, result.error());
  return outbox_send_failed(s.outbox, local_id, result.error());
}

}  // namespace tegul::chat
