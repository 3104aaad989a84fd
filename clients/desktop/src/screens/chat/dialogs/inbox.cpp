/*
 * Fills the activity inbox and carries out what is clicked in it. The record functions append
 * entries to activity_entries after filtering out the user's own and blocked people's events, and
 * inbox_update handles the panel's messages, changing state directly or returning a ChatAction for
 * the caller to carry out. Opening an entry leads to a profile, a conversation or a single
 * message, and a jump to a message not loaded yet is parked in pending_jump. Some clicks are sent
 * through the general chat dispatch, so they behave like the same click elsewhere.
 */
#include "screens/chat/dialogs/inbox.hpp"

#include <algorithm>

#include "notify/rules.hpp"
#include "screens/chat/handlers.hpp"
#include "screens/chat/navigation.hpp"
#include "screens/chat/people/social.hpp"
#include "screens/chat/update.hpp"

namespace tegul::chat {
namespace {

constexpr std::uint8_t settings_notifications = 4;
constexpr std::uint8_t call_start = 0;

// Another chat message run through the whole dispatch, as a click would.
ChatAction dispatch(ChatState& s, ChatMessage message) {
  ChatAction action;
  chat_update_match(action, s, message, std::chrono::steady_clock::now());
  return action;
}

// The position comes from the view and may be out of range, which does nothing. Otherwise the
// entry is marked read and the inbox closed before its kind is looked at, so an entry without a
// conversation does both and then leads nowhere.
ChatAction open_entry(ChatState& s, std::uint64_t position) {
  if (position >= s.activity_entries.size()) return {};
  ActivityEntry& entry = s.activity_entries[position];
  entry.read = true;
  s.inbox_open = false;
  // A copy, so the ids passed on below do not point into the entry list while the handlers work on
  // the state.
  const ActivityKind kind = entry.kind;
  switch (kind.tag) {
    case ActivityKindTag::friend_accepted: return {ActionTag::open_direct, entry.user.id};
    case ActivityKindTag::notification:
    case ActivityKindTag::reaction:
      if (!kind.conversation || !kind.message) return {};
      return jump_to_message(s, *kind.conversation, *kind.message);
    case ActivityKindTag::call:
      if (!kind.conversation) return {};
      return goto_channel(s, *kind.conversation);
    case ActivityKindTag::added_to_group:
      if (!kind.conversation) return {};
      return dispatch(s, ChatMessage{MessageTag::open_dm, *kind.conversation});
  }
  return {};
}

bool blocked(const ChatState& s, const Id& user) {
  return std::ranges::any_of(s.blocked_users, [&](const UserProfile& u) { return u.id == user; });
}

// Where a conversation is, as the inbox names it: "#" and the channel's name
// in a server, the conversation's title otherwise, empty when unknown.
std::string place_of(const ChatState& s, const Id& conversation) {
  for (const Channel& c : s.conversations) {
    if (c.id == conversation) return conversation_title(s, c);
  }
  for (const auto& [server, channels] : s.server_channels) {
    for (const Channel& c : channels) {
      if (c.id == conversation) return "#" + c.name;
    }
  }
  return {};
}

}  // namespace

// A message in the open conversation is skipped only while the window has focus; with the window
// in the background it is recorded.
void record_mention(ChatState& s, const Message& message, Instant at) {
  const UserProfile& author = message.author;
  if (author.id == s.own_user.id || blocked(s, author.id)) return;
  if (!notify::mentions_user(message.content, s.own_user.username)) return;
  if (s.window_focused && s.open_conversation == message.channel_id) return;
  ActivityKind kind;
  kind.tag = ActivityKindTag::notification;
  // May be empty when the channel is not known yet; name_mention_places fills it in once its
  // channels are given.
  kind.first = place_of(s, message.channel_id);
  kind.second = notify::notification_preview_text(message.content);
  kind.conversation = message.channel_id;
  kind.message = message.id;
  activity_add(s.activity_entries, author, std::move(kind), at);
}

void name_mention_places(ChatState& s, const std::vector<Channel>& channels) {
  for (ActivityEntry& entry : s.activity_entries) {
    ActivityKind& kind = entry.kind;
    // Only mentions that still lack a place are touched, so a name set earlier stays as it was.
    if (kind.tag != ActivityKindTag::notification || !kind.first.empty() || !kind.conversation) continue;
    auto c = std::ranges::find(channels, *kind.conversation, &Channel::id);
    if (c != channels.end()) kind.first = "#" + c->name;
  }
}

void record_missed_call(ChatState& s, const records::CallSession& call, Instant at) {
  // The own participant's state counts as well as the call's, so a group call that others answered
  // is still missed for this user.
  bool missed = call.state == "missed" || std::ranges::any_of(call.participants, [&](const records::CallPerson& p) {
                  return p.user.id == s.own_user.id && p.state == "missed";
                });
  if (!missed || call.caller.id == s.own_user.id || blocked(s, call.caller.id)) return;
  if (!s.prefs.activity.missed_calls) return;
  ActivityKind kind;
  kind.tag = ActivityKindTag::call;
  kind.conversation = call.channel_id;
  kind.other = call.id;
  activity_add(s.activity_entries, call.caller, std::move(kind), at);
}

// Opens the conversation, then either locates the message or parks the jump until its page
// arrives.
ChatAction jump_to_message(ChatState& s, const Id& conversation, MessageId message) {
  ChatAction held = goto_channel(s, conversation);
  // goto_channel may leave another conversation open; then no jump is parked, and its action goes
  // back to the caller.
  if (s.open_conversation != conversation) return held;
  auto tree = s.messages.find(conversation);
  if (tree != s.messages.end() && tree->second.contains(message)) return locate_message(s, message);
  // The newest page is on its way; the jump goes on when it has arrived.
  s.pending_jump = std::pair{conversation, message};
  return held;
}

ChatAction inbox_update(ChatState& s, InboxMessage m) {
  using Kind = InboxMessage::Kind;
  switch (m.kind) {
    case Kind::toggle:
      // Opening or closing the panel this way also dismisses the new friend card.
      s.inbox_open = !s.inbox_open;
      s.new_friend_card.reset();
      return {};
    case Kind::close: s.inbox_open = false; return {};
    case Kind::filter: s.inbox_filter = m.filter; return {};
    case Kind::mark_all_read:
      for (ActivityEntry& entry : s.activity_entries) entry.read = true;
      return {};
    case Kind::open_entry: return open_entry(s, m.position);
    case Kind::accept_friend: s.inbox_open = false; return {ActionTag::row_first, m.id};
    // Unlike accepting, declining leaves the inbox open.
    case Kind::decline_friend: return {ActionTag::row_second, m.id};
    case Kind::write_friend:
      s.inbox_open = false;
      s.new_friend_card.reset();
      return {ActionTag::open_direct, m.id};
    case Kind::call_back:
      s.inbox_open = false;
      return {ActionTag::call_command, CallCommand{call_start, m.id, false}};
    case Kind::dismiss_notice: s.new_friend_card.reset(); return {};
    case Kind::notice_profile: {
      if (!s.new_friend_card) return {};
      // The profile is moved out before the reset destroys the card, and the card is gone before
      // the dispatch runs.
      UserProfile profile = std::move(*s.new_friend_card);
      s.new_friend_card.reset();
      return dispatch(s, ChatMessage{MessageTag::open_user_card, std::move(profile)});
    }
    case Kind::settings:
      s.inbox_open = false;
      return dispatch(s, ChatMessage{MessageTag::open_settings_section, settings_notifications});
  }
  return {};
}

}  // namespace tegul::chat
