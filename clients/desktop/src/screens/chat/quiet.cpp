/*
 * Sorts out messages that may leave the screen as it is and takes the snapshots that settle it.
 * may_change_nothing picks the candidates by tag and payload, and quiet_fields gathers what the
 * views read, so that equal snapshots before and after mean no rebuild. keep_shown_clock does the
 * like for time, but stores the new clock itself when it differs.
 */
#include "screens/chat/quiet.hpp"

#include "screens/chat/dialogs/mutes.hpp"
#include "screens/chat/labels.hpp"
#include "screens/chat/looks/look.hpp"

namespace tegul::chat {

bool may_change_nothing(const ChatMessage& m) {
  switch (m.tag) {
    case MessageTag::idle_12:
    case MessageTag::idle_186:
    case MessageTag::typing_sweep:
    case MessageTag::second_tick:
    case MessageTag::feed_scrolled:
    case MessageTag::members_scrolled:
    case MessageTag::hover_message:
    case MessageTag::highlight_shown:
    case MessageTag::set_return_marker:
    case MessageTag::clear_return_marker: return true;
    case MessageTag::picker: {
      // The picker's grid says where it stands whenever it shows afresh (on
      // opening, on each search); only another first row is shown.
      const PickerMessage* picker = m.get<PickerMessage>();
      return picker && picker->kind == PickerMessage::Kind::scroll;
    }
    case MessageTag::look: {
      // The background animation's clock moves only while the background
      // plays; a tick while it is still changes nothing shown.
      const LookBox* box = m.get<LookBox>();
      return box && *box && (*box)->kind == LookMessage::Kind::frame_tick;
    }
    default: return false;
  }
}

std::optional<std::int64_t> floating_day(const ChatState& s, const Id& conversation) {
  if (!s.return_marker || s.return_marker->first != conversation || s.feed_bottom_distance <= floating_day_offset) {
    return std::nullopt;
  }
  auto tree = s.messages.find(conversation);
  if (tree == s.messages.end()) return std::nullopt;
  const MessageTree& messages = tree->second;
  auto it = messages.find(s.return_marker->second);
  // The first message has none before it to compare with, and std::prev on begin would be
  // undefined.
  if (it == messages.end() || it == messages.begin()) return std::nullopt;
  const std::int64_t day = feed_local_day(it->second.created_at);
  // If the message falls on day 20000 and the one before it on 19999, it opens its day and there
  // is no chip.
  if (feed_local_day(std::prev(it)->second.created_at) != day) return std::nullopt;
  return day;
}

QuietFields quiet_fields(const ChatState& s) {
  QuietFields f;
  // The extra one per conversation makes an empty entry differ from no entry: lists of 3 and 0
  // give 5.
  for (const auto& [conversation, entries] : s.typing) f.typing += entries.size() + 1;
  if (s.reconnect) f.reconnect_seconds = s.reconnect->seconds_left;
  if (s.timed_banner) f.banner_seconds = s.timed_banner->seconds_left;
  f.jump_button = s.feed_bottom_distance > jump_button_offset;
  f.new_below_count = s.new_below_count;
  f.hovered_message = s.hovered_message;
  f.highlighted_message = s.highlighted_message;
  if (s.open_conversation) f.floating_day = floating_day(s, *s.open_conversation);
  f.unread_divider = s.unread_divider.has_value();
  f.layers_open = open_layers(s);
  f.background_clock_ms = s.look.animation_clock.total_ms;
  f.picker_first_row = s.picker_first_row;
  return f;
}

bool keep_shown_clock(ChatState& s) {
  const std::int64_t seconds = s.utc_now().seconds;
  const bool settings_open = s.settings_section || s.server_settings;
  std::size_t mutes_in_force = 0;
  // Counted afresh because a mute can run out by time alone, with no message changing the list.
  for (const Id& chat : s.muted_chats) mutes_in_force += channel_mute_state(s, chat) ? 1 : 0;
  // With the settings closed, 125 seconds gives minute 2, which holds until 180; with them open,
  // each new second counts as a change.
  const std::pair<std::int64_t, std::size_t> clock{settings_open ? seconds : seconds / 60, mutes_in_force};
  if (clock == s.shown_clock) return true;
  s.shown_clock = clock;
  return false;
}

}  // namespace tegul::chat
