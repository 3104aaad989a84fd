/*
 * Pins the spring animation behind the hover effect of the rail's rows. rail_hover_target_of turns
 * the hovered row into a target per row, and rail_hover_step moves value and velocity towards it
 * over the time since last_step. Both work on a plain RailHover, so the tests set its fields
 * directly and pass made-up instants instead of waiting on a real clock.
 */
#include <gtest/gtest.h>

#include <vector>

#include "screens/chat/servers/rail_hover.hpp"

namespace tegul::chat {
namespace {

using std::chrono::milliseconds;

// An hour past the epoch keeps t0 distinct from a default-constructed Instant.
const Instant t0 = Instant{} + std::chrono::hours(1);

std::vector<float> values(const RailHover& h) {
  std::vector<float> out;
  for (const RailRow& r : h.rows) out.push_back(r.value);
  return out;
}

TEST(RailHover, TargetsFollowTheHoveredRowAndItsNeighbours) {
  struct Case {
    bool hovering;
    std::int64_t row;
    std::vector<float> targets;
  };
  const Case cases[] = {
      {true, 2, {0, 0.35f, 1, 0.35f, 0}},
      {true, 0, {1, 0.35f, 0, 0, 0}},
      {true, 4, {0, 0, 0, 0.35f, 1}},
      {true, 5, {0, 0, 0, 0, 0.35f}},  // a row past the list still pulls its neighbour
      {false, 2, {0, 0, 0, 0, 0}},
      {true, -1, {0, 0, 0, 0, 0}},
  };
  for (const Case& c : cases) {
    RailHover h{c.hovering, c.row, {}, {}};
    std::vector<float> got;
    for (std::size_t i = 0; i < 5; ++i) got.push_back(rail_hover_target_of(h, i));
    EXPECT_EQ(got, c.targets) << c.hovering << " " << c.row;
  }
}

TEST(RailHover, TheFirstStepOnlyGrowsTheRowsAndStartsTheClock) {
  RailHover h{true, 1, {}, {}};
  rail_hover_step(h, t0, 4);
  EXPECT_EQ(values(h), (std::vector<float>{0, 0, 0, 0}));
  EXPECT_EQ(h.last_step, t0);
  // Passing 2 after 4 must not drop rows 2 and 3.
  rail_hover_step(h, t0, 2);
  EXPECT_EQ(h.rows.size(), 4u) << "the list only grows";
}

TEST(RailHover, OneSubStepMovesVelocityFirstThenValue) {
  RailHover h{true, 0, {}, {}};
  rail_hover_step(h, t0, 1);
  // With value and velocity at zero the pull is 380 × 1: velocity becomes about 3.167 and value
  // about 0.0264. Had the value moved first, with the old velocity, it would still be 0.
  rail_hover_step(h, t0 + std::chrono::microseconds{8333}, 1);
  // velocity = 380 × 1 × h, then value = h × velocity, with h ≈ 1/120 s.
  EXPECT_NEAR(h.rows[0].velocity, 380.0 * 0.008333, 1e-4);
  EXPECT_NEAR(h.rows[0].value, 0.008333 * 380.0 * 0.008333, 1e-5);
}

TEST(RailHover, ElapsedTimeIsCappedAtATenthOfASecond) {
  RailHover capped{true, 0, {}, {}};
  RailHover tenth{true, 0, {}, {}};
  rail_hover_step(capped, t0, 2);
  rail_hover_step(tenth, t0, 2);
  rail_hover_step(capped, t0 + milliseconds{2000}, 2);
  rail_hover_step(tenth, t0 + milliseconds{100}, 2);
  // Guards the comparisons below, which two springs that had not moved would also pass.
  EXPECT_GT(tenth.rows[0].value, 0.0f);
  EXPECT_EQ(values(capped), values(tenth));
  EXPECT_EQ(capped.rows[1].velocity, tenth.rows[1].velocity);
}

TEST(RailHover, RowsSettleExactlyOnTheirTargets) {
  RailHover h{true, 1, {}, {}};
  Instant at = t0;
  // The first call starts the clock, so 119 steps of 16 ms, about 1.9 s, move the rows. The exact
  // comparisons below hold because the snap removes the last tiny remainder.
  for (int i = 0; i < 120; ++i, at += milliseconds{16}) rail_hover_step(h, at, 4);
  EXPECT_EQ(values(h), (std::vector<float>{0.35f, 1, 0.35f, 0}));
  for (const RailRow& r : h.rows) EXPECT_EQ(r.velocity, 0.0f);

  h.hovering = false;  // the pointer left: everything springs back to rest
  for (int i = 0; i < 120; ++i, at += milliseconds{16}) rail_hover_step(h, at, 4);
  EXPECT_EQ(values(h), (std::vector<float>{0, 0, 0, 0}));
}

TEST(RailHover, SnapsOnlyWhenBothDistanceAndSpeedAreSmall) {
  struct Case {
    RailRow row;
    RailRow after;
  };
  const Case cases[] = {
      {{0.9985f, 0.0015f}, {1.0f, 0.0f}},
      {{0.9970f, 0.0010f}, {0.9970f, 0.0010f}},  // still 0.003 away
      {{0.9990f, 0.0030f}, {0.9990f, 0.0030f}},  // still moving
  };
  for (const Case& c : cases) {
    // Row 0 is hovered, so its target is 1. The first case is 0.0015 away at speed 0.0015 and
    // snaps; the others each exceed one of the two limits.
    RailHover h{true, 0, {c.row}, t0};
    rail_hover_step(h, t0, 1);  // no time passed: only the settling check
    EXPECT_EQ(h.rows[0].value, c.after.value) << c.row.value;
    EXPECT_EQ(h.rows[0].velocity, c.after.velocity) << c.row.value;
  }
}

}  // namespace
}  // namespace tegul::chat
