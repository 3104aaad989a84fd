#pragma once
// The messages that can leave the chat state as it was: ticks that found
// nothing due and reports that repeat what the state already holds. The
// update compares what they can change before and after, so that it can say
// when one changed nothing and the screen need not be built again.

#include <array>
#include <cstdint>
#include <optional>
#include <utility>

#include "screens/chat/message.hpp"
#include "screens/chat/state.hpp"

namespace tegul::chat {

// How far from the newest end the feed shows the day of its topmost message;
// nearer, no view reads the message at the top edge.
constexpr float floating_day_offset = 80;

// Whether the message is one of those; any other counts as a change.
bool may_change_nothing(const ChatMessage& message);

// Everything those messages (and the update's own wrap-up) can change that a
// view reads. The member list's scroll is read only by the avatar fetches,
// which come back as a task when it asks for new ones.
struct QuietFields {
  std::size_t typing = 0;
  std::optional<std::uint32_t> reconnect_seconds;
  std::optional<std::uint32_t> banner_seconds;
  float feed_bottom_distance = 0;
  std::uint32_t new_below_count = 0;
  std::optional<MessageId> hovered_message;
  std::optional<MessageId> highlighted_message;
  std::optional<std::pair<Id, MessageId>> return_marker;
  bool unread_divider = false;
  std::array<bool, layer_kind_count> layers_open{};
  std::uint64_t background_clock_ms = 0;
  friend bool operator==(const QuietFields&, const QuietFields&) = default;
};
QuietFields quiet_fields(const ChatState& state);

// Views read the wall clock as well: the local day and hour (which turn on
// whole minutes), how long ago or how soon from any instant on the settings
// screens, and which mutes are still in force. Whether the screen as last
// built still shows it as it stands now; when not, the clock it will show
// once built again is noted and the answer is false.
bool keep_shown_clock(ChatState& state);

}  // namespace tegul::chat
