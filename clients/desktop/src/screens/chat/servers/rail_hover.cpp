/*
 * Animates one value per row towards a target set by the pointer: one target for the hovered row,
 * another for the rows beside it and 0 for the rest. rail_hover_apply records the row, and
 * rail_hover_step, given the current time, advances the rows as damped springs.
 */
#include "screens/chat/servers/rail_hover.hpp"

#include <algorithm>
#include <cmath>

namespace tegul::chat {
namespace {

// Critical damping for this stiffness would be 2 * sqrt(380), about 39. At 24 a row runs a little
// past its target and settles back.
constexpr float damping = 24.0f;
constexpr float stiffness = 380.0f;

}  // namespace

void rail_hover_apply(RailHover& hover, std::int64_t message) {
  if (message >= 0) {
    hover.hovering = true;
    hover.hovered_row = message;
  } else if (hover.hovered_row == rail_left(message)) {
    // Leaving a row other than the recorded one changes nothing, since the pointer may have
    // entered the next row first.
    hover.hovering = false;
  }
}

float rail_hover_target_of(const RailHover& hover, std::size_t row) {
  if (!hover.hovering || hover.hovered_row < 0) return 0.0f;
  const auto hovered = static_cast<std::uint64_t>(hover.hovered_row);
  const auto r = static_cast<std::uint64_t>(row);
  if (r == hovered) return rail_hover_target;
  if (r + 1 == hovered || r == hovered + 1) return rail_neighbour_target;
  return 0.0f;
}

void rail_hover_step(RailHover& hover, Instant now, std::size_t row_count) {
  if (hover.rows.size() < row_count) hover.rows.resize(row_count);
  const std::optional<Instant> previous = hover.last_step;
  hover.last_step = now;
  // The first call only sets the clock, as there is no elapsed time to advance by.
  if (!previous) return;

  const double elapsed = std::clamp(std::chrono::duration<double>(now - *previous).count(), 0.0, rail_step_cap);
  for (std::size_t i = 0; i < hover.rows.size(); ++i) {
    RailRow& row = hover.rows[i];
    const float target = rail_hover_target_of(hover, i);
    for (double left = elapsed; left > 0.0; left -= rail_sub_step) {
      const auto step = static_cast<float>(std::min(left, rail_sub_step));
      row.velocity += (-damping * row.velocity + stiffness * (target - row.value)) * step;
      row.value += step * row.velocity;
    }
    // Both must be small: a row crossing its target at speed is near it but not at rest.
    if (std::abs(target - row.value) < rail_snap && std::abs(row.velocity) < rail_snap) {
      row.value = target;
      row.velocity = 0.0f;
    }
  }
}

}  // namespace tegul::chat
