// The feed turned by the wheel as the program runs it: a report of the
// feed's place keeps the screen unless what it shows changes (the jump
// button, the floating day), the hover follows the row the wheel brings
// under the cursor, and older messages are asked for as the top comes near;
// a hover that moves to another row builds that row and the one it left.
#include <QImage>

#include <set>

#include <gtest/gtest.h>

#include "fixture.hpp"
#include "render.hpp"
#include "tk/widget/lazy.hpp"
#include "views_fixture.hpp"

namespace tegul::chat::views {
namespace {

using namespace testing;

constexpr tk::Point over_feed{800, 420};
constexpr tk::Point over_sidebar{150, 400};

tk::ScrollDelta pixels(float dy) { return {tk::ScrollDelta::Unit::Pixels, 0, dy}; }

std::uint64_t shown(Screen& screen) { return screen.h.display_list(screen.h.main()).fingerprint(); }

std::size_t older_asked(Screen& screen) {
  std::size_t n = 0;
  for (const ChatAction& a : screen.actions()) n += asks_for(a, ActionTag::load_older);
  return n;
}

// After each wheel turn the row under the cursor is the hovered one: the
// cursor leaving and coming back finds the same row, and the screen looks
// the same.
TEST(FeedScroll, TheHoverFollowsTheRowTheWheelBringsUnderTheCursor) {
  Screen screen(loaded_conversation().state);
  screen.h.move_to(over_feed);
  screen.h.frame();
  std::set<MessageId> hovered;
  for (const float dy : {120.f, 240.f, 37.f, -90.f, 300.f, -240.f, 8.f, -375.f}) {
    SCOPED_TRACE(dy);
    screen.h.scroll(over_feed, pixels(dy));
    screen.h.frame();
    const std::optional<MessageId> after_turn = screen.state().hovered_message;
    const std::uint64_t picture = shown(screen);
    if (after_turn) hovered.insert(*after_turn);
    screen.h.move_to(over_sidebar);
    screen.h.frame();
    screen.h.move_to(over_feed);
    screen.h.frame();
    EXPECT_EQ(screen.state().hovered_message, after_turn);
    EXPECT_EQ(shown(screen), picture);
  }
  EXPECT_GE(hovered.size(), 4u) << "the turns bring other rows under the cursor";
}

// Turns towards the oldest message and back: after each the screen as kept
// is the one a fresh build shows (the jump button and the floating day came
// and went with the place), and older messages are asked for once, when
// the top comes near.
TEST(FeedScroll, TheWheelShowsWhatTheFeedsPlaceCallsForAndLoadsOlderMessagesAtTheTop) {
  Screen screen(loaded_conversation().state);
  screen.h.move_to(over_feed);
  screen.h.frame();
  screen.actions();
  const auto turn = [&](float dy) {
    screen.h.scroll(over_feed, pixels(dy));
    screen.h.frame();
    const std::uint64_t kept = shown(screen);
    const float from_bottom = screen.state().feed_bottom_distance;
    screen.send(ChatMessage{MessageTag::idle_12, {}});  // built again
    EXPECT_EQ(shown(screen), kept) << "at " << from_bottom << " px from the newest end";
  };
  bool jump_shown = false, day_shown = false;
  std::size_t asked = 0;
  for (int i = 0; i < 40 && asked == 0; ++i) {
    turn(110);
    jump_shown = jump_shown || screen.state().feed_bottom_distance > 240;
    day_shown = day_shown || screen.h.find_text("ONTEM") || screen.h.find_text("HOJE");
    asked = older_asked(screen);
    if (asked == 0) EXPECT_TRUE(screen.state().history_in_flight.empty()) << "not yet near the top";
  }
  EXPECT_EQ(asked, 1u) << "older messages are asked for at the top";
  EXPECT_TRUE(screen.state().history_in_flight.contains(*screen.state().open_conversation));
  EXPECT_TRUE(jump_shown && day_shown);
  for (int i = 0; i < 3; ++i) turn(110);
  EXPECT_EQ(older_asked(screen), 0u) << "once, while the page is on its way";
  for (int i = 0; i < 40 && screen.state().feed_bottom_distance > 0; ++i) turn(-130);
  EXPECT_EQ(screen.state().feed_bottom_distance, 0);
}

// A wheel turn that leaves the same row under the cursor and shows no other
// button or day builds nothing: the feed's own scrolling drew it.
TEST(FeedScroll, ATurnThatChangesNothingElseShownBuildsNothing) {
  Screen screen(loaded_conversation().state);
  screen.h.check_memoised(false);  // its fresh builds would count
  screen.h.move_to(over_feed);
  screen.h.frame();
  screen.h.scroll(over_feed, pixels(400));
  screen.h.frame();
  const std::optional<MessageId> hovered = screen.state().hovered_message;
  ASSERT_TRUE(hovered);
  for (const float dy : {3.f, -2.f, 2.f}) {
    tk::lazy_work() = {};
    screen.h.scroll(over_feed, pixels(dy));
    screen.h.frame();
    EXPECT_EQ(screen.state().hovered_message, hovered);
    EXPECT_EQ(tk::lazy_work().diffed, 0u) << "a turn of " << dy << " px";
  }
}

// The pointer going down the feed row by row: each time it lights another
// message, the row it left and the one it entered are built again and
// nothing else is (the screen around them is kept, the memo check comparing
// it with a fresh build all the while), and the window drawn in part shows
// what it shows drawn whole.
TEST(FeedScroll, APointerMovedOntoAnotherRowBuildsThatRowAndTheOneItLeftAlone) {
  for (const bool checked : {true, false}) {
    SCOPED_TRACE(checked ? "memo check on" : "memo check off, builds counted");
    Screen screen(loaded_conversation().state);
    screen.h.check_memoised(checked);
    tk::render::Renderer renderer([](std::function<void()> f) { f(); }, [] {});
    QImage kept(1280, 800, QImage::Format_ARGB32_Premultiplied), whole(kept);
    const tk::Color background = tk::Color::black();
    // Over the feed already (the sidebar's rows light too), below the rows
    // that hold memoised parts of their own.
    screen.h.move_to({over_feed.x, 294});
    screen.h.frame();
    renderer.present(kept, screen.h.display_list(screen.h.main()), tk::Damage::everything(), background);
    renderer.images().wait_for_decodes();
    renderer.present(kept, screen.h.display_list(screen.h.main()), tk::Damage::everything(), background);
    std::uint64_t presented = shown(screen);
    const std::uint64_t revision = screen.state().screen_revision;
    std::size_t lit = 0;
    std::optional<MessageId> hovered = screen.state().hovered_message;
    for (float y = 300; y < 720; y += 6) {
      SCOPED_TRACE(y);
      tk::lazy_work() = {};
      screen.h.move_to({over_feed.x, y});
      screen.h.frame();
      if (shown(screen) != presented) {
        presented = shown(screen);
        renderer.present(kept, screen.h.display_list(screen.h.main()), screen.h.damage(screen.h.main()), background);
      }
      const std::optional<MessageId> now = screen.state().hovered_message;
      if (now == hovered) continue;
      const std::size_t rows = std::size_t(hovered.has_value()) + std::size_t(now.has_value());
      hovered = now;
      lit += now.has_value();
      EXPECT_EQ(screen.h.find_id("hover-bar").has_value(), now.has_value());
      if (!checked) EXPECT_EQ(tk::lazy_work().built, rows) << "the rows the hover left and lit, and nothing around them";
      renderer.present(whole, screen.h.display_list(screen.h.main()), tk::Damage::everything(), background);
      EXPECT_EQ(differing_pixels(kept, whole), 0);
    }
    EXPECT_GE(lit, 4u) << "the pointer went over several rows";
    EXPECT_EQ(screen.state().screen_revision, revision) << "the hover raises no revision";
    // Anything else builds the screen again, and the hover shows as before.
    screen.send(ChatMessage{MessageTag::idle_12, {}});
    EXPECT_GT(screen.state().screen_revision, revision);
    EXPECT_EQ(screen.h.find_id("hover-bar").has_value(), hovered.has_value());
  }
}

}  // namespace
}  // namespace tegul::chat::views
