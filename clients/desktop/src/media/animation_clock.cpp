/*
 * Adds up playing time tick by tick, with all state held in the caller's AnimationClock.
 */
#include "media/animation_clock.hpp"

#include <algorithm>
#include <limits>

namespace tegul::media {

std::uint64_t animation_clock_tick(AnimationClock& clock, std::chrono::steady_clock::time_point now) {
  if (!clock.last) {
    clock.last = now;
    return clock.total_ms;
  }
  // Compared before subtracting, since a negative step would turn huge in the unsigned cast.
  const auto step = now > *clock.last
                        ? std::chrono::duration_cast<std::chrono::milliseconds>(now - *clock.last).count()
                        : std::int64_t{0};
  const std::uint64_t add = std::min<std::uint64_t>(static_cast<std::uint64_t>(step), animation_clock_max_step_ms);
  clock.total_ms = clock.total_ms > std::numeric_limits<std::uint64_t>::max() - add
                       ? std::numeric_limits<std::uint64_t>::max()
                       : clock.total_ms + add;
  // An older tick must not pull this back, or the next tick would count the same time twice.
  clock.last = std::max(*clock.last, now);
  return clock.total_ms;
}

}  // namespace tegul::media
