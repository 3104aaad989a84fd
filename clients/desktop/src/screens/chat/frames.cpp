#include "screens/chat/frames.hpp"

#include <utility>

#include "settings/display.hpp"

namespace tegul::chat {

void track_frame_times(ChatState& s, Instant frame) {
  if (!settings::display_settings().rich_graphics.load(std::memory_order_relaxed)) return;
  if (s.slow_hint_visible || s.prefs.slow_hint_shown) return;
  FrameTimes& t = s.frame_times;
  if (t.windows >= frame_windows_max) return;
  auto previous = std::exchange(t.previous, frame);
  if (!previous) return;
  const auto gap = frame - *previous;
  if (gap <= Instant::duration::zero() || gap > frame_gap_ignored) return;
  ++t.counted;
  if (gap > slow_frame) ++t.slow;
  if (t.counted < frame_window) return;
  if (t.slow * 2 >= t.counted) s.slow_hint_visible = true;
  t.counted = 0;
  t.slow = 0;
  ++t.windows;
}

}  // namespace tegul::chat
