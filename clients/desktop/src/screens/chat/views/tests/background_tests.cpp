// The picture behind the chat screen: an animation's frame chosen by the
// clock, and a still picture drawn from its live slot, whose size it
// reports so that the next picture is made for it.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>
#include <mutex>

#include "fixture.hpp"
#include "screens/chat/looks/look.hpp"
#include "screens/chat/views/root/background.hpp"
#include "screens/chat/views/root/root.hpp"
#include "themes/background.hpp"
#include "views_fixture.hpp"

namespace tegul::chat::views {
namespace {

using views::testing::harness;
using views::testing::published;
using views::testing::RichGraphics;
using views::testing::sample;

// Gives an opaque square of one colour. The default side of 8 makes 64 pixels, 256 bytes, and
// matches the 8 by 8 written beside this picture in the slot entries below.
themes::ImageHandle solid(std::uint8_t r, std::uint8_t g, std::uint8_t b, std::uint32_t side = 8) {
  std::vector<std::uint8_t> pixels;
  for (std::uint32_t i = 0; i < side * side; ++i) pixels.insert(pixels.end(), {r, g, b, 255});
  return themes::make_image_handle(side, side, std::move(pixels));
}

bool reddish(tk::Color c) { return c.r > 0.9f && c.g < 0.1f && c.b < 0.1f; }
bool greenish(tk::Color c) { return c.g > 0.9f && c.r < 0.1f && c.b < 0.1f; }

// The own background ready with this picture.
ChatState showing(BackgroundPicture picture) {
  ChatState s = chat::testing::signed_in(0);
  s.look.own_image = BackgroundSlot{BackgroundSlot::Kind::ready, std::move(picture), {}};
  return s;
}

// Each call makes its own slot with no entry in it, so two pictures from here never share one. The
// size test counts on that when it swaps the background.
BackgroundPicture live(themes::ImageHandle still = solid(255, 0, 0)) {
  BackgroundPicture picture(std::move(still));
  picture.live = std::make_shared<themes::CoverCacheSlot>();
  return picture;
}

// The sizes the view reported since the last call.
std::vector<std::pair<std::uint32_t, std::uint32_t>> reported(tk::testing::Harness& h) {
  std::vector<std::pair<std::uint32_t, std::uint32_t>> out;
  for (const ChatMessage& m : published(h)) {
    // Other messages are passed over. A look message of another kind fails the test but is still
    // added to the list, so the comparison that follows fails too.
    if (m.tag != MessageTag::look) continue;
    const LookMessage& look = *m.arg<LookBox>();
    EXPECT_EQ(look.kind, LookMessage::Kind::shown_size);
    out.emplace_back(look.width, look.height);
  }
  return out;
}

using Sizes = std::vector<std::pair<std::uint32_t, std::uint32_t>>;

// Builds the view again from the state as it is now, and draws it.
void views_again(tk::testing::Harness& h) {
  // The tests change the state behind the harness's back, so a message without an argument is
  // delivered to have the view built from it again.
  h.deliver(ChatMessage{MessageTag::idle_12, {}});
  h.frame();
}

TEST(BackgroundLiveFrame, SidesAreReportedRoundedUpAndNeverZero) {
  const float big = 5e9f;
  struct Case {
    tk::Size size;
    std::pair<std::uint32_t, std::uint32_t> report;
  };
  // Fractions round up, 799.2 to 800. Zero, negative and NaN sides become 1. As a float 4294967294
  // is already 4294967296, one past the largest 32-bit value, so both sides of the last case come
  // out at the limit.
  for (const Case& c : std::vector<Case>{{{799.2f, 600}, {800, 600}},
                                         {{0, 0}, {1, 1}},
                                         {{-12, 0.3f}, {1, 1}},
                                         {{std::nanf(""), 1.0f}, {1, 1}},
                                         {{big, 4294967294.0f}, {4294967295u, 4294967295u}}}) {
    EXPECT_EQ(background_size_report(c.size), c.report) << c.size.width << " x " << c.size.height;
  }
}

TEST(BackgroundLiveFrame, ReportsItsSizeWhenShownAndWhenItChangesAndDrawsWhatTheSlotHolds) {
  ChatState s = showing(live());
  auto h = harness([&] { return *background_view(s); }, {799.2f, 600});
  h.frame();
  EXPECT_EQ(reported(h), (Sizes{{800, 600}})) << "shown while the slot is still empty";
  // The picture's own still is red as well, so red here would mean that the view fell back on it
  // instead of waiting for the slot.
  EXPECT_FALSE(reddish(h.pixel(h.main(), {400, 300}))) << "nothing drawn from an empty slot";
  h.frame();
  EXPECT_TRUE(reported(h).empty()) << "an unchanged size is not told again";

  {
    // The guard's block ends before the view is built again, so the test does not hold the slot's
    // lock while the view draws.
    std::lock_guard guard(s.look.own_image.picture.live->lock);
    // The entry is 608 high while the view reported 600: a picture need not match the reported
    // size exactly to be drawn.
    s.look.own_image.picture.live->entry = themes::CoverCacheEntry{800, 608, solid(255, 0, 0), 8, 8};
  }
  views_again(h);
  EXPECT_TRUE(reddish(h.pixel(h.main(), {400, 300}))) << "the picture made for the size, stretched over it";
  EXPECT_TRUE(reddish(h.pixel(h.main(), {2, 597})));
  EXPECT_TRUE(reported(h).empty());

  h.resize(h.main(), {1024, 700});
  h.frame();
  EXPECT_EQ(reported(h), (Sizes{{1024, 700}})) << "one report for a resize";

  // The window stays at 1024 by 700, so the second report can only come from the new picture and
  // its new slot.
  s.look.own_image.picture = live(solid(0, 255, 0));
  views_again(h);
  EXPECT_EQ(reported(h), (Sizes{{1024, 700}})) << "a new background reports again at the same size";
}

TEST(BackgroundLiveFrame, APictureThatKeepsItsProportionsIsShownWhole) {
  BackgroundPicture picture = live();
  picture.keep_proportions = true;
  {
    std::lock_guard guard(picture.live->lock);
    picture.live->entry = themes::CoverCacheEntry{800, 608, solid(255, 0, 0), 8, 8};
  }
  ChatState s = showing(picture);
  // Shown whole, the square picture is 600 px wide in the 800 px window and spans x from 100 to
  // 700. The point at 400 is therefore on it and the one at 10 beside it.
  auto h = harness([&] { return *background_view(s); }, {800, 600});
  EXPECT_TRUE(reddish(h.pixel(h.main(), {400, 300})));
  EXPECT_FALSE(reddish(h.pixel(h.main(), {10, 300}))) << "the square picture leaves the sides to the window's fill";
}

TEST(BackgroundAnimation, TheClockChoosesTheFrameOnlyWhileMotionIsAllowed) {
  BackgroundPicture picture(solid(255, 0, 0));
  // The durations add up to 600 ms: the first frame covers 0 to 99, the second 100 to 299, the
  // third 300 to 599. 650 leaves 50 and 750 leaves 150.
  picture.frames = {{solid(255, 0, 0), 100}, {solid(0, 255, 0), 200}, {solid(0, 0, 255), 300}};
  ChatState s = showing(picture);
  auto colour_at = [&](std::uint64_t clock) {
    s.look.animation_clock.total_ms = clock;
    auto h = harness([&] { return *background_view(s); }, {200, 200});
    return h.pixel(h.main(), {100, 100});
  };
  {
    RichGraphics rich(true);
    EXPECT_TRUE(reddish(colour_at(650))) << "650 mod 600 falls in the first frame";
    EXPECT_TRUE(greenish(colour_at(750))) << "150 falls in the second";
    // Each switch is turned alone and put back before the next, at a clock that would otherwise
    // show green, so a red pixel has one cause.
    s.prefs.look.animate = false;
    EXPECT_TRUE(reddish(colour_at(750))) << "the user stopped it";
    s.prefs.look.animate = true;
    s.prefs.reduce_motion = true;
    EXPECT_TRUE(reddish(colour_at(750))) << "reduced motion";
    s.prefs.reduce_motion = false;
  }
  // Made only after the block above has ended the rich mode's object, so the two modes do not
  // overlap.
  RichGraphics light(false);
  EXPECT_TRUE(reddish(colour_at(750))) << "the light graphics mode rests on the first frame";
}

TEST(BackgroundLiveFrame, TheChatScreenStoresTheSizeItsBackgroundIsShownAt) {
  views::testing::Sample sm = sample();
  sm.state.look.own_image = BackgroundSlot{BackgroundSlot::Kind::ready, live(), {}};
  // Unlike the bare harness, this screen applies the messages of its view to its state. The
  // sample's state has been moved into it, so from here it is read through `screen.state()`.
  views::testing::Screen screen(std::move(sm.state));
  screen.h.frame();
  ASSERT_TRUE(screen.state().look.shown_size);
  EXPECT_EQ(*screen.state().look.shown_size, std::pair(1280u, 800u));
  const std::optional<CoverJob> job = background_render_due(screen.state());
  ASSERT_TRUE(job) << "a picture is made for it";
  EXPECT_EQ(std::pair(job->width, job->height), std::pair(1280u, 800u));
}

}  // namespace
}  // namespace tegul::chat::views
