/*
 * Moves the chat state between servers, the home view and conversations, and works out what the
 * views show of it. The navigation functions edit ChatState in place and return a ChatAction for
 * the caller to carry out, empty when there is nothing to do next. Entering a conversation goes
 * through open_channel, which resets what was begun in the old one, puts the new one first in the
 * recent list and then evicts the histories outside that list. Reconnecting and the add-friend
 * dialog work on the same state in the same way.
 */
#include "screens/chat/navigation.hpp"

#include <algorithm>
#include <limits>

#include "screens/chat/appliers.hpp"
#include "screens/chat/people/profile.hpp"
#include "screens/chat/feed/store.hpp"
#include "screens/chat/text.hpp"

namespace tegul::chat {
namespace {

using records::ChannelType;

void reset_conversation_state(ChatState& s) {
  s.message_menu.reset();
  s.delete_confirm.reset();
  s.editing.reset();
  s.reply_to.reset();
  s.pins_open = false;
  s.find_bar.reset();
  s.details_toggle.reset();
  s.scroll_target.reset();
  s.pending_jump.reset();
}

// Keeps histories of recent conversations alone, so the list must already hold the conversation
// being opened, or its own history would go too.
void evict_stale_histories(ChatState& s) {
  IdSet keep(s.recent_conversations.begin(), s.recent_conversations.end());
  std::uint64_t held = 0;
  for (auto it = s.messages.begin(); it != s.messages.end();) {
    if (keep.contains(it->first)) {
      held += it->second.size();
      ++it;
      continue;
    }
    // These marks describe the history being dropped; left behind, they would speak for messages
    // no longer held.
    s.history_in_flight.erase(it->first);
    s.history_complete.erase(it->first);
    it = s.messages.erase(it);
  }
  // An estimate at 1024 bytes a message: 200 kept messages are stored as 204800.
  message_cache_bytes().store(held * 1024, std::memory_order_release);
}

}  // namespace

// The rows point into the given vector, which must outlive them unchanged. A loose channel at
// position 0, a category at 1 and its child at 0 come out as loose channel, category, child, since
// a child's position counts only within its category.
std::vector<TreeRow> sorted_channel_tree(const std::vector<Channel>& channels) {
  // Gathered in a pass of its own because a child may be listed before its category. A channel
  // whose parent is not found here stays at the top level instead of vanishing.
  IdSet categories;
  for (const auto& c : channels) {
    if (c.channel_type == ChannelType::category) categories.insert(c.id);
  }
  auto by_position = [](const Channel* a, const Channel* b) { return a->position < b->position; };
  std::vector<const Channel*> top;
  IdMap<std::vector<const Channel*>> children;
  for (const auto& c : channels) {
    if (c.channel_type != ChannelType::category && c.parent_id && categories.contains(*c.parent_id)) {
      children[*c.parent_id].push_back(&c);
    } else {
      top.push_back(&c);
    }
  }
  // Stable, so channels sharing a position keep the order they came in.
  std::stable_sort(top.begin(), top.end(), by_position);
  std::vector<TreeRow> rows;
  for (const Channel* c : top) {
    rows.push_back({c, false});
    auto kids = children.find(c->id);
    if (c->channel_type != ChannelType::category || kids == children.end()) continue;
    std::stable_sort(kids->second.begin(), kids->second.end(), by_position);
    for (const Channel* k : kids->second) rows.push_back({k, true});
  }
  return rows;
}

// Picks the first text channel as displayed, not as stored. Gives nothing both when the server's
// channels are not loaded and when none is a text channel.
std::optional<Id> guild_default_channel(const ChatState& s, const Id& server) {
  auto channels = s.server_channels.find(server);
  if (channels == s.server_channels.end()) return std::nullopt;
  for (const auto& row : sorted_channel_tree(channels->second)) {
    if (row.channel->channel_type == ChannelType::text) return row.channel->id;
  }
  return std::nullopt;
}

ChatAction select_server(ChatState& s, const Id& server) {
  if (s.selected_server == server) return {};
  s.selected_server = server;
  s.home_selected = false;
  // With nothing open, open_channel sees a change of conversation and runs its full reset.
  s.open_conversation.reset();
  s.cached_invite_code.reset();
  if (auto channel = guild_default_channel(s, server)) return open_channel(s, *channel);
  return {ActionTag::load_server, server};
}

ChatAction open_channel(ChatState& s, const Id& conversation) {
  // Opening the conversation already open keeps its edit, reply and menus, but still asks for the
  // newest messages below.
  if (s.open_conversation != conversation) reset_conversation_state(s);
  s.open_conversation = conversation;
  // A kept draft returns only to its own conversation and only into an empty field, so it never
  // overwrites text already there.
  if (s.kept_draft && s.kept_draft->first == conversation && s.draft.empty()) {
    s.draft = std::move(s.kept_draft->second);
    s.kept_draft.reset();
  }
  // Removing before inserting keeps each id in the list once. With nine others held, the new one
  // goes first and the last falls off.
  std::erase(s.recent_conversations, conversation);
  s.recent_conversations.insert(s.recent_conversations.begin(), conversation);
  if (s.recent_conversations.size() > recent_limit) s.recent_conversations.resize(recent_limit);
  evict_stale_histories(s);
  s.feed_bottom_distance = 0;
  s.new_below_count = 0;
  s.group_name_edit.clear();
  for (const auto& c : s.conversations) {
    if (c.id == conversation && c.channel_type == ChannelType::group) s.group_name_edit = c.name;
  }
  return {ActionTag::fetch_newest, conversation};
}

void close_open_conversation(ChatState& s) {
  reset_conversation_state(s);
  s.open_conversation.reset();
}

// Acts only while nothing is chosen, so a later call does not pull the user away from where they
// are.
ChatAction select_first_guild(ChatState& s) {
  if (s.selected_server || s.home_selected || s.open_conversation) return {};
  if (!s.servers.empty()) return select_server(s, s.servers.front().id);
  if (!s.conversations.empty()) return open_home(s);
  return {};
}

ChatAction goto_channel(ChatState& s, const Id& channel) {
  for (const auto& [server, channels] : s.server_channels) {
    for (const auto& c : channels) {
      if (c.id != channel || !c.guild_id) continue;
      s.selected_server = *c.guild_id;
      s.home_selected = false;
      bool voice = c.channel_type == ChannelType::voice;
      ChatAction action = open_channel(s, channel);
      // A voice channel is opened like the others, but its fetch is dropped.
      return voice ? ChatAction{} : action;
    }
  }
  for (const auto& c : s.conversations) {
    if (c.id == channel) return open_dm_by_id(s, channel);
  }
  return {};
}

ChatAction open_home(ChatState& s) {
  s.home_selected = true;
  s.selected_server.reset();
  s.cached_invite_code.reset();
  // A conversation from the home list stays open; otherwise the first in that list takes its
  // place.
  if (s.open_conversation) {
    for (const auto& c : s.conversations) {
      if (c.id == *s.open_conversation) return open_channel(s, c.id);
    }
  }
  if (!s.conversations.empty()) return open_channel(s, s.conversations.front().id);
  s.open_conversation.reset();
  return {};
}

ChatAction open_dm_by_id(ChatState& s, const Id& conversation) {
  s.home_selected = true;
  s.selected_server.reset();
  s.sidebar_tab = 0;
  s.cached_invite_code.reset();
  return open_channel(s, conversation);
}

// An unnamed group with five others reads as the first three names followed by " +2".
std::string conversation_title(const ChatState& s, const Channel& channel) {
  std::vector<const std::string*> others;
  for (const auto& r : channel.recipients) {
    if (r.id != s.own_user.id) others.push_back(&r.display_name);
  }
  if (channel.channel_type != ChannelType::group) return others.empty() ? tr("Conversa") : *others.front();
  if (!trim(channel.name).empty()) return channel.name;
  if (others.empty()) return tr("Grupo");
  std::string title;
  for (std::size_t i = 0; i < others.size() && i < 3; ++i) {
    if (i > 0) title += ", ";
    title += *others[i];
  }
  if (others.size() > 3) {
    title += " +";
    title += std::to_string(others.size() - 3);
  }
  return title;
}

std::uint32_t total_unread_count(const ChatState& s) {
  // Summed in 64 bits and capped on return, so a huge total stays at the maximum instead of
  // wrapping to a small number.
  std::uint64_t sum = 0;
  for (const auto& [id, entry] : s.unread) {
    if (!s.muted_chats.contains(id)) sum += entry.count;
  }
  return static_cast<std::uint32_t>(std::min<std::uint64_t>(sum, std::numeric_limits<std::uint32_t>::max()));
}

std::vector<MessageId> visible_message_window(const ChatState& s) {
  if (!s.open_conversation) return {};
  auto tree = s.messages.find(*s.open_conversation);
  if (tree == s.messages.end()) return {};
  // Scrolled more than 80 up from the bottom, the window follows the marker; nearer than that, it
  // is the newest 40 messages.
  if (s.return_marker && s.return_marker->first == *s.open_conversation && s.feed_bottom_distance > 80.0f) {
    return message_window_around(tree->second, s.return_marker->second, 8, 32);
  }
  std::vector<MessageId> out;
  for (auto it = tree->second.rbegin(); it != tree->second.rend() && out.size() < 40; ++it) out.push_back(it->first);
  // Collected newest first, so turned round to run oldest first.
  std::reverse(out.begin(), out.end());
  return out;
}

// Tells whether anything was discarded. Files being uploaded are left alone.
bool discard_staged_files(ChatState& s) {
  if (!s.attachments_shown || s.staged_files.empty() || s.uploading) return false;
  s.staged_files.clear();
  s.attachments_shown = false;
  return true;
}

ChatAction reconnect_outbox_summary(ChatState& s) {
  // Set before the check below, so the state is right even when no countdown was running.
  s.connection_state = 1;
  if (!s.reconnect) return {};
  s.reconnect.reset();
  s.timed_banner = TimedBanner{outbox_pending_count(s.outbox), 5};
  // A resumed session loads nothing again: what was asked for while the
  // connection was gone is asked for once more, so no list stays empty and
  // no feed keeps waiting.
  ActionList due;
  if (s.selected_server) {
    // An empty channel list counts as not loaded.
    const auto channels = s.server_channels.find(*s.selected_server);
    if (channels == s.server_channels.end() || channels->second.empty())
      due.push_back({ActionTag::load_server, *s.selected_server});
  }
  if (s.open_conversation && !s.messages.contains(*s.open_conversation)) {
    const Channel* open = find_channel_by_id(s, *s.open_conversation);
    // A channel not found is fetched all the same; a voice channel is left out, as in
    // goto_channel.
    if (!open || open->channel_type != ChannelType::voice) due.push_back({ActionTag::fetch_newest, *s.open_conversation});
  }
  for (const auto& [server, error] : s.member_fetch_errors) s.member_fetches.erase(server);
  return batch_of(std::move(due));
}

ChatAction add_friend_dialog_update(ChatState& s, AddFriendMessage message) {
  switch (message.kind) {
    case AddFriendMessage::Kind::open:
      s.add_friend_dialog.emplace();
      s.add_friend_tab = 0;
      s.add_friend_notice.reset();
      return {ActionTag::focus_add_friend, {}};
    case AddFriendMessage::Kind::close:
      s.add_friend_dialog.reset();
      s.add_friend_input.clear();
      return {};
    case AddFriendMessage::Kind::tab:
      // Ignored while the dialog is closed.
      if (s.add_friend_dialog) s.add_friend_tab = message.tab;
      return {};
    case AddFriendMessage::Kind::copy_username: {
      std::string text(1, '@');
      text += s.own_user.username;
      return {ActionTag::copy_text, std::move(text)};
    }
  }
  return {};
}

// Turns "@@Ana" into "ana" before checking it.
std::optional<std::string> add_friend_input_error(const ChatState& s) {
  std::string_view name = trim(s.add_friend_input);
  while (!name.empty() && name.front() == '@') name.remove_prefix(1);
  std::string lower = to_lower(name);
  // An empty field, or one with only "@" signs, gives no error, so a missing error does not mean a
  // name was typed.
  if (lower.empty()) return std::nullopt;
  if (lower == s.own_user.username) return tr("Esse é você.");
  return username_problem(lower);
}

}  // namespace tegul::chat
