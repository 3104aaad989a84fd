#include <gtest/gtest.h>

#include "fixture.hpp"
#include "screens/chat/frames.hpp"
#include "screens/chat/update.hpp"
#include "settings/display.hpp"

namespace tegul::chat {
namespace {

using std::chrono::milliseconds;

struct FrameTimesTest : ::testing::Test {
  ChatState s = testing::signed_in(0);
  Instant at{};
  bool rich_before = settings::display_settings().rich_graphics.load();
  void SetUp() override { rich(true); }
  void TearDown() override { rich(rich_before); }
  static void rich(bool on) { settings::display_settings().rich_graphics.store(on); }
  // One frame after another `gap` apart, the first at the current instant.
  void frames(int intervals, milliseconds gap) {
    if (!s.frame_times.previous) track_frame_times(s, at);
    for (int i = 0; i < intervals; ++i) {
      at += gap;
      track_frame_times(s, at);
    }
  }
};

TEST_F(FrameTimesTest, CountsIntervalsAbove40MsAndIgnoresZeroAndLongPauses) {
  struct Case {
    int gap_ms;
    std::uint32_t counted, slow;
  } const cases[] = {{0, 0, 0}, {16, 1, 0}, {40, 1, 0}, {41, 1, 1}, {500, 1, 1}, {501, 0, 0}};
  for (const auto& c : cases) {
    s.frame_times = {};
    frames(1, milliseconds{c.gap_ms});
    EXPECT_EQ(s.frame_times.counted, c.counted) << c.gap_ms << " ms";
    EXPECT_EQ(s.frame_times.slow, c.slow) << c.gap_ms << " ms";
  }
}

TEST_F(FrameTimesTest, LightModeMeasuresNothing) {
  rich(false);
  frames(200, milliseconds{100});
  EXPECT_EQ(s.frame_times.counted, 0u);
  EXPECT_FALSE(s.frame_times.previous);
  EXPECT_FALSE(s.slow_hint_visible);
}

TEST_F(FrameTimesTest, HalfOfAWindowSlowOffersTheLightMode) {
  frames(46, milliseconds{16});
  frames(44, milliseconds{41});
  EXPECT_FALSE(s.slow_hint_visible) << "44 of 90 is less than half";
  EXPECT_EQ(s.frame_times.counted, 0u) << "a new window starts";
  EXPECT_EQ(s.frame_times.windows, 1u);
  frames(45, milliseconds{16});
  frames(44, milliseconds{41});
  EXPECT_FALSE(s.slow_hint_visible) << "89 intervals are not a window yet";
  frames(1, milliseconds{41});
  EXPECT_TRUE(s.slow_hint_visible);
  const FrameTimes stopped = s.frame_times;
  frames(10, milliseconds{41});
  EXPECT_EQ(s.frame_times.counted, stopped.counted) << "nothing measured while the offer is shown";
}

TEST_F(FrameTimesTest, StopsAfterSixWindowsOrOnceAnswered) {
  frames(6 * 90, milliseconds{16});
  frames(90, milliseconds{100});
  EXPECT_EQ(s.frame_times.windows, 6u);
  EXPECT_FALSE(s.slow_hint_visible);

  s.frame_times = {};
  s.prefs.slow_hint_shown = true;
  frames(90, milliseconds{100});
  EXPECT_FALSE(s.slow_hint_visible);
  EXPECT_EQ(s.frame_times.counted, 0u);
}

TEST_F(FrameTimesTest, TheFrameMessageTracksTimes) {
  for (int i = 0; i < 91; ++i) {
    chat_update(s, ChatMessage{MessageTag::frame, at}, at);
    at += milliseconds{50};
  }
  EXPECT_TRUE(s.slow_hint_visible);
}

}  // namespace
}  // namespace tegul::chat
