/*
 * Keeps the server, channel and conversation lists of one ChatState current by editing them in
 * place. Server channels sit in per-server lists ordered by position, while direct and group
 * conversations share one list that new entries join at the front. Functions that return a
 * ChatAction may ask for a channel to be opened as a consequence, and an empty action means
 * nothing follows. Member lists load on demand: members_fetch_due marks a server as asked for, and
 * apply_guild_member takes back both the list and the mark.
 */
#include "screens/chat/lists.hpp"

#include <algorithm>
#include <limits>

#include "screens/chat/appliers.hpp"
#include "screens/chat/dialogs/inbox.hpp"
#include "screens/chat/feed/typing.hpp"
#include "screens/chat/servers/icons.hpp"
#include "screens/chat/servers/server_settings.hpp"
#include "screens/chat/navigation.hpp"
#include "screens/chat/feed/store.hpp"
#include "screens/chat/text.hpp"

namespace tegul::chat {
namespace {

using records::ChannelType;

template <class T>
auto find_by_id(std::vector<T>& items, const Id& id) {
  return std::find_if(items.begin(), items.end(), [&](const T& item) { return item.id == id; });
}

// The own user is skipped, so a status carried in a recipient list cannot overwrite the one held
// for this account.
void record_statuses(ChatState& s, const Channel& conversation) {
  for (const auto& r : conversation.recipients) {
    if (r.id != s.own_user.id) s.user_statuses[r.id] = r.status;
  }
}

}  // namespace

void apply_guild(ChatState& s, Guild server) { apply_guilds(s, {std::move(server)}); }

// Dropping the loaded list and the asked mark together is what lets members_fetch_due ask for this
// server again; with the mark left in place the list would stay missing.
void apply_guild_member(ChatState& s, const Id& server) {
  auto g = find_by_id(s.servers.edit(), server);
  // The count stops at the type's maximum instead of wrapping round to zero.
  if (g != s.servers.end() && g->member_count < std::numeric_limits<std::uint32_t>::max()) ++g->member_count;
  s.server_members.erase(server);
  s.member_fetches.erase(server);
}

ChatAction apply_channels_loaded(ChatState& s, const Id& server, std::vector<Channel> channels) {
  // Channels with equal positions keep the order they arrived in. apply_channel_update relies on
  // this sorting when it searches for a new channel's place.
  std::stable_sort(channels.begin(), channels.end(),
                   [](const Channel& a, const Channel& b) { return a.position < b.position; });
  // Both calls read the list, so they come before it is moved into the state.
  place_server_channels(s, server, channels);
  name_mention_places(s, channels);
  s.server_channels[server] = std::move(channels);
  // A list that arrives after another server was selected, or while a conversation is open, is
  // stored without changing what is on screen.
  if (s.selected_server != server || s.open_conversation) return {};
  if (auto channel = guild_default_channel(s, server)) return open_channel(s, *channel);
  return {};
}

void apply_channel_update(ChatState& s, Channel channel) {
  if (channel.guild_id) {
    auto list = s.server_channels.find(*channel.guild_id);
    // Without a loaded list there is nothing to update, and creating one here would make a single
    // channel look like the whole server.
    if (list == s.server_channels.end()) return;
    auto it = find_by_id(list->second, channel.id);
    if (it == list->second.end()) {
      // A new channel takes its place by position, after those it ties with.
      auto place = std::upper_bound(list->second.begin(), list->second.end(), channel.position,
                                    [](std::int32_t p, const Channel& c) { return p < c.position; });
      // With positions 1, 2, 2 and 5, a new channel at 2 goes in just before the 5.
      list->second.insert(place, std::move(channel));
    } else if (!(s.channel_drag && s.channel_drag->moved)) {
      *it = std::move(channel);
    }
    return;
  }
  if (s.open_conversation == channel.id) s.group_name_edit = channel.name;
  auto it = find_by_id(s.conversations.edit(), channel.id);
  if (it == s.conversations.end()) {
    s.conversations.insert(s.conversations.begin(), std::move(channel));
    refresh_art_targets(s);
    return;
  }
  // Both owners are compared before the stored record is replaced, so the notice appears on the
  // update that hands ownership over and not on later ones.
  bool now_owner = channel.owner_id == s.own_user.id;
  bool was_owner = it->owner_id == s.own_user.id;
  if (now_owner && !was_owner) {
    std::string title = conversation_title(s, channel);
    s.notice = fill_placeholder(tr("Você agora é o dono de {dm_title}."), "{dm_title}", title);
  }
  *it = std::move(channel);
  refresh_art_targets(s);
}

ChatAction apply_channel_deleted(ChatState& s, const Id& channel) {
  if (s.mute_dialog && s.mute_dialog->target_id == channel) s.mute_dialog.reset();  // nothing left to mute
  // Server lists are searched first and a hit returns from inside the loop, so the code after it
  // runs just for ids found in no server list.
  for (auto& [server, channels] : s.server_channels) {
    auto it = find_by_id(channels, channel);
    if (it == channels.end()) continue;
    Id owner = server;
    channels.erase(it);
    forget_conversation(s, channel);
    if (s.channel_editor && s.channel_editor->channel == channel) s.channel_editor.reset();
    if (s.room_permissions_editor && s.room_permissions_editor->channel_id == channel) s.room_permissions_editor.reset();
    if (s.open_conversation != channel) return {};
    close_open_conversation(s);
    // The channel has already left the list at this point, so a default chosen from that list
    // cannot be the deleted one.
    if (auto next = guild_default_channel(s, owner)) return open_channel(s, *next);
    return {};
  }
  if (s.group_dialog && s.group_dialog->target == channel) s.group_dialog.reset();
  std::erase_if(s.conversations.edit(), [&](const Channel& c) { return c.id == channel; });
  forget_conversation(s, channel);
  refresh_art_targets(s);
  if (s.open_conversation == channel) close_open_conversation(s);
  return {};
}

void upsert_direct_conversation(ChatState& s, Channel conversation) {
  record_statuses(s, conversation);
  auto it = find_by_id(s.conversations.edit(), conversation.id);
  if (it != s.conversations.end()) {
    *it = std::move(conversation);
  } else {
    s.conversations.insert(s.conversations.begin(), std::move(conversation));
  }
  refresh_art_targets(s);
}

ChatAction apply_dm_opened(ChatState& s, Channel conversation) {
  // The id is copied first because the conversation is moved away on the next line.
  Id id = conversation.id;
  upsert_direct_conversation(s, std::move(conversation));
  return open_dm_by_id(s, id);
}

void clear_online_users(ChatState& s) { s.online_users.clear(); }

void set_user_online(ChatState& s, const Id& user, bool online) {
  if (online) {
    s.online_users.insert(user);
  } else {
    s.online_users.erase(user);
  }
}

std::optional<Id> members_fetch_due(ChatState& s) {
  // A list asked for again is waited for again, whatever stopped the last one.
  auto due = [&](const Id& server) {
    // The insert is both test and mark: it fails for a server already asked for, which stops a
    // second request while the first is under way.
    if (s.server_members.contains(server) || !s.member_fetches.insert(server).second) return false;
    s.member_fetch_errors.erase(server);
    return true;
  };
  // due() comes last because it marks the server; run before the other conditions, it would record
  // a request that is never made.
  if (s.selected_server && s.prefs.show_members && due(*s.selected_server)) return s.selected_server;
  // A server settings section that lists the members loads them, whether or
  // not the member panel is shown.
  if (server_settings_lists_members(s) && due(s.server_settings->server_id)) return s.server_settings->server_id;
  return std::nullopt;
}

// Hands out a copy, so the result stays valid when the lists change afterwards.
std::optional<Channel> open_channel_record(const ChatState& s) {
  if (!s.open_conversation) return std::nullopt;
  if (const Channel* c = find_channel_by_id(s, *s.open_conversation)) return *c;
  return std::nullopt;
}

bool in_call_with_user(const ChatState& s, const Id& user) {
  if (!s.call_ui) return false;
  for (const auto& c : s.conversations) {
    if (c.channel_type != ChannelType::direct) continue;
    bool with_user =
        std::any_of(c.recipients.begin(), c.recipients.end(), [&](const UserProfile& r) { return r.id == user; });
    // The first direct conversation with the user decides, so sharing a group call with them gives
    // false.
    if (with_user) return c.id == s.call_ui->channel;
  }
  return false;
}

}  // namespace tegul::chat
