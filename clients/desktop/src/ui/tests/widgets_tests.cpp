// The kit's own widgets through the harness: the anchored pop-up, the top
// probe, the width reserve and the showcase.

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "settings/display.hpp"
#include "tk/testing.hpp"
#include "tk/widgets.hpp"
#include "ui/anchored.hpp"
#include "ui/card_styles.hpp"
#include "ui/container_styles.hpp"
#include "ui/reserve.hpp"
#include "ui/share_grid.hpp"
#include "ui/showcase.hpp"
#include "ui/top_probe.hpp"

namespace tegul::ui {
namespace {

using Msg = std::string;
using tk::Rect;
using tk::Size;

TEST(Anchored, PlacementFlipsAndStaysInsideTheWindowAtEveryEdge) {
  const Size window{400, 300};
  struct Case {
    const char* what;
    Rect anchor;
    Size size;
    bool align_end;
    AnchoredPlacement expected;
  };
  for (const Case& c : std::vector<Case>{
           {"room below", {10, 10, 50, 20}, {100, 50}, false, {{10, 36, 100, 50}, true}},
           {"no room below: 6 px above", {10, 250, 50, 20}, {100, 50}, false, {{10, 194, 100, 50}, false}},
           {"room on neither side: below, clamped", {10, 120, 50, 20}, {100, 200}, false, {{10, 100, 100, 200}, true}},
           {"taller than the window", {10, 120, 50, 20}, {100, 400}, false, {{10, 0, 100, 400}, true}},
           {"at the right edge", {380, 10, 20, 20}, {100, 50}, false, {{300, 36, 100, 50}, true}},
           {"right edges lined up", {200, 10, 60, 20}, {100, 50}, true, {{160, 36, 100, 50}, true}},
           {"lined up past the left edge", {20, 10, 40, 20}, {100, 50}, true, {{0, 36, 100, 50}, true}},
           {"wider than the window", {20, 10, 40, 20}, {500, 50}, false, {{0, 36, 500, 50}, true}},
           {"anchor at the bottom edge", {100, 290, 40, 10}, {80, 40}, false, {{100, 244, 80, 40}, false}},
       })
    EXPECT_EQ(anchored_placement(c.anchor, c.size, window, c.align_end), c.expected) << c.what;
}

TEST(Anchored, OpeningGrowsFromTheCornerNearestTheAnchor) {
  const AnchoredPlacement below{{100, 50, 200, 100}, true};
  const tk::Transformation start = anchored_transform(below, false, 0);
  EXPECT_FLOAT_EQ(start.scale, 0.94f);
  // The top-left corner stays put but for the slide of 8 px towards the anchor.
  EXPECT_EQ(start.apply({100, 50}), (tk::Point{100, 42}));
  const AnchoredPlacement above{{100, 50, 200, 100}, false};
  EXPECT_EQ(anchored_transform(above, true, 0).apply({300, 150}), (tk::Point{300, 158}));
  const tk::Transformation done = anchored_transform(below, true, 1);
  EXPECT_EQ(done.apply({123, 77}), (tk::Point{123, 77}));
}

// A button under everything, and a pop-up hanging from an anchor.
tk::Element<Msg> menu_screen(bool open) {
  auto menu = tk::container<Msg>(tk::button<Msg>(tk::text("menu item")).on_press("item")).padding(10);
  return tk::stack<Msg>({
      tk::button<Msg>(tk::space(tk::Length::fill(), tk::Length::fill()))
          .on_press("below")
          .width(tk::Length::fill())
          .height(tk::Length::fill()),
      tk::container<Msg>(anchored<Msg>(tk::text("anchor"), menu, open, false).on_dismiss("dismiss")).padding(20),
  });
}

TEST(Anchored, InsideReachesTheMenuOutsideDismissesOnce) {
  auto h = tk::testing::for_view<Msg>([] { return menu_screen(true); }, {400, 300});
  auto item = h.find_text("menu item");
  auto anchor = h.find_text("anchor");
  ASSERT_TRUE(item && anchor);
  EXPECT_GE(item->y, anchor->bottom() + 6);
  h.click(item->center());
  h.click({350, 250});  // the button below sees nothing
  h.press_key(tk::Key::named(tk::Named::Escape));
  EXPECT_EQ(h.take<Msg>(), (std::vector<Msg>{"item", "dismiss", "dismiss"}));
}

TEST(Anchored, ClosedItIsJustItsContent) {
  auto h = tk::testing::for_view<Msg>([] { return menu_screen(false); }, {400, 300});
  EXPECT_FALSE(h.find_text("menu item"));
  h.click({350, 250});
  h.press_key(tk::Key::named(tk::Named::Escape));
  EXPECT_EQ(h.take<Msg>(), (std::vector<Msg>{"below"}));
}

TEST(TopProbe, PublishesOnceWhenItsRowReachesTheTopEdge) {
  EXPECT_TRUE(covers_top_edge(100, 50, 100));  // the row's top exactly on the edge
  EXPECT_TRUE(covers_top_edge(60, 50, 100));
  EXPECT_FALSE(covers_top_edge(50, 50, 100));  // ends exactly at the edge
  EXPECT_FALSE(covers_top_edge(101, 50, 100));
  // A list's rows sit on whole pixels, up to half a pixel off the scroll:
  // its first row, placed just under the edge, still covers it, and of two
  // rows around the edge only one does.
  EXPECT_TRUE(covers_top_edge(100.46f, 50, 100));
  EXPECT_FALSE(covers_top_edge(49.6f, 50, 100));
  EXPECT_TRUE(covers_top_edge(99.6f, 50, 100));

  auto h = tk::testing::for_view<Msg>(
      [] {
        std::vector<tk::Element<Msg>> rows;
        for (int i = 0; i < 6; ++i) {
          rows.push_back(
              top_probe<Msg>("row " + std::to_string(i), tk::container<Msg>(tk::text("row " + std::to_string(i)))
                                                             .height(tk::Length::fixed(i == 2 ? 300 : 60))
                                                             .width(tk::Length::fill())));
        }
        return tk::scrollable<Msg>(tk::column<Msg>(std::move(rows))).id("feed").height(tk::Length::fill());
      },
      {300, 200});
  // Each frame at its own instant, as on a screen.
  const auto frame = [&] {
    h.advance(std::chrono::milliseconds(16));
    h.frame();
  };
  frame();
  EXPECT_EQ(h.take<Msg>(), (std::vector<Msg>{"row 0"}));
  // Rows 0 and 1 take 120 px; scrolled 150 px, the tall row spans the top edge.
  h.scroll({150, 100}, tk::ScrollDelta{tk::ScrollDelta::Unit::Pixels, 0, -150});
  frame();
  frame();
  EXPECT_EQ(h.take<Msg>(), (std::vector<Msg>{"row 2"}));
  h.scroll({150, 100}, tk::ScrollDelta{tk::ScrollDelta::Unit::Pixels, 0, -100});  // still within the tall row
  frame();
  EXPECT_TRUE(h.take<Msg>().empty());
  h.scroll({150, 100},
           tk::ScrollDelta{tk::ScrollDelta::Unit::Pixels, 0, 250});  // back to the first row, then down again
  frame();
  h.scroll({150, 100}, tk::ScrollDelta{tk::ScrollDelta::Unit::Pixels, 0, -150});
  frame();
  EXPECT_EQ(h.take<Msg>(), (std::vector<Msg>{"row 0", "row 2"}));
}

TEST(Reserve, TakesItsContentsWidthWithinTheLimitAndNoHeight) {
  auto h = tk::testing::for_view<Msg>(
      [] {
        return tk::column<Msg>({
            tk::container<Msg>(tk::column<Msg>({tk::text("ok").into<Msg>(),
                                                reserve<Msg>(tk::text("Enviando mensagem").size(20).into<Msg>())}))
                .id("short"),
            tk::container<Msg>(
                tk::column<Msg>(
                    {tk::text("ok").into<Msg>(),
                     reserve<Msg>(tk::text(std::string(80, 'w')).size(20).wrapping(tk::Wrapping::None).into<Msg>())}))
                .id("long")
                .max_width(150),
        });
      },
      {400, 300});
  const Rect ok = *h.find_text("ok");
  const Rect short_box = *h.find_id("short");
  EXPECT_GT(short_box.width, ok.width * 3);        // as wide as the reserved text
  EXPECT_EQ(short_box.height, ok.height);          // adds no height
  EXPECT_FALSE(h.find_text("Enviando mensagem"));  // never drawn nor found
  EXPECT_FLOAT_EQ(h.find_id("long")->width, 150);  // the available width
}

TEST(SharePickerGrid, ColumnsFollowTheWidth) {
  struct Case {
    float width;
    std::size_t columns;
  };
  for (const Case& c : {Case{170, 1}, Case{352, 2}, Case{2000, 4}, Case{0, 1}, Case{-500, 1}, Case{std::nanf(""), 1},
                        Case{544, 3}, Case{715, 4}})
    EXPECT_EQ(share_picker_columns(c.width), c.columns) << c.width;
}

TEST(SharePickerGrid, SourcesFillRowsAndALoadingListShowsOneEmptyRow) {
  const std::function<tk::Element<Msg>(std::size_t)> tile = [](std::size_t i) {
    return tk::container<Msg>(tk::text("fonte " + std::to_string(i)).into<Msg>())
        .width(tk::Length::fixed(share_tile_width))
        .height(tk::Length::fixed(share_tile_height))
        .into();
  };
  auto grid = [&](bool loading, std::size_t count) {
    return tk::testing::for_view<Msg>(
        [&] {
          return tk::responsive<Msg>([&](tk::Size size) {
            return tk::container<Msg>(share_picker_grid<Msg>(size.width, 240, loading, count, tile)).id("grid").into();
          });
        },
        {560, 400});
  };
  auto h = grid(false, 5);  // 560 px: three to a row
  const Rect first = *h.find_text("fonte 0");
  EXPECT_EQ(h.find_text("fonte 2")->y, first.y);
  EXPECT_GT(h.find_text("fonte 3")->y, first.y);
  EXPECT_EQ(h.find_text("fonte 3")->x, first.x);  // the last row is shorter
  EXPECT_EQ(h.find_text("fonte 4")->y, h.find_text("fonte 3")->y);
  EXPECT_FLOAT_EQ(h.find_id("grid")->height, 240);  // the captured height
  auto loading = grid(true, 5);
  EXPECT_FALSE(loading.find_text("fonte 0"));
}

TEST(Showcase, ScalesItsDesignSizeDownNeverUp) {
  EXPECT_FLOAT_EQ(showcase_scale({640, 640}, {1280, 800}), 0.5f);
  EXPECT_FLOAT_EQ(showcase_scale({2560, 1600}, {1280, 800}), 1.0f);
  EXPECT_FLOAT_EQ(showcase_scale({0, 640}, {1280, 800}), 0.0f);
  EXPECT_FLOAT_EQ(showcase_scale({std::nanf(""), 640}, {1280, 800}), 0.0f);
  EXPECT_FLOAT_EQ(showcase_scale({640, 640}, {0, 0}), 0.0f);
}

TEST(Showcase, DrawsItsOwnAppearanceAndLeavesTheProgramsAlone) {
  settings::DisplayPreviewScope keep;
  settings::display_settings().appearance = 0;  // the program runs dark
  const auto fill = [](const char* id, float w, float h) {
    return tk::container<Msg>(tk::space(tk::Length::fixed(w), tk::Length::fixed(h)).into<Msg>())
        .id(id)
        .style(&app_background_style);
  };
  auto h = tk::testing::for_view<Msg>(
      [&] {
        return tk::column<Msg>({
            showcase<Msg>(nullptr, settings::appearance_light, 82, false, true, fill("preview", 1280, 800), {1280, 800})
                .into(),
            fill("after", 200, 100),
        });
      },
      {640, 640});
  EXPECT_FALSE(h.find_id("preview"));  // a picture: nothing inside it is found or reached
  // 1280 × 800 shown at half size: light #f6f2ee down to 400 px, then the
  // program's dark #16191d again.
  EXPECT_GT(h.pixel(h.main(), {20, 20}).r, 0.9f);
  EXPECT_GT(h.pixel(h.main(), {630, 395}).r, 0.9f);
  EXPECT_LT(h.pixel(h.main(), {20, 450}).r, 0.15f);
  EXPECT_EQ(settings::display_settings().appearance.load(), 0);
}

}  // namespace
}  // namespace tegul::ui
