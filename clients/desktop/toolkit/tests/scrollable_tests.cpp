// Scrollables: wheel and scrollbar, the bottom anchor, operations by id and
// viewport reports.

#include <gtest/gtest.h>

#include "tk/testing.hpp"
#include "tk/widgets.hpp"

namespace {

using namespace tk;

struct Scrolled {
  Viewport viewport;
};
struct Older {};
struct Newer {};
struct Snap {
  float y;
};
struct Jump {
  float y;
};
struct Show {
  int row;
};
using Msg = std::variant<Scrolled, Older, Newer, Snap, Jump, Show>;

// A feed of 30 rows of 40 px in a 400×200 window; rows can be loaded above
// (older) and appended below (newer).
struct Feed {
  int first = 0, last = 30;
  std::vector<Viewport> reports;
  bool bottom = true;
};

Application<Feed, Msg> feed_app(bool bottom, Scrollbar bar = {}) {
  Application<Feed, Msg> app;
  app.boot = [bottom] {
    window::Settings s;
    s.size = {400, 200};
    Feed f;
    f.bottom = bottom;
    return std::pair{f, window::open(s).discard<Msg>()};
  };
  app.update = [](Feed& f, Msg m) -> Task<Msg> {
    if (auto* s = std::get_if<Scrolled>(&m)) f.reports.push_back(s->viewport);
    if (std::holds_alternative<Older>(m)) f.first -= 5;
    if (std::holds_alternative<Newer>(m)) ++f.last;
    if (auto* s = std::get_if<Snap>(&m)) return widget::snap_to("feed", 0, s->y);
    if (auto* j = std::get_if<Jump>(&m)) return widget::scroll_to("feed", 0, j->y);
    if (auto* r = std::get_if<Show>(&m)) return widget::scroll_into_view("feed", "row-" + std::to_string(r->row));
    return {};
  };
  app.view = [bar](Feed& f, WindowId) -> Element<Msg> {
    Column<Msg> rows;
    for (int i = f.first; i < f.last; ++i)
      rows.push(i, container<Msg>(text("row " + std::to_string(i))).id("row-" + std::to_string(i)).height(40).width(Length::fill()));
    auto s = scrollable<Msg>(rows.width(Length::fill()))
                 .id("feed")
                 .width(Length::fill())
                 .height(Length::fill())
                 .scrollbar(bar)
                 .on_scroll([](const Viewport& v) { return Msg{Scrolled{v}}; });
    if (f.bottom) s.anchor_bottom();
    return s;
  };
  return app;
}

// The y of a row's text on screen, if it is laid out.
float row_y(tk::testing::Harness& h, int i) { return h.find_text("row " + std::to_string(i))->y; }

TEST(Scrollable, TheWheelScrollsFromTheStartAndReportsTheViewport) {
  tk::testing::Harness h(feed_app(false));
  EXPECT_FLOAT_EQ(row_y(h, 0), 0);
  EXPECT_EQ(h.scroll({200, 100}, {ScrollDelta::Unit::Lines, 0, -1}), Status::Captured);  // 60 px down
  EXPECT_FLOAT_EQ(row_y(h, 0), -60);
  h.scroll({200, 100}, {ScrollDelta::Unit::Pixels, 0, -5000});  // clamped at the end
  EXPECT_FLOAT_EQ(row_y(h, 29), 160);
  // At the end a further turn is not used, so it may go to what lies around.
  EXPECT_EQ(h.scroll({200, 100}, {ScrollDelta::Unit::Lines, 0, -1}), Status::Ignored);
  h.frame();
  auto msgs = h.take<Msg>();
  ASSERT_FALSE(msgs.empty());
  const Viewport& v = std::get<Scrolled>(msgs.back()).viewport;
  EXPECT_FLOAT_EQ(v.absolute_offset().y, 1000);
  EXPECT_FLOAT_EQ(*v.relative_offset().y, 1);
  EXPECT_FLOAT_EQ(v.absolute_offset_reversed().y, 0);
  EXPECT_EQ(v.bounds, (Rect{0, 0, 400, 200}));
  EXPECT_FLOAT_EQ(v.content_bounds.height, 1200);
  EXPECT_FLOAT_EQ(v.content_bounds.y, -1000);
}

TEST(Scrollable, TheBottomAnchorKeepsTheNewestEndInViewAndOlderRowsDoNotMoveIt) {
  tk::testing::Harness h(feed_app(true));
  // Offset 0 is the newest end.
  EXPECT_FLOAT_EQ(row_y(h, 29), 160);
  h.deliver(Msg{Newer{}});
  EXPECT_FLOAT_EQ(row_y(h, 30), 160);  // still at the newest end
  // Scrolled up by 100 px, older rows loaded above do not move the view.
  h.scroll({200, 100}, {ScrollDelta::Unit::Pixels, 0, 100});
  const float before = row_y(h, 27);
  h.deliver(Msg{Older{}});
  EXPECT_FLOAT_EQ(row_y(h, 27), before);
  EXPECT_TRUE(h.find_text("row -5"));
  // Snapping to relative 0 goes back to the newest end, 1 to the oldest.
  h.deliver(Msg{Snap{0}});
  EXPECT_FLOAT_EQ(row_y(h, 30), 160);
  h.deliver(Msg{Snap{1}});
  EXPECT_FLOAT_EQ(row_y(h, -5), 0);
  // Absolute offsets count from the anchor too.
  h.deliver(Msg{Jump{80}});
  EXPECT_FLOAT_EQ(row_y(h, 30), 240);
}

// A row brought into view moves the view by the least that shows it whole,
// from either anchor; a row already whole in view moves nothing.
TEST(Scrollable, ARowBroughtIntoViewMovesTheViewByTheLeast) {
  for (const bool bottom : {false, true}) {
    tk::testing::Harness h(feed_app(bottom));
    if (bottom) h.deliver(Msg{Snap{1}});  // the oldest end, as the start-anchored one opens
    EXPECT_FLOAT_EQ(row_y(h, 0), 0) << bottom;
    h.deliver(Msg{Show{3}});
    EXPECT_FLOAT_EQ(row_y(h, 0), 0) << "row 3 is already whole in view; " << bottom;
    h.deliver(Msg{Show{7}});
    EXPECT_FLOAT_EQ(row_y(h, 7), 160) << "its bottom at the view's bottom; " << bottom;
    h.deliver(Msg{Show{2}});
    EXPECT_FLOAT_EQ(row_y(h, 2), 0) << "its top at the view's top; " << bottom;
    h.deliver(Msg{Show{29}});
    EXPECT_FLOAT_EQ(row_y(h, 29), 160) << bottom;
    h.deliver(Msg{Show{99}});
    EXPECT_FLOAT_EQ(row_y(h, 29), 160) << "no such row: nothing moves; " << bottom;
  }
}

TEST(Scrollable, TheOffsetFromTheStartSurvivesRebuilds) {
  tk::testing::Harness h(feed_app(false));
  h.scroll({200, 100}, {ScrollDelta::Unit::Pixels, 0, -90});
  h.deliver(Msg{Older{}});  // a rebuild with more rows above: the offset stays
  EXPECT_FLOAT_EQ(row_y(h, -5), -90);
  h.deliver(Msg{Snap{1}});
  EXPECT_FLOAT_EQ(row_y(h, 29), 160);
  h.deliver(Msg{Newer{}});  // anchored at the start, new rows below stay out of view
  EXPECT_FLOAT_EQ(row_y(h, 29), 160);
}

TEST(Scrollable, DraggingTheHandleScrollsAndContentOutsideTakesNoEvents) {
  tk::testing::Harness h(feed_app(false));
  // The handle sits at the top of the rail on the right edge; drag it to the bottom.
  h.move_to({395, 10});
  EXPECT_EQ(h.cursor_shape(h.main()), Interaction::Idle);
  h.press(MouseButton::Left);
  h.move_to({395, 400});
  h.release(MouseButton::Left);
  EXPECT_FLOAT_EQ(row_y(h, 29), 160);
  // Pressing the rail itself brings the handle's middle under the cursor.
  h.click({395, 100});
  EXPECT_NEAR(row_y(h, 0), -500, 1);
}

TEST(Scrollable, AHiddenScrollbarStillScrolls) {
  tk::testing::Harness h(feed_app(false, Scrollbar{0, 0, 0}));
  h.frame();
  int rails = 0;
  for (auto& c : h.display_list(h.main()).commands())
    if (auto* q = std::get_if<draw::FillQuad>(&c); q && q->quad.bounds.x >= 380) ++rails;
  EXPECT_EQ(rails, 0);
  h.scroll({200, 100}, {ScrollDelta::Unit::Lines, 0, -1});
  EXPECT_FLOAT_EQ(row_y(h, 0), -60);
}

TEST(Scrollable, BothDirectionsScrollAndClipTheirContent) {
  Application<int, int> app;
  app.boot = [] {
    window::Settings s;
    s.size = {300, 200};
    return std::pair{0, window::open(s).discard<int>()};
  };
  app.update = [](int&, int) { return Task<int>(); };
  app.view = [](int&, WindowId) -> Element<int> {
    auto big = container<int>(text("far corner")).width(900).height(700).align_x(Alignment::End).align_y(Alignment::End);
    auto s = scrollable<int>(big).direction(ScrollDirection::Both).width(200).height(100);
    return container<int>(s).padding(20);
  };
  tk::testing::Harness h(app);
  auto corner = h.find_text("far corner");
  ASSERT_TRUE(corner);
  EXPECT_GT(corner->x, 200);
  ScrollDelta both{ScrollDelta::Unit::Pixels, -1000, -1000};
  h.scroll({100, 60}, both);
  corner = h.find_text("far corner");
  EXPECT_NEAR(corner->right(), 220, 1);
  EXPECT_NEAR(corner->bottom(), 120, 1);
  // Only the scrollable's bounds show: outside them, the background.
  Color outside = h.pixel(h.main(), {250, 150});
  EXPECT_NEAR(outside.r, Theme::dark().palette().background.r, 0.02f);
}

// A 400×200 window whose messages name the field to give the focus to.
Application<Feed, std::string> focusing_app() {
  Application<Feed, std::string> app;
  app.boot = [] {
    window::Settings s;
    s.size = {400, 200};
    return std::pair{Feed{}, window::open(s).discard<std::string>()};
  };
  app.update = [](Feed&, std::string m) -> Task<std::string> { return widget::focus(m); };
  return app;
}

// A form in a 400×200 window: a field above a scrolled column of 20 rows
// of 40 px with a field after rows 4 and 14, and a field at the end of an
// inner scrollable of 100 px that follows.
Application<Feed, std::string> form_app() {
  Application<Feed, std::string> app = focusing_app();
  app.view = [](Feed&, WindowId) -> Element<std::string> {
    auto field = [](const std::string& id) { return text_input<std::string>(id, "").id(id).into(); };
    auto row = [](const std::string& t) { return container<std::string>(text(t)).height(40).width(Length::fill()).into(); };
    Column<std::string> rows;
    for (int i = 0; i < 20; ++i) {
      rows.push(row("row " + std::to_string(i)));
      if (i == 4) rows.push(field("middle"));
      if (i == 14) rows.push(field("late"));
    }
    Column<std::string> inner;
    for (int i = 0; i < 6; ++i) inner.push(row("inner " + std::to_string(i)));
    inner.push(field("deep"));
    rows.push(scrollable<std::string>(inner.width(Length::fill())).id("inner").height(100).width(Length::fill()).into());
    auto body = scrollable<std::string>(rows.width(Length::fill())).id("body").width(Length::fill()).height(Length::fill());
    return focus_scope<std::string>(column<std::string>({field("top"), body.into()}).height(Length::fill())).into();
  };
  return app;
}

// The keys and the program move the focus onto fields scrolled out of view:
// each comes into view by the least movement of every scrollable around it,
// and a field in view moves nothing.
TEST(Scrollable, AFieldTheFocusMovesOntoComesIntoView) {
  tk::testing::Harness h(form_app());
  h.frame();
  ASSERT_EQ(h.focused(), std::optional<std::string>("top"));
  // Inside the window (scroll offsets are whole pixels).
  auto shown = [&](const std::string& id) {
    const std::optional<Rect> r = h.find_id(id);
    return r && r->y >= -0.5f && r->y + r->height <= 200.5f;
  };
  const Modifiers shift{.shift = true};
  struct Step {
    std::string what, focused;
    std::function<void()> act;
  };
  const std::vector<Step> steps{
      {"Tab onto a field just below the view", "middle", [&] { h.press_key(Key::named(Named::Tab)); }},
      {"Tab onto one far below", "late", [&] { h.press_key(Key::named(Named::Tab)); }},
      {"Tab into the inner scrollable", "deep", [&] { h.press_key(Key::named(Named::Tab)); }},
      {"Shift+Tab back above the view", "late", [&] { h.press_key(Key::named(Named::Tab), shift); }},
      {"the program focusing one", "deep", [&] { h.deliver(std::string("deep")); }},
      {"and one far above", "middle", [&] { h.deliver(std::string("middle")); }},
  };
  for (const Step& step : steps) {
    step.act();
    h.frame();
    EXPECT_EQ(h.focused(), std::optional<std::string>(step.focused)) << step.what;
    EXPECT_TRUE(shown(step.focused)) << step.what;
    EXPECT_TRUE(shown("top")) << step.what;
  }
  // Back in view by the least: the middle field's top at the view's top,
  // just under the top field.
  EXPECT_FLOAT_EQ(h.find_id("middle")->y, h.find_id("top")->y + h.find_id("top")->height);
  // A field in view moves nothing.
  const float row5 = h.find_text("row 5")->y;
  h.press_key(Key::named(Named::Tab), shift);
  h.press_key(Key::named(Named::Tab));
  h.frame();
  EXPECT_FLOAT_EQ(h.find_text("row 5")->y, row5);
}

// A scrolled form in a 400×200 window: a field at the top, then further
// down a boxed well that frames one field with 10 px of padding, a box
// around two fields and a box taller than the view with a field at its foot.
Application<Feed, std::string> boxes_app() {
  Application<Feed, std::string> app = focusing_app();
  app.view = [](Feed&, WindowId) -> Element<std::string> {
    auto field = [](const std::string& id) { return text_input<std::string>(id, "").id(id).into(); };
    auto gap = [] { return container<std::string>(text("gap")).height(240).width(Length::fill()).into(); };
    auto boxed = [](const std::string& id, Element<std::string> content) {
      return container<std::string>(std::move(content)).id(id).padding(10).width(Length::fill()).style(&style::rounded_box).into();
    };
    Column<std::string> form;
    form.width(Length::fill());
    form.push(field("first"));
    form.push(gap());
    form.push(boxed("well", field("alone")));
    form.push(gap());
    form.push(boxed("pair", column<std::string>({field("one"), field("two")}).into()));
    form.push(gap());
    form.push(boxed("tall", column<std::string>({container<std::string>(text("tall")).height(240).into(), field("foot")}).into()));
    form.push(gap());
    return focus_scope<std::string>(scrollable<std::string>(form).id("form").width(Length::fill()).height(Length::fill())).into();
  };
  return app;
}

// A field the focus moves onto comes into view with the box it sits alone
// in; a box shared with another field, or one taller than the view, leaves
// the field alone to come into view, by the least movement.
TEST(Scrollable, AFocusedFieldComesIntoViewWithTheBoxItSitsAloneIn) {
  struct Case {
    std::string what, field, box;
    bool box_shown;
  };
  const std::vector<Case> cases{
      {"a well around one field", "alone", "well", true},
      {"a box around two fields", "two", "pair", false},
      {"a box taller than the view", "foot", "tall", false},
  };
  for (const bool keys : {true, false}) {
    for (const Case& c : cases) {
      const std::string what = c.what + (keys ? " (Tab)" : " (the program)");
      tk::testing::Harness h(boxes_app());
      h.frame();
      ASSERT_EQ(h.focused(), std::optional<std::string>("first")) << what;
      for (int i = 0; i < 6 && h.focused() != std::optional<std::string>(c.field); ++i) {
        if (keys) h.press_key(Key::named(Named::Tab));
        else h.deliver(std::string(c.field));
        h.frame();
      }
      ASSERT_EQ(h.focused(), std::optional<std::string>(c.field)) << what;
      const Rect field = *h.find_id(c.field), box = *h.find_id(c.box);
      EXPECT_GE(field.y, -0.5f) << what;
      EXPECT_LE(field.bottom(), 200.5f) << what;
      if (c.box_shown) {
        EXPECT_NEAR(box.bottom(), 200, 0.5f) << what;
      } else {
        EXPECT_NEAR(field.bottom(), 200, 0.5f) << what;
        EXPECT_GT(box.bottom(), 200.5f) << what;
      }
    }
  }
}

}  // namespace
