/*
 * Moves the chat screen's time-driven state forward from a single frame instant and tells whether
 * more frames are wanted. chat_animations_running reads the same animation states that chat_frame
 * advances, so an animation added to one needs its check in the other.
 */
#include "screens/chat/looks/frames.hpp"

#include <cmath>
#include <utility>

#include "perf/counters.hpp"
#include "runtime/clock.hpp"
#include "settings/display.hpp"

namespace tegul::chat {
namespace {

// The frame's instant on the clock the performance log measures with.
plat::rt::Instant perf_instant(Instant frame) {
  const plat::rt::Instant clock_now = plat::rt::system_clock().now();
  const Instant steady_now = std::chrono::steady_clock::now();
  // Carries the frame's age over to the other clock: a frame 5 ms old becomes that clock's now
  // minus 5 ms, held at zero or above.
  const auto at = clock_now.since_start + std::chrono::duration_cast<plat::rt::Duration>(frame - steady_now);
  return plat::rt::Instant{std::max(at, plat::rt::Duration::zero())};
}

}  // namespace

void track_frame_times(ChatState& s, Instant frame) {
  if (!settings::display_settings().rich_graphics.load(std::memory_order_relaxed)) return;
  if (s.slow_hint_visible || s.prefs.slow_hint_shown) return;
  FrameTimes& t = s.frame_times;
  if (t.windows >= frame_windows_max) return;
  // Stored before the gap is judged, so an ignored pause is not counted into the next interval.
  auto previous = std::exchange(t.previous, frame);
  if (!previous) return;
  const auto gap = frame - *previous;
  if (gap <= Instant::duration::zero() || gap > frame_gap_ignored) return;
  ++t.counted;
  if (gap > slow_frame) ++t.slow;
  if (t.counted < frame_window) return;
  // 45 slow intervals out of 90 are enough.
  if (t.slow * 2 >= t.counted) s.slow_hint_visible = true;
  t.counted = 0;
  t.slow = 0;
  ++t.windows;
}

void chat_frame(ChatState& s, Instant frame) {
  perf::perf_frame_tick(perf_instant(frame));
  tick_animations(s.layer_animations, frame);
  s.last_frame = frame;
  rail_hover_step(s.server_rail_hover, frame, s.servers.size() + 2);
  entrance_tick(s.entrance_queue, frame);
  track_frame_times(s, frame);
}

bool chat_animations_running(const ChatState& s) {
  if (animations_running(s.layer_animations)) return true;
  if (!s.entrance_queue.items.empty() || !s.entrance_queue.messages.empty()) return true;
  const RailHover& rail = s.server_rail_hover;
  for (std::size_t i = 0; i < rail.rows.size(); ++i) {
    const RailRow& row = rail.rows[i];
    // Speed is checked too, because a spring can cross its target while still moving.
    if (row.velocity != 0.0f || std::abs(row.value - rail_hover_target_of(rail, i)) > rail_snap) return true;
  }
  return false;
}

}  // namespace tegul::chat
