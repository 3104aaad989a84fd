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
// How far from the newest end the feed shows the button that jumps back there.
constexpr float jump_button_offset = 240;

// The local day (days since 1970-01-01) that the feed's floating chip shows:
// that of the message at the top edge, while the feed is scrolled away from
// its newest end and that message does not open its day (its divider shows
// the day then). None: no chip.
std::optional<std::int64_t> floating_day(const ChatState& state, const Id& conversation);

// Whether the message is one of those; any other counts as a change.
bool may_change_nothing(const ChatMessage& message);

// Everything those messages (and the update's own wrap-up) can change that a
// view reads. The member list's scroll is read only by the avatar fetches,
// which come back as a task when it asks for new ones. The feed's place is
// read only as what it shows: whether the jump button shows and which day
// the floating chip shows, so a wheel turn that changes neither leaves the
// screen as the feed's own scrolling left it. The picker's grid is read as
// the first row it builds.
struct QuietFields {
  std::size_t typing = 0;
  std::optional<std::uint32_t> reconnect_seconds;
  std::optional<std::uint32_t> banner_seconds;
  bool jump_button = false;
  std::uint32_t new_below_count = 0;
  std::optional<MessageId> hovered_message;
  std::optional<MessageId> highlighted_message;
  std::optional<std::int64_t> floating_day;
  bool unread_divider = false;
  std::array<bool, layer_kind_count> layers_open{};
  std::uint64_t background_clock_ms = 0;
  std::uint32_t picker_first_row = 0;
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
