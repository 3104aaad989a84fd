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

TEST(Slider, ADragGoesOnWhenTheSliderIsScrolledAwayOrTheCursorLeavesItsClip) {
  auto h = tk::testing::for_view<SliderMsg>(
      [] {
        auto s = slider<SliderMsg>(0.f, 1.f, 0.5f, [](float x) { return SliderMsg{Moved{x}}; }).on_release(Released{});
        auto list = column<SliderMsg>({s.into(), space(Length::fill(), Length::fixed(2000)).into<SliderMsg>()});
        // In a clipped box, whose clip hides the cursor from the slider when it leaves.
        return container<SliderMsg>(scrollable<SliderMsg>(list).height(200)).width(250).clip(true).into();
      },
      {300, 200});
  h.move_to({100, 8});
  EXPECT_EQ(h.press(MouseButton::Left), Status::Captured);
  h.scroll({150, 100}, {ScrollDelta::Unit::Pixels, 0, -1000});  // the slider is far above the view now
  h.move_to({2, 100});
  h.move_to({280, 100});  // past the clip: the end
  h.release(MouseButton::Left);
  std::vector<std::string> got;
  for (auto& m : h.take<SliderMsg>()) {
    auto* moved = std::get_if<Moved>(&m);
    got.push_back(moved ? std::to_string(int(std::lround(moved->value * 100))) : "release");
  }
  // (The press and the move to the wheel publish on the way.)
  ASSERT_GE(got.size(), 3u);
  EXPECT_EQ(std::vector<std::string>(got.end() - 3, got.end()), (std::vector<std::string>{"0", "100", "release"}));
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

// ---- pick lists ----

struct Devices {
  std::vector<std::string> options{"Padrão do sistema", "Fone USB", "Microfone embutido", "Câmera"};
  std::optional<std::string> selected = "Padrão do sistema";
  float top = 20;  // where the field sits
  std::vector<PickListStatus> seen;
};

// A pick list with a button beside it and one under it, where its menu opens.
tk::testing::Harness devices_app(std::shared_ptr<Devices> d, Size window = {400, 300}) {
  Application<int, std::string> app;
  app.boot = [window] {
    window::Settings w;
    w.size = window;
    return std::pair{0, window::open(w).discard<std::string>()};
  };
  app.update = [d](int&, std::string m) {
    if (m != "beside" && m != "under") d->selected = m;
    return Task<std::string>();
  };
  app.view = [d](int&, WindowId) -> Element<std::string> {
    auto list = pick_list<std::string>(d->options, d->selected, [](std::string s) { return s; })
                    .text_size(14)
                    .padding(Padding(8, 12))
                    .width(220)
                    .style([d](const Theme& t, PickListStatus s) {
                      d->seen.push_back(s);
                      return style::pick_list(t, s);
                    });
    return column<std::string>({space(Length::fill(), Length::fixed(d->top)),
                                row<std::string>({list.into(), button<std::string>(text("beside")).on_press("beside")})
                                    .spacing(10),
                                button<std::string>(text("under")).on_press("under").width(220)})
        .padding(Padding(0, 20))
        .into();
  };
  return tk::testing::Harness(app);
}

struct Picking : ::testing::Test {
  std::shared_ptr<Devices> d = std::make_shared<Devices>();
  tk::testing::Harness h = devices_app(d);
  PickListStatus field_status() {
    d->seen.clear();
    h.frame();
    return d->seen.back();
  }
  bool menu_open() { return h.find_text("Microfone embutido").has_value(); }
};

TEST_F(Picking, TheMenuOpensBelowTheFieldAndAChoicePublishesAndCloses) {
  Rect field = *h.find_text("Padrão do sistema");
  EXPECT_FALSE(menu_open());
  EXPECT_EQ(field_status(), PickListStatus::Active);
  ASSERT_TRUE(h.click_text("Padrão do sistema"));
  ASSERT_TRUE(menu_open());
  EXPECT_EQ(field_status(), PickListStatus::Opened);
  Rect entry = *h.find_text("Câmera");
  EXPECT_GE(entry.y, field.bottom());
  EXPECT_FLOAT_EQ(entry.x, field.x + 1);  // inside the menu's 1 px border, as wide as the field
  EXPECT_FLOAT_EQ(entry.width, field.width - 2);
  EXPECT_EQ(h.cursor_shape(h.main()), Interaction::Pointer);
  EXPECT_EQ(h.click(entry.center()), Status::Captured);
  EXPECT_EQ(h.take<std::string>(), std::vector<std::string>{"Câmera"});
  EXPECT_FALSE(menu_open());
  EXPECT_TRUE(h.find_text("Câmera"));  // now the field's label
}

TEST_F(Picking, APressOutsideEscapeOrTheFieldAgainClosesWithoutClickingThrough) {
  for (int way = 0; way < 3; ++way) {
    ASSERT_TRUE(h.click_text("Padrão do sistema"));
    ASSERT_TRUE(menu_open());
    if (way == 0) EXPECT_EQ(h.click({380, 280}), Status::Captured);
    if (way == 1) EXPECT_EQ(h.press_key(Key::named(Named::Escape)), Status::Captured);
    if (way == 2) ASSERT_TRUE(h.click_text("Padrão do sistema"));
    EXPECT_FALSE(menu_open()) << way;
  }
  // The button beside the field is outside the menu: the press that closes
  // the menu does not press it.
  ASSERT_TRUE(h.click_text("Padrão do sistema"));
  EXPECT_EQ(h.click(h.find_text("beside")->center()), Status::Captured);
  EXPECT_FALSE(menu_open());
  // The button under the menu is covered: a right press there is the menu's.
  ASSERT_TRUE(h.click_text("Padrão do sistema"));
  h.move_to(h.find_text("under")->center());
  EXPECT_EQ(h.press(MouseButton::Right), Status::Captured);
  h.release(MouseButton::Right);
  EXPECT_TRUE(menu_open());
  EXPECT_TRUE(h.take<std::string>().empty());
  // Closed, the buttons work again.
  h.press_key(Key::named(Named::Escape));
  ASSERT_TRUE(h.click_text("beside"));
  ASSERT_TRUE(h.click_text("under"));
  EXPECT_EQ(h.take<std::string>(), (std::vector<std::string>{"beside", "under"}));
}

TEST_F(Picking, ArrowKeysMoveTheHighlightFromTheSelectionAndEnterChooses) {
  d->selected = "Fone USB";
  h.deliver(std::string("Fone USB"));
  h.take_messages();
  ASSERT_TRUE(h.click_text("Fone USB"));
  for (int i = 0; i < 5; ++i) h.press_key(Key::named(Named::ArrowDown));  // stops at the last
  h.press_key(Key::named(Named::ArrowUp));
  EXPECT_EQ(h.press_key(Key::named(Named::Enter)), Status::Captured);
  EXPECT_EQ(h.take<std::string>(), std::vector<std::string>{"Microfone embutido"});
  EXPECT_FALSE(h.find_text("Câmera"));
  // Closed, the keys are not the pick list's.
  EXPECT_EQ(h.press_key(Key::named(Named::ArrowDown)), Status::Ignored);
}

// On a page that scrolls, a wheel turned beside the open menu moves nothing
// below it; once the menu is closed, the same wheel scrolls the page.
TEST(PickList, AnOpenMenuKeepsTheWheelFromThePageBelow) {
  Application<int, std::string> app;
  app.boot = [] {
    window::Settings w;
    w.size = {400, 300};
    return std::pair{0, window::open(w).discard<std::string>()};
  };
  app.update = [](int&, std::string) { return Task<std::string>(); };
  app.view = [](int&, WindowId) -> Element<std::string> {
    auto list = pick_list<std::string>({"Padrão do sistema", "Fone USB"}, std::string("Padrão do sistema"),
                                       [](std::string s) { return s; })
                    .width(220);
    return scrollable<std::string>(column<std::string>({space(Length::fill(), Length::fixed(20)), list.into(),
                                                        space(Length::fill(), Length::fixed(1000))})
                                       .into())
        .height(Length::fill())
        .into();
  };
  tk::testing::Harness h(app);
  const Rect field = *h.find_text("Padrão do sistema");
  ASSERT_TRUE(h.click_text("Padrão do sistema"));
  ASSERT_TRUE(h.find_text("Fone USB"));
  EXPECT_EQ(h.scroll({300, 250}, {ScrollDelta::Unit::Lines, 0, -3}), Status::Captured);
  EXPECT_EQ(h.find_text("Padrão do sistema")->y, field.y);
  EXPECT_TRUE(h.find_text("Fone USB"));
  h.press_key(Key::named(Named::Escape));
  ASSERT_FALSE(h.find_text("Fone USB"));
  EXPECT_EQ(h.scroll({300, 250}, {ScrollDelta::Unit::Lines, 0, -3}), Status::Captured);
  EXPECT_LT(h.find_text("Padrão do sistema")->y, field.y);
}

// A label longer than the field ends in an ellipsis, in the field before
// its arrow and in the open menu, never cut off at the edge; a short one is
// drawn whole.
TEST(PickList, ALabelLongerThanTheFieldEndsInAnEllipsis) {
  const std::string long_one = "Eventos e encontros do grupo de trilhas de fim de semana";
  auto d = std::make_shared<Devices>();
  d->options.push_back(long_one);
  d->selected = long_one;
  auto h = devices_app(d);
  const auto drawn = [&](const std::string& start) {
    h.frame();
    for (const auto& t : tk::testing::drawn_texts(h.display_list(h.main())))
      if (t.text.starts_with(start)) return std::optional<tk::testing::DrawnText>(t);
    return std::optional<tk::testing::DrawnText>();
  };
  auto field = drawn("Eventos e encontros");
  ASSERT_TRUE(field);
  EXPECT_TRUE(field->text.ends_with("\xE2\x80\xA6")) << field->text;
  EXPECT_FALSE(field->cut) << "whole letters, the ellipsis last";
  EXPECT_LE(field->box.right(), 20 + 220.f);
  ASSERT_TRUE(h.click_text(long_one));
  for (const auto& t : tk::testing::drawn_texts(h.display_list(h.main()))) {
    if (t.text.starts_with("Eventos e encontros")) EXPECT_TRUE(t.text.ends_with("\xE2\x80\xA6")) << t.text;
    if (t.text.starts_with("Padr")) EXPECT_EQ(t.text, "Padrão do sistema");
    EXPECT_FALSE(t.cut) << t.text;
  }
  // Chosen by the whole label all the same.
  h.press_key(Key::named(Named::ArrowUp));
  h.press_key(Key::named(Named::ArrowDown));
  h.press_key(Key::named(Named::Enter));
  EXPECT_EQ(h.take<std::string>(), std::vector<std::string>{long_one});
}

TEST(PickList, AMenuWithoutRoomBelowOpensAboveAndOneTooLongScrolls) {
  auto d = std::make_shared<Devices>();
  d->top = 230;
  auto h = devices_app(d);
  Rect field = *h.find_text("Padrão do sistema");
  ASSERT_TRUE(h.click_text("Padrão do sistema"));
  Rect entry = *h.find_text("Câmera");
  EXPECT_LE(entry.bottom(), field.y);

  // Forty options in a 300 px window: the larger side's room, scrolled.
  auto many = std::make_shared<Devices>();
  many->options.clear();
  for (int i = 0; i < 40; ++i) many->options.push_back("Dispositivo " + std::to_string(i));
  many->selected = "Dispositivo 0";
  many->top = 60;
  auto g = devices_app(many);
  ASSERT_TRUE(g.click_text("Dispositivo 0"));
  EXPECT_TRUE(g.find_text("Dispositivo 3"));
  EXPECT_FALSE(g.find_text("Dispositivo 30"));
  Rect first = *g.find_text("Dispositivo 1");
  EXPECT_GE(first.y, g.find_text("Dispositivo 0")->y);
  EXPECT_EQ(g.scroll(first.center(), {ScrollDelta::Unit::Pixels, 0, -10000}), Status::Captured);
  ASSERT_TRUE(g.find_text("Dispositivo 39"));
  EXPECT_LE(g.find_text("Dispositivo 39")->bottom(), 300.f);
  ASSERT_TRUE(g.click_text("Dispositivo 38"));
  EXPECT_EQ(g.take<std::string>(), std::vector<std::string>{"Dispositivo 38"});
}

}  // namespace
