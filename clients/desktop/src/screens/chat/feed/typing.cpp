#include "screens/chat/feed/typing.hpp"

#include <algorithm>
#include <limits>
#include <utility>

#include "screens/chat/handlers.hpp"
#include "screens/chat/indexes.hpp"
#include "screens/chat/text.hpp"

namespace tegul::chat {
namespace {

using namespace std::chrono_literals;
using records::ChannelType;

constexpr auto typing_lifetime = 8s;
constexpr auto typing_interval = 5s;
constexpr float read_publish_distance = 80.0f;

bool receipts_on(const ChatState& s) { return !s.own_profile || s.own_profile->read_receipts; }

// The server a channel of a loaded server belongs to, with the channel.
const Channel* server_channel(const ChatState& s, const Id& channel) {
  const auto listing = server_listing(s, channel);
  return listing ? listing->second : nullptr;
}

bool is_private_conversation(const ChatState& s, const Id& id) {
  for (const auto& c : s.conversations) {
    if (c.id == id) return c.channel_type == ChannelType::direct || c.channel_type == ChannelType::group;
  }
  return false;
}

// Advances the own read position when the reader is at the newest end and
// receipts are on; true when it moved, which is when the mark is published.
bool publish_read(ChatState& s, const Id& conversation, MessageId id) {
  if (!s.window_focused || s.open_conversation != conversation || s.feed_bottom_distance > read_publish_distance ||
      !receipts_on(s)) {
    return false;
  }
  const Channel* in_server = server_channel(s, conversation);
  bool counts = is_private_conversation(s, conversation) || (in_server && in_server->channel_type == ChannelType::text);
  if (!counts) return false;
  auto [it, inserted] = s.own_read_positions.try_emplace(conversation, id);
  if (inserted) return true;
  if (it->second >= id) return false;
  it->second = id;
  return true;
}

// The channel list of a server not loaded yet, asked once until it comes.
ChatAction ask_channel_list(ChatState& s, const Id& server) {
  if (s.server_channels.contains(server) || !s.channels_to_place.lists_asked.insert(server).second) return {};
  return {ActionTag::load_server, server};
}

// A message came in a channel of no loaded list and no conversation: the
// list of the server its unread entry names, else the service's unread
// answer, which names the server of every channel with unread messages.
ChatAction learn_place(ChatState& s, const Id& channel) {
  if (auto entry = s.unread.find(channel); entry != s.unread.end() && entry->second.server) {
    return ask_channel_list(s, *entry->second.server);
  }
  ChannelsToPlace& places = s.channels_to_place;
  places.channels.insert(channel);
  if (places.unread_asked) return {};
  places.unread_asked = true;
  return {ActionTag::load_unread, {}};
}

}  // namespace

void apply_typing(ChatState& s, const records::TypingPayload& p, Instant now) {
  if (p.user_id == s.own_user.id) return;
  auto& list = s.typing[p.channel_id];
  for (auto& entry : list) {
    if (entry.user == p.user_id) {
      entry.expires = now + typing_lifetime;
      return;
    }
  }
  list.push_back({p.user_id, now + typing_lifetime});
}

ChatAction send_typing(ChatState& s, Instant now) {
  if (!s.open_conversation || trim(s.draft).empty() || s.own_status == OwnStatus::invisible) return {};
  if (s.last_typing_sent && s.last_typing_sent->first == *s.open_conversation &&
      now - s.last_typing_sent->second < typing_interval) {
    return {};
  }
  s.last_typing_sent = std::pair{*s.open_conversation, now};
  return {ActionTag::typing, *s.open_conversation};
}

std::optional<std::string> typing_display_name(const ChatState& s, const Id& user) {
  if (s.selected_server) {
    if (auto members = s.server_members.find(*s.selected_server); members != s.server_members.end()) {
      for (const auto& m : members->second) {
        if (m.user.id != user) continue;
        if (m.nickname && !trim(*m.nickname).empty()) return *m.nickname;
        return m.user.display_name;
      }
    }
  }
  for (const auto& c : s.conversations) {
    for (const auto& r : c.recipients) {
      if (r.id == user) return r.display_name;
    }
  }
  return std::nullopt;
}

ChatAction mark_open_channel_read(ChatState& s) {
  if (!s.open_conversation || !s.window_focused) return {};
  const Id conv = *s.open_conversation;
  auto entry = s.unread.find(conv);
  if (entry == s.unread.end() || entry->second.count == 0) return mark_read_request(s);
  auto tree = s.messages.find(conv);
  if (tree == s.messages.end() || tree->second.empty()) return {};
  MessageId newest = tree->second.rbegin()->first;
  std::uint32_t count = entry->second.count;
  if (!s.unread_divider || s.unread_divider->channel != conv) {
    s.unread_divider = UnreadDivider{conv, count};
  } else {
    auto& total = s.unread_divider->count;
    total = total > std::numeric_limits<std::uint32_t>::max() - count ? std::numeric_limits<std::uint32_t>::max()
                                                                      : total + count;
  }
  s.unread.erase(entry);
  return read_mark_sent(s, MarkRead{conv, newest, publish_read(s, conv, newest)});
}

ChatAction apply_message_unread_state(ChatState& s, const Message& m) {
  if (m.author.id == s.own_user.id) return {};
  if (s.window_focused && s.open_conversation == m.channel_id) {
    // The divider is counted from the newest message: one more from someone
    // else, read as it comes, counts too, or the divider would slide down
    // to it and away from where the new messages began.
    if (s.unread_divider && s.unread_divider->channel == m.channel_id && !records::is_notice(m.message_type) &&
        s.unread_divider->count < std::numeric_limits<std::uint32_t>::max()) {
      const auto tree = s.messages.find(m.channel_id);
      if (tree == s.messages.end() || !tree->second.contains(m.id)) ++s.unread_divider->count;
    }
    return read_mark_sent(s, MarkRead{m.channel_id, m.id, publish_read(s, m.channel_id, m.id)});
  }
  const Channel* in_server = server_channel(s, m.channel_id);
  UnreadEntry& entry = s.unread[m.channel_id];
  if (in_server) {
    entry.server_channel = true;
    entry.server = in_server->guild_id;
  }
  if (entry.count < std::numeric_limits<std::uint32_t>::max()) ++entry.count;
  bool known = in_server || std::any_of(s.conversations.begin(), s.conversations.end(),
                                        [&](const Channel& c) { return c.id == m.channel_id; });
  if (known) return {};
  return learn_place(s, m.channel_id);
}

ChatAction apply_unread_loaded(ChatState& s, const std::vector<records::UnreadChannel>& list) {
  ChannelsToPlace& places = s.channels_to_place;
  const IdSet waiting = std::exchange(places.channels, {});
  places.unread_asked = false;
  IdMap<UnreadEntry> counted;
  ActionList asks;
  for (const records::UnreadChannel& u : list) {
    if (u.unread != 0) counted[u.channel_id] = UnreadEntry{u.unread, u.guild_id.has_value(), u.guild_id};
    if (!u.guild_id || !waiting.contains(u.channel_id)) continue;
    asks.push_back(ask_channel_list(s, *u.guild_id));
  }
  // A message that came while the answer was on its way may be missing from
  // it: its count stays until the service says otherwise.
  for (const Id& channel : waiting) {
    auto ours = s.unread.find(channel);
    if (ours != s.unread.end() && !counted.contains(channel)) counted.insert(*ours);
  }
  s.unread = std::move(counted);
  return batch_of(std::move(asks));
}

void place_server_channels(ChatState& s, const Id& server, const std::vector<Channel>& channels) {
  s.channels_to_place.lists_asked.erase(server);
  for (const Channel& c : channels) {
    if (auto entry = s.unread.find(c.id); entry != s.unread.end()) {
      entry->second.server_channel = true;
      entry->second.server = server;
    }
  }
}

void apply_unread_channel(ChatState& s, const records::UnreadChannel& u) {
  if (u.unread == 0) {
    s.unread.erase(u.channel_id);
    return;
  }
  if (s.window_focused && s.open_conversation == u.channel_id) return;
  s.unread[u.channel_id] = UnreadEntry{u.unread, u.guild_id.has_value(), u.guild_id};
}

bool is_guild_text_channel(const ChatState& s, const Id& channel) {
  const Channel* c = server_channel(s, channel);
  return receipts_on(s) && c && c->channel_type == ChannelType::text;
}

}  // namespace tegul::chat
