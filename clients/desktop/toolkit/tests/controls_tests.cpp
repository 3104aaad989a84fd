// Controls through the harness: sliders, togglers, checkboxes and pick lists.

#include <gtest/gtest.h>

#include "tk/testing.hpp"
#include "tk/widgets.hpp"

namespace {

using namespace tk;

// ---- sliders ----

struct Moved {
  double value;
};
struct Released {};
using SliderMsg = std::variant<Moved, Released>;

struct Volume {
  float value = 0.5f;
  bool follow = true;  // the program stores what the slider publishes
  std::vector<SliderStatus> seen;
};

// A 200 px slider at (20, 20) over 0..1 in steps of 0.01; its default
// handle is 14 px wide, so its centre travels from x = 27 to x = 213.
struct Sliding : ::testing::Test {
  std::shared_ptr<Volume> state = std::make_shared<Volume>();
  tk::testing::Harness h{make()};
  tk::testing::Harness make() {
    Application<int, SliderMsg> app;
    app.boot = [] {
      window::Settings s;
      s.size = {300, 100};
      return std::pair{0, window::open(s).discard<SliderMsg>()};
    };
    app.update = [v = state](int&, SliderMsg m) {
      if (auto* moved = std::get_if<Moved>(&m); moved && v->follow) v->value = float(moved->value);
      return Task<SliderMsg>();
    };
    app.view = [v = state](int&, WindowId) -> Element<SliderMsg> {
      auto s = slider<SliderMsg>(0.f, 1.f, v->value, [](float x) { return SliderMsg{Moved{x}}; })
                   .step(0.01)
                   .on_release(Released{})
                   .width(200)
                   .style([v](const Theme& t, SliderStatus st) {
                     v->seen.push_back(st);
                     return style::slider(t, st);
                   });
      return container<SliderMsg>(s).padding(20);
    };
    return tk::testing::Harness(app);
  }
  static float x_of(double t) { return 27 + float(t) * 186; }
  std::vector<std::string> log() {
    std::vector<std::string> out;
    for (auto& m : h.take<SliderMsg>()) {
      if (auto* moved = std::get_if<Moved>(&m)) out.push_back(std::to_string(int(std::lround(moved->value * 100))));
      else out.push_back("release");
    }
    return out;
  }
  SliderStatus status_now() {
    state->seen.clear();
    h.frame();
    return state->seen.back();
  }
};

TEST_F(Sliding, APressJumpsThereDraggingFollowsAndLettingGoReleasesOnce) {
  h.move_to({x_of(0.25), 28});
  EXPECT_EQ(status_now(), SliderStatus::Hovered);
  EXPECT_EQ(h.press(MouseButton::Left), Status::Captured);
  h.move_to({x_of(0.6), 28});
  h.move_to({x_of(0.6) + 0.3f, 60});  // the same value, off the rail: nothing new
  EXPECT_EQ(status_now(), SliderStatus::Dragged);
  h.move_to({290, 90});               // beyond the end: the maximum
  h.release(MouseButton::Left);
  EXPECT_EQ(log(), (std::vector<std::string>{"25", "60", "100", "release"}));
  EXPECT_FLOAT_EQ(state->value, 1.f);
  // Done dragging: moves and releases do nothing more.
  h.move_to({x_of(0.1), 28});
  h.release(MouseButton::Left);
  EXPECT_TRUE(log().empty());
  EXPECT_EQ(status_now(), SliderStatus::Hovered);
  h.move_to({10, 90});
  EXPECT_EQ(status_now(), SliderStatus::Active);
}

TEST_F(Sliding, PressesOffTheRailAndOtherButtonsAreNotTaken) {
  h.move_to({x_of(0.5), 60});
  EXPECT_EQ(h.press(MouseButton::Left), Status::Ignored);
  h.release(MouseButton::Left);
  h.move_to({x_of(0.3), 28});
  EXPECT_EQ(h.press(MouseButton::Right), Status::Ignored);
  h.release(MouseButton::Right);
  EXPECT_TRUE(log().empty());
}

TEST_F(Sliding, AProgramThatKeepsItsValueStillHearsEachNewPositionOnce) {
  state->follow = false;  // the value stays 0.5 whatever is published
  h.move_to({x_of(0.5), 28});
  h.press(MouseButton::Left);  // on the value already shown: nothing
  h.move_to({x_of(0.7), 28});
  h.move_to({x_of(0.7) + 0.4f, 28});
  h.move_to({x_of(0.5), 28});  // back on the program's value: nothing
  h.move_to({x_of(0.2), 28});
  h.release(MouseButton::Left);
  EXPECT_EQ(log(), (std::vector<std::string>{"70", "20", "release"}));
}

TEST(Slider, WholeNumberRangesSnapToTheirStep) {
  struct Case {
    float x;
    int expected;
  };
  // 0..200 in steps of 5 on a 200 px rail (handle centre from 7 to 193).
  for (Case c : {Case{7, 0}, Case{7 + 186 * 0.37f, 75}, Case{7 + 186 * 0.376f, 75}, Case{7 + 186 * 0.39f, 80},
                 Case{199, 200}}) {
    std::uint16_t volume = 100;
    auto h = tk::testing::for_view<int>(
        [&] { return slider<int>(std::uint16_t(0), std::uint16_t(200), volume, [](std::uint16_t v) { return int(v); })
                  .step(5)
                  .width(200)
                  .into(); },
        {200, 16});
    h.move_to({c.x, 8});
    h.press(MouseButton::Left);
    auto got = h.take<int>();
    ASSERT_EQ(got.size(), 1u) << c.x;
    EXPECT_EQ(got[0], c.expected) << c.x;
  }
}

// ---- togglers and checkboxes ----

// A switch or a checkbox labelled "Avisos" whose program keeps the value it
// is told; each kind records the statuses its style was asked for.
struct Switchable {
  const char* name;
  std::function<Element<bool>(bool on, bool enabled, std::vector<std::pair<int, bool>>& seen)> make;
};

const Switchable kinds[] = {
    {"toggler",
     [](bool on, bool enabled, auto& seen) -> Element<bool> {
       auto t = toggler<bool>(on).label("Avisos").size(22).style([&seen](const Theme& th, TogglerStatus s) {
         seen.emplace_back(int(s.kind), s.toggled);
         return style::toggler(th, s);
       });
       if (enabled) t.on_toggle([](bool v) { return v; });
       return t;
     }},
    {"checkbox",
     [](bool on, bool enabled, auto& seen) -> Element<bool> {
       auto c = checkbox<bool>("Avisos", on).size(18).spacing(10).style([&seen](const Theme& th, CheckboxStatus s) {
         seen.emplace_back(int(s.kind), s.checked);
         return style::primary_checkbox(th, s);
       });
       if (enabled) c.on_toggle([](bool v) { return v; });
       return c;
     }},
};

struct Switch {
  bool on = false, enabled = true;
  std::vector<std::pair<int, bool>> seen;  // (status kind, value) as styled
};

tk::testing::Harness switch_app(const Switchable& kind, std::shared_ptr<Switch> s) {
  Application<int, bool> app;
  app.boot = [] {
    window::Settings w;
    w.size = {300, 100};
    return std::pair{0, window::open(w).discard<bool>()};
  };
  app.update = [s](int&, bool v) {
    s->on = v;
    return Task<bool>();
  };
  app.view = [&kind, s](int&, WindowId) {
    return container<bool>(kind.make(s->on, s->enabled, s->seen)).padding(20).into();
  };
  return tk::testing::Harness(app);
}

TEST(Switches, APressOnTheControlOrItsLabelPublishesTheNewValue) {
  for (const auto& kind : kinds) {
    SCOPED_TRACE(kind.name);
    auto s = std::make_shared<Switch>();
    auto h = switch_app(kind, s);
    Rect whole = *h.find_text("Avisos");
    // The control's own end, then the label's middle.
    Point control = kind.name == std::string("toggler") ? Point{whole.right() - 5, whole.center().y}
                                                         : Point{whole.x + 5, whole.center().y};
    EXPECT_EQ(h.click(control), Status::Captured);
    EXPECT_TRUE(s->on);
    h.click(whole.center());
    EXPECT_FALSE(s->on);
    EXPECT_EQ(h.take<bool>(), (std::vector<bool>{true, false}));
    // Outside it and with other buttons nothing happens.
    h.click({whole.right() + 20, whole.center().y});
    h.move_to(whole.center());
    EXPECT_EQ(h.press(MouseButton::Right), Status::Ignored);
    EXPECT_TRUE(h.take<bool>().empty());
    // Styled hovered under the cursor, active away from it.
    s->seen.clear();
    h.frame();
    EXPECT_EQ(s->seen.back(), std::make_pair(1, false));
    h.move_to({2, 2});
    s->seen.clear();
    h.frame();
    EXPECT_EQ(s->seen.back(), std::make_pair(0, false));
  }
}

TEST(Switches, WithoutAMessageTheyAreDisabled) {
  for (const auto& kind : kinds) {
    SCOPED_TRACE(kind.name);
    auto s = std::make_shared<Switch>();
    s->enabled = false;
    s->on = true;
    auto h = switch_app(kind, s);
    Rect whole = *h.find_text("Avisos");
    EXPECT_EQ(h.click(whole.center()), Status::Ignored);
    EXPECT_TRUE(h.take<bool>().empty());
    EXPECT_EQ(h.cursor_shape(h.main()), Interaction::Idle);
    s->seen.clear();
    h.frame();
    EXPECT_EQ(s->seen.back(), std::make_pair(2, true));
  }
}

}  // namespace
