#pragma once
// The spring animation that enlarges the server-rail row under the pointer
// and, less, its two neighbours.

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

namespace tegul::chat {

using Instant = std::chrono::steady_clock::time_point;

struct RailRow {
  float value = 0.0f;  // 0 at rest, 1 fully enlarged
  float velocity = 0.0f;
};

struct RailHover {
  bool hovering = false;
  std::int64_t hovered_row = 0;
  std::vector<RailRow> rows;
  std::optional<Instant> last_step;
};

inline constexpr float rail_hover_target = 1.0f;
inline constexpr float rail_neighbour_target = 0.35f;
inline constexpr double rail_step_cap = 0.1;          // seconds
inline constexpr double rail_sub_step = 1.0 / 120.0;  // seconds
inline constexpr float rail_snap = 0.002f;

// The rail's hover message: the row the pointer entered, or rail_left(row)
// for the row it left.
constexpr std::int64_t rail_left(std::int64_t row) { return ~row; }
// Applies it: a row entered becomes the hovered one; leaving a row ends the
// hover only when that row is the hovered one (the pointer crossing from
// one tile to the next enters the next before it leaves the first).
void rail_hover_apply(RailHover& hover, std::int64_t message);

// Where a row's spring pulls to: 1 for the hovered row, 0.35 for its direct
// neighbours, 0 for the others and for every row while nothing is hovered.
float rail_hover_target_of(const RailHover& hover, std::size_t row);

// One frame: grows the rows to `row_count` with rows at rest, then, when
// there was a previous step, moves each row's damped spring toward its
// target over the time since (at most 0.1 s, in sub-steps of at most
// 1/120 s). A row within 0.002 of its target and slower than 0.002 settles
// on it.
void rail_hover_step(RailHover& hover, Instant now, std::size_t row_count);

}  // namespace tegul::chat
