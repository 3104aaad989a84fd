#pragma once
// The clock of an animated chat background: it moves with the frame ticks it
// is given, and a pause between two ticks (a suspended machine, a hidden
// window, a late timer) never moves it on by more than 200 ms.

#include <chrono>
#include <cstdint>
#include <optional>

namespace tegul::media {

struct AnimationClock {
  std::uint64_t total_ms = 0;  // animation played, saturating
  std::optional<std::chrono::steady_clock::time_point> last;
  friend bool operator==(const AnimationClock&, const AnimationClock&) = default;
};

inline constexpr std::uint64_t animation_clock_max_step_ms = 200;

// Advances by the time since the last tick (at most 200 ms; nothing for the
// first tick or a tick from before the last); gives the new total.
std::uint64_t animation_clock_tick(AnimationClock& clock, std::chrono::steady_clock::time_point now);

}  // namespace tegul::media
