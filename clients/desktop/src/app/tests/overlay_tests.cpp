// The in-game overlay window: when it is wanted and at what size, where it
// opens, how it follows the preferences once open, and its window's title,
// theme and content.
#include <algorithm>
#include <cmath>
#include <limits>
#include <memory>
#include <vector>

#include <gtest/gtest.h>

#include "app/core.hpp"
#include "app/overlay.hpp"
#include "app/shell.hpp"
#include "app_fixture.hpp"
#include "calls/commands.hpp"
#include "tk/testing.hpp"
#include "tk/window.hpp"

namespace tegul::app {
namespace {

using namespace testing;
using Op = tk::window::Command::Op;
using settings::OverlaySize;

std::size_t count(const std::vector<Op>& ops, Op op) { return static_cast<std::size_t>(std::count(ops.begin(), ops.end(), op)); }

// The chat screen with a connected call of `people` (the first `speaking`
// of them speaking), the overlay on and the main window in the background.
class Overlay : public AppTest {
 protected:
  void SetUp() override {
    AppTest::SetUp();
    tk::testing::ensure_application();
    sign_in(1);
    chat().call_ui = chat::CallUi{};
    chat().call_ui->channel = id(10);
    chat().call_ui->snapshot.connected = true;
    chat().prefs.overlay.enabled = true;
    chat().prefs.overlay.when = settings::OverlayWhen::background;
    chat().window_focused = false;
    people(3);
  }
  void people(std::size_t n, std::size_t speaking = 0) {
    auto& list = chat().call_ui->snapshot.participants;
    list.clear();
    for (std::size_t i = 0; i < n; ++i) {
      calls::CallParticipant p;
      p.identity = "p" + std::to_string(i);
      p.name = "Pessoa " + std::to_string(i);
      p.speaking = i < speaking;
      list.push_back(std::move(p));
    }
  }
  tk::Task<AppMessage> update() { return app_update(app, plain(AppMessageKind::offline_tick)); }
  // The window of the current opening reports ready.
  tk::Task<AppMessage> ready(std::uint64_t window = 40) {
    return deliver(with_payload(AppMessageKind::overlay, OverlayOpened{tk::WindowId{window}, app.overlay_generation}));
  }
};

TEST_F(Overlay, ItsSizeFollowsRowsNamesAndCrowd) {
  struct Case {
    OverlaySize size;
    bool names;
    std::size_t people, speaking;
    bool speakers_only;
    float width, height;
  };
  const Case cases[] = {
      {OverlaySize::small, true, 3, 0, false, 44.0f, 32.0f * 3 + 16},
      {OverlaySize::medium, true, 3, 0, false, 220.0f, 40.0f * 3 + 22 + 16},
      {OverlaySize::medium, false, 9, 0, false, 52.0f, 40.0f * 8 + 0.7f * 36 + 16},
      {OverlaySize::large, true, 1, 0, false, 220.0f * 46 / 36, 50.0f + 22 + 16},
      {OverlaySize::large, true, 8, 0, false, 220.0f * 46 / 36, 50.0f * 8 + 22 + 16},
      {OverlaySize::medium, true, 5, 0, true, 220.0f, 40.0f + 22 + 16},  // nobody speaks: one row's room
      {OverlaySize::small, false, 11, 2, true, 44.0f, 32.0f * 2 + 16},
  };
  for (const Case& c : cases) {
    chat().prefs.overlay.size = c.size;
    chat().prefs.overlay.names = c.names;
    chat().prefs.overlay.who = c.speakers_only ? settings::OverlayWho::speaking : settings::OverlayWho::everyone;
    people(c.people, c.speaking);
    const auto placement = overlay_placement(app, false);
    ASSERT_TRUE(placement) << c.people;
    EXPECT_FLOAT_EQ(placement->width, c.width) << int(c.size) << " " << c.people;
    EXPECT_FLOAT_EQ(placement->height, c.height) << int(c.size) << " " << c.people;
  }
}

TEST_F(Overlay, ItIsWantedOnlyDuringAConnectedCallWithTheMainWindowAway) {
  EXPECT_TRUE(overlay_placement(app, false)) << "over any program";
  chat().prefs.overlay.when = settings::OverlayWhen::fullscreen_game;
  EXPECT_FALSE(overlay_placement(app, false)) << "only over a full-screen program";
  EXPECT_TRUE(overlay_placement(app, true));
  EXPECT_TRUE(overlay_placement(app, std::nullopt)) << "a desktop that cannot tell counts as one";

  chat().window_focused = true;
  EXPECT_FALSE(overlay_placement(app, true)) << "the main window is in front";
  app.main_minimized = true;
  EXPECT_TRUE(overlay_placement(app, true));
  app.main_minimized = false;
  app.window_shown = false;
  EXPECT_TRUE(overlay_placement(app, true)) << "hidden in the tray";

  chat().call_ui->snapshot.connected = false;
  EXPECT_FALSE(overlay_placement(app, true));
  chat().call_ui->snapshot.connected = true;
  chat().prefs.overlay.enabled = false;
  EXPECT_FALSE(overlay_placement(app, true));
  chat().prefs.overlay.enabled = true;
  chat().call_ui.reset();
  EXPECT_FALSE(overlay_placement(app, true));
  app.screen = screen::Loading{};
  EXPECT_FALSE(overlay_placement(app, true));
}

TEST(OverlayPosition, SixteenPixelsInFromTheChosenCorner) {
  struct Case {
    std::uint8_t corner;
    float w, h;
    tk::Point at;
  };
  const Case cases[] = {
      {0, 220, 158, {16, 16}},       {1, 220, 158, {1684, 16}}, {2, 220, 158, {16, 906}},
      {3, 220, 158, {1684, 906}},    {3, 2000, 1200, {0, 0}},  // larger than the screen: never off its top or left
  };
  for (const Case& c : cases) {
    EXPECT_EQ(overlay_position(c.corner, c.w, c.h, 1920, 1080), c.at) << int(c.corner) << " " << c.w;
  }
}

TEST_F(Overlay, TheWindowOpensOnceAndFollowsItsSizeOnlyOnceShown) {
  const auto opened = update();
  ASSERT_TRUE(app.overlay_window);
  EXPECT_EQ(app.overlay_window->state, OverlayWindow::State::opening);
  EXPECT_EQ(count(window_ops(opened), Op::Open), 1u);
  EXPECT_EQ(count(window_ops(update()), Op::Open), 0u) << "not again while it opens";

  // More people while it opens: nothing is changed yet.
  people(6);
  EXPECT_TRUE(window_ops(update()).empty());
  const float opening_height = app.overlay_window->height;

  const auto styled = ready();
  EXPECT_EQ(app.overlay_window->state, OverlayWindow::State::shown);
  EXPECT_EQ(app.overlay_window->window, tk::WindowId{40});
  EXPECT_EQ(count(window_ops(styled), Op::MousePassthrough), 1u);
  EXPECT_EQ(count(window_ops(styled), Op::RunWithHandle), 1u);

  // Shown: the size follows, and the capture choice is applied once.
  const auto followed = update();
  EXPECT_EQ(count(window_ops(followed), Op::Resize), 1u);
  EXPECT_EQ(count(window_ops(followed), Op::Open), 0u) << "a new size is no reason to reopen";
  EXPECT_EQ(count(window_ops(followed), Op::RunWithHandle), 1u) << "kept out of captures";
  EXPECT_GT(app.overlay_window->height, opening_height);
  EXPECT_EQ(app.overlay_window->capture_applied, true);
  EXPECT_TRUE(window_ops(update()).empty());
  // A size that is no number is never taken as the same.
  app.overlay_window->height = std::numeric_limits<float>::quiet_NaN();
  EXPECT_EQ(count(window_ops(update()), Op::Resize), 1u);
}

TEST_F(Overlay, ACornerChangeReopensTheWindowAndItClosesWhenNoLongerWanted) {
  update();
  ready();
  update();
  chat().prefs.overlay.corner = settings::OverlayCorner::bottom_right;
  const auto moved = update();
  EXPECT_EQ(count(window_ops(moved), Op::Close), 1u);
  EXPECT_EQ(count(window_ops(moved), Op::Open), 1u);
  ASSERT_TRUE(app.overlay_window);
  EXPECT_EQ(app.overlay_window->corner, 3);
  EXPECT_EQ(app.overlay_window->state, OverlayWindow::State::opening);
  ready(41);
  chat().window_focused = true;  // the user came back to the program
  const auto closed = update();
  EXPECT_EQ(count(window_ops(closed), Op::Close), 1u);
  EXPECT_FALSE(app.overlay_window);
  EXPECT_TRUE(window_ops(update()).empty());
}

TEST_F(Overlay, AWindowOfAnOpeningNoLongerWantedIsClosedWhenItReportsReady) {
  update();
  const std::uint64_t first = app.overlay_generation;
  chat().prefs.overlay.corner = settings::OverlayCorner::top_right;
  update();  // reopened at another corner before the first one was ready
  const auto late = deliver(with_payload(AppMessageKind::overlay, OverlayOpened{tk::WindowId{40}, first}));
  EXPECT_EQ(count(window_ops(late), Op::Close), 1u);
  EXPECT_EQ(app.overlay_window->state, OverlayWindow::State::opening) << "the current opening still waits";
  ready(41);
  EXPECT_EQ(app.overlay_window->window, tk::WindowId{41});
  // The call ends while a window opens: it is closed once it reports.
  chat().prefs.overlay.corner = settings::OverlayCorner::bottom_left;
  update();
  chat().call_ui.reset();
  update();
  EXPECT_FALSE(app.overlay_window);
  EXPECT_EQ(count(window_ops(ready(42)), Op::Close), 1u);
}

TEST_F(Overlay, ItsWindowIsTitledThemedAndDrawnAsTheOverlay) {
  update();
  ready(40);
  EXPECT_EQ(app_window_title(app, tk::WindowId{40}), "Sobreposição — Tegul");
  EXPECT_EQ(app_window_title(app, tk::WindowId{1}), "Tegul");
  EXPECT_EQ(app_theme(app, tk::WindowId{40}).palette().background.a, 0.0f);
  EXPECT_GT(app_theme(app, tk::WindowId{1}).palette().background.a, 0.0f);
  // The overlay has its own size: the text size setting is for the main windows.
  app.settings.text_scale = 130;
  EXPECT_FLOAT_EQ(app_theme(app, tk::WindowId{40}).text_scale(), 1.f);
  EXPECT_FLOAT_EQ(app_theme(app, tk::WindowId{1}).text_scale(), 1.3f);
}

}  // namespace
}  // namespace tegul::app
