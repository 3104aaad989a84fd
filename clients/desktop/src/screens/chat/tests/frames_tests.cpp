/*
 * Checks how frame intervals lead to the offer of the light mode, and how frame messages move the
 * chat's animations. The FrameTimesTest cases run on an invented clock, mostly calling
 * track_frame_times directly, while the ChatFrame cases go through chat_update and read the
 * progress left in the state. The rich graphics switch and the perf counters live outside the
 * state, so the tests restore the first and compare differences of the second.
 */
#include <gtest/gtest.h>

#include "env.hpp"
#include "fixture.hpp"
#include "perf/log.hpp"
#include "screens/chat/looks/frames.hpp"
#include "screens/chat/update.hpp"
#include "settings/display.hpp"

namespace tegul::chat {
namespace {

using std::chrono::milliseconds;

// Time here is `at`, which moves when a test adds to it, so results don't depend on the machine's
// speed. The initialiser of rich_before runs before SetUp turns rich graphics on, so TearDown puts
// back the value from before the test.
struct FrameTimesTest : ::testing::Test {
  ChatState s = testing::signed_in(0);
  Instant at{};
  bool rich_before = settings::display_settings().rich_graphics.load();
  void SetUp() override { rich(true); }
  void TearDown() override { rich(rich_before); }
  static void rich(bool on) { settings::display_settings().rich_graphics.store(on); }
  // One frame after another `gap` apart, the first at the current instant.
  void frames(int intervals, milliseconds gap) {
    // An interval needs two frames, so an unset previous instant is filled first. Later calls
    // carry on from the last frame: frames(46, ...) and then frames(44, ...) add up to exactly 90
    // intervals.
    if (!s.frame_times.previous) track_frame_times(s, at);
    for (int i = 0; i < intervals; ++i) {
      at += gap;
      track_frame_times(s, at);
    }
  }
};

TEST_F(FrameTimesTest, CountsIntervalsAbove40MsAndIgnoresZeroAndLongPauses) {
  // The cases sit on both sides of each limit: 40 ms is counted but not slow and 41 ms is slow,
  // while 500 ms still counts and 501 ms is dropped as a pause.
  struct Case {
    int gap_ms;
    std::uint32_t counted, slow;
  } const cases[] = {{0, 0, 0}, {16, 1, 0}, {40, 1, 0}, {41, 1, 1}, {500, 1, 1}, {501, 0, 0}};
  for (const auto& c : cases) {
    // This also forgets the previous instant, so the time passed in an earlier case can't leak
    // into the next one.
    s.frame_times = {};
    frames(1, milliseconds{c.gap_ms});
    EXPECT_EQ(s.frame_times.counted, c.counted) << c.gap_ms << " ms";
    EXPECT_EQ(s.frame_times.slow, c.slow) << c.gap_ms << " ms";
  }
}

TEST_F(FrameTimesTest, LightModeMeasuresNothing) {
  rich(false);
  // In rich mode 90 intervals of 100 ms would raise the offer, so 200 of them leave the mode as
  // the reason for its absence.
  frames(200, milliseconds{100});
  EXPECT_EQ(s.frame_times.counted, 0u);
  EXPECT_FALSE(s.frame_times.previous);
  EXPECT_FALSE(s.slow_hint_visible);
}

TEST_F(FrameTimesTest, HalfOfAWindowSlowOffersTheLightMode) {
  // A window is 90 intervals: 46 quick and 44 slow close the first one just short of half. The
  // second reaches 45 quick and 44 slow, and one more slow interval makes 45 of 90, where exactly
  // half is enough.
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
  // Six smooth windows use up the measuring, so the slow run that follows is ignored although it
  // would fill a window by itself.
  frames(6 * 90, milliseconds{16});
  frames(90, milliseconds{100});
  EXPECT_EQ(s.frame_times.windows, 6u);
  EXPECT_FALSE(s.slow_hint_visible);

  // Clearing the times lifts the window limit, which leaves slow_hint_shown as the one thing
  // holding the offer back.
  s.frame_times = {};
  s.prefs.slow_hint_shown = true;
  frames(90, milliseconds{100});
  EXPECT_FALSE(s.slow_hint_visible);
  EXPECT_EQ(s.frame_times.counted, 0u);
}

TEST_F(FrameTimesTest, TheFrameMessageTracksTimes) {
  // The first message only sets the starting instant, so 91 messages are needed for 90 intervals
  // of 50 ms.
  for (int i = 0; i < 91; ++i) {
    chat_update(s, ChatMessage{MessageTag::frame, at}, at);
    at += milliseconds{50};
  }
  EXPECT_TRUE(s.slow_hint_visible);
}

TEST(ChatFrame, OneFrameMessageAdvancesEveryAnimationAndIsCounted) {
  tegul::testing::TempDir dir;
  perf::StartOptions options;
  options.perf_switch = "on";
  options.log_folder = dir.path();
  options.period = std::chrono::hours(1);  // no sample resets the counters meanwhile
  std::optional<perf::PerfHandle> log = perf::perf_log().start(std::move(options));
  ASSERT_TRUE(log);
  // The counters outlive a single test, so their values are taken here and the checks below look
  // at the difference.
  const std::uint32_t frames_before = perf::perf_counters().frames.load();
  const std::uint32_t slow_before = perf::perf_counters().slow_frames.load();

  ChatState s = testing::signed_in();
  s.servers.resize(3);
  // Row 4 is the last of the five rows: three servers and two more.
  chat_update(s, ChatMessage{MessageTag::rail_hover, std::int64_t{4}}, Instant{});
  entrance_add_item(s.entrance_queue, EntranceKind::message, 1);
  start_open_animation(s.layer_animations, LayerKind::pins);
  const Instant t0 = std::chrono::steady_clock::now();
  chat_update(s, ChatMessage{MessageTag::frame, t0}, t0);
  chat_update(s, ChatMessage{MessageTag::frame, t0 + milliseconds{120}}, t0);

  EXPECT_EQ(perf::perf_counters().frames.load() - frames_before, 2u);
  EXPECT_GE(perf::perf_counters().slow_frames.load() - slow_before, 1u) << "a 120 ms gap is a slow frame";
  perf::perf_stop(std::move(log));

  ASSERT_EQ(s.layer_animations.opening.size(), 1u);
  EXPECT_GT(s.layer_animations.opening[0].progress, 0.0f);
  ASSERT_EQ(s.server_rail_hover.rows.size(), 5u) << "three servers and two more rows";
  EXPECT_EQ(s.server_rail_hover.last_step, t0 + milliseconds{120});
  // The magnification fades with distance from the hovered row 4: row 3 gets a share of it and row
  // 2 none.
  EXPECT_GT(s.server_rail_hover.rows[4].value, s.server_rail_hover.rows[3].value);
  EXPECT_GT(s.server_rail_hover.rows[3].value, 0.0f);
  EXPECT_EQ(s.server_rail_hover.rows[2].value, 0.0f);
  ASSERT_EQ(s.entrance_queue.items.size(), 1u);
  EXPECT_FLOAT_EQ(s.entrance_queue.items[0].progress, 0.5f);
  EXPECT_EQ(s.last_frame, t0 + milliseconds{120});
}

// Opening a message's menu starts its animation with nothing else moving:
// the frames come from the menu alone, and stop once it has opened.
TEST(ChatFrame, TheMessageMenuAsksForFramesUntilItHasOpened) {
  ChatState s = testing::signed_in();
  s.messages[*s.open_conversation][5] = testing::message(*s.open_conversation, 5, s.own_user, "oi");
  ASSERT_TRUE(s.layer_animations.motion_allowed);
  EXPECT_FALSE(chat_animations_running(s));
  chat_update(s, ChatMessage{MessageTag::toggle_message_menu, MessageId{5}}, Instant{});
  ASSERT_EQ(s.message_menu, 5u);
  ASSERT_TRUE(chat_animations_running(s)) << "no frame would ever move the menu";
  const Instant t0 = std::chrono::steady_clock::now();
  // Eleven frames 20 ms apart cover 200 ms. The bound ends the loop even if the animation never
  // finishes, and the checks below then fail instead of the test hanging.
  for (int i = 0; i <= 10 && chat_animations_running(s); ++i)
    chat_update(s, ChatMessage{MessageTag::frame, t0 + milliseconds{20 * i}}, t0);
  EXPECT_EQ(s.layer_animations.standalone.progress, 1.0f);
  EXPECT_FALSE(chat_animations_running(s));
}

TEST(ChatFrame, TheHoverMessageKeepsTheLastRowWhenThePointerLeaves) {
  ChatState s = testing::signed_in();
  // Entering and leaving travel in the same message: a plain row number enters that row, and
  // rail_left(row) leaves it.
  auto hover = [&](std::int64_t message) { chat_update(s, ChatMessage{MessageTag::rail_hover, message}, Instant{}); };
  hover(2);
  EXPECT_TRUE(s.server_rail_hover.hovering);
  EXPECT_EQ(s.server_rail_hover.hovered_row, 2);
  hover(rail_left(2));
  EXPECT_FALSE(s.server_rail_hover.hovering);
  EXPECT_EQ(s.server_rail_hover.hovered_row, 2);
}

// Crossing from one tile to the next, the pointer enters the next (the
// tiles overlap while they magnify) before it leaves the first: that leave
// keeps the hover on the next tile.
TEST(ChatFrame, LeavingATileOtherThanTheHoveredOneKeepsTheHover) {
  ChatState s = testing::signed_in();
  auto hover = [&](std::int64_t message) { chat_update(s, ChatMessage{MessageTag::rail_hover, message}, Instant{}); };
  hover(2);
  hover(3);
  // The hover is on row 3 by now, so leaving row 2 changes nothing; the leave for row 3 is the one
  // that ends it.
  hover(rail_left(2));
  EXPECT_TRUE(s.server_rail_hover.hovering);
  EXPECT_EQ(s.server_rail_hover.hovered_row, 3);
  hover(rail_left(3));
  EXPECT_FALSE(s.server_rail_hover.hovering);
}

}  // namespace
}  // namespace tegul::chat
