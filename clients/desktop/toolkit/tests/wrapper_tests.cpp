// Wrappers around content: responsive builders, size watchers, floating
// elements, inert layers and focus scopes.

#include <gtest/gtest.h>

#include "tk/testing.hpp"
#include "tk/widgets.hpp"

namespace {

using namespace tk;
using Msg = std::string;

struct Page {
  std::string typed;
  int key = 0;
  bool blocked = false;
  float slide = 0;
};

// A program whose view is made by a function of the page; messages
// "type:..." store a value, "key" changes the key, "block" toggles
// blocking, and everything is recorded.
tk::testing::Harness program(std::function<Element<Msg>(const Page&)> view, Size size = {400, 300},
                             tk::testing::HarnessOptions options = {}) {
  Application<Page, Msg> app;
  app.boot = [size] {
    window::Settings s;
    s.size = size;
    return std::pair{Page{}, window::open(s).discard<Msg>()};
  };
  app.update = [](Page& p, Msg m) {
    if (m.rfind("type:", 0) == 0) p.typed = m.substr(5);
    if (m == "key") ++p.key;
    if (m == "block") p.blocked = !p.blocked;
    if (m == "slide") p.slide = 30;
    return Task<Msg>();
  };
  app.view = [view](Page& p, WindowId) { return view(p); };
  return tk::testing::Harness(app, options);
}

std::string size_text(Size s) { return std::to_string(int(s.width)) + "x" + std::to_string(int(s.height)); }

// ---- responsive ----

TEST(Responsive, TheBuilderGetsTheRoomAtEachLayoutAndTheBuiltStateSurvives) {
  auto sizes = std::make_shared<std::vector<Size>>();
  auto h = program([sizes](const Page& p) -> Element<Msg> {
    auto body = responsive<Msg>([sizes, typed = p.typed](Size s) -> Element<Msg> {
      sizes->push_back(s);
      auto field = text_input<Msg>("", typed).id("field").on_input([](std::string v) { return "type:" + v; });
      // Narrow: one column; wide: a row.
      if (s.width < 300) return column<Msg>({text("estreito"), field.into()}).into();
      return row<Msg>({text("largo"), field.into()}).into();
    });
    return container<Msg>(body).padding(10).into();
  });
  ASSERT_EQ(sizes->size(), 1u);
  EXPECT_EQ(sizes->back(), (Size{380, 280}));
  EXPECT_TRUE(h.find_text("largo"));
  h.frame();
  EXPECT_EQ(sizes->size(), 1u);  // drawing again builds nothing

  h.click(h.find_id("field")->center());
  h.type_text("ab");
  EXPECT_EQ(sizes->back(), (Size{380, 280}));
  h.resize(h.main(), {250, 300});
  EXPECT_EQ(sizes->back(), (Size{230, 280}));
  EXPECT_TRUE(h.find_text("estreito"));
  // The field kept its focus and caret through the new build.
  h.type_text("c");
  EXPECT_EQ(h.take<Msg>().back(), "type:abc");
  EXPECT_EQ(h.focused(), std::optional<std::string>("field"));
}

// ---- size watchers ----

struct Watching : ::testing::Test {
  std::shared_ptr<bool> below = std::make_shared<bool>(false);  // put the watched box out of view
  tk::testing::Harness h = program([b = below](const Page& p) -> Element<Msg> {
    auto watched = sensor<Msg>(space(Length::fill(), Length::fixed(40)).into<Msg>())
                       .key(p.key)
                       .on_show([](Size s) { return "show " + size_text(s); })
                       .on_resize([](Size s) { return "resize " + size_text(s); });
    auto list = column<Msg>({space(Length::fill(), Length::fixed(*b ? 600 : 0)).into<Msg>(), watched.into()});
    return scrollable<Msg>(list.width(Length::fill())).id("list").into();
  });
  std::vector<Msg> seen() {
    std::vector<Msg> out;
    for (auto& m : h.take<Msg>())
      if (m != "key" && m != "rebuild") out.push_back(m);
    return out;
  }
};

TEST_F(Watching, ItReportsOnceWhenShownThenOnlyChangesOfSize) {
  h.frame();
  EXPECT_EQ(seen(), std::vector<Msg>{"show 400x40"});
  h.frame();
  h.deliver(Msg("rebuild"));  // a new view, same size
  h.frame();
  EXPECT_TRUE(seen().empty());
  h.resize(h.main(), {300, 300});
  h.frame();
  h.frame();
  EXPECT_EQ(seen(), std::vector<Msg>{"resize 300x40"});
  // A new key starts afresh: the same size is reported again.
  h.deliver(Msg("key"));
  h.frame();
  EXPECT_EQ(seen(), std::vector<Msg>{"show 300x40"});
}

TEST_F(Watching, ContentOutOfViewIsNotShownUntilScrolledTo) {
  *below = true;
  h.deliver(Msg("rebuild"));
  h.frame();
  EXPECT_TRUE(seen().empty());
  h.scroll({200, 150}, {ScrollDelta::Unit::Pixels, 0, -1000});
  h.frame();
  EXPECT_EQ(seen(), std::vector<Msg>{"show 400x40"});
}

// ---- floating ----

TEST(Floating, ItDrawsMovedAboveItsNeighboursButUnderLaterLayersAndTakesEventsWhereItIsDrawn) {
  auto fill = [](Color c) {
    return [c](const Theme&, ContainerStatus) {
      ContainerStyle s;
      s.background = c;
      return s;
    };
  };
  const Color neighbour_blue{0, 0, 1, 1}, cover_green{0, 1, 0, 1};
  // In a scrolled list, and straight in a stack's layer.
  for (bool scrolled : {true, false}) {
    SCOPED_TRACE(scrolled ? "scrolled" : "in a layer");
    auto h = program([&, scrolled](const Page& p) -> Element<Msg> {
      auto moved = floating<Msg>(button<Msg>(text("flutua")).on_press("pressed").width(120).height(30).into())
                       .translate({0, p.slide});
      auto next = container<Msg>(text("vizinho")).width(120).height(30).style(fill(neighbour_blue));
      auto list = column<Msg>({moved.into(), next.into()});
      // A later layer over the list's lower part.
      auto cover = container<Msg>(space(Length::fixed(120), Length::fixed(20))).style(fill(cover_green));
      Element<Msg> under = scrolled ? scrollable<Msg>(list).height(200).into() : list.into();
      auto low = column<Msg>({space(Length::fill(), Length::fixed(60)).into<Msg>(), cover.into()});
      auto layers = stack<Msg>({under, low.into()});
      return container<Msg>(layers).padding(20).into();
    });
    Rect placed = *h.find_text("flutua");
    h.deliver(Msg("slide"));  // now drawn 30 px lower, over its neighbour
    EXPECT_EQ(*h.find_text("flutua"), placed);  // layout did not move

    h.frame();
    const auto& cmds = h.display_list(h.main()).commands();
    auto first = [&](auto pred) -> std::optional<std::size_t> {
      for (std::size_t i = 0; i < cmds.size(); ++i)
        if (pred(cmds[i])) return i;
      return std::nullopt;
    };
    auto quad_of = [](Color c) {
      return [c](const draw::Command& cmd) {
        auto* q = std::get_if<draw::FillQuad>(&cmd);
        return q && std::get_if<Color>(&q->background) && std::get<Color>(q->background) == c;
      };
    };
    auto clip = first([](const draw::Command& c) {
      // The scrollable's: a scrolled area clips to its bounds.
      auto* k = std::get_if<draw::PushScroll>(&c);
      return k && k->bounds == Rect{20, 20, 120, 200};
    });
    auto moved = first([](const draw::Command& c) {
      auto* t = std::get_if<draw::PushTransform>(&c);
      return t && t->t.translation == Vector{0, 30};
    });
    auto neighbour = first(quad_of(neighbour_blue)), cover = first(quad_of(cover_green));
    ASSERT_TRUE(moved && neighbour && cover);
    // Drawn after its neighbour, before the later layer.
    EXPECT_LT(*neighbour, *moved);
    EXPECT_LT(*moved, *cover);
    if (scrolled) {
      // Clipped to the list's view: its clip is still open when it is drawn.
      ASSERT_TRUE(clip);
      std::size_t pops = 0;
      for (std::size_t i = *clip; i < *moved; ++i) pops += std::holds_alternative<draw::Pop>(cmds[i]);
      EXPECT_EQ(pops, 0u);
    }

    // Where it was laid out nothing takes the click; where it is drawn, over
    // its neighbour, the button does.
    h.take_messages();
    h.click({placed.center().x, placed.y + 5});
    EXPECT_TRUE(h.take<Msg>().empty());
    h.click({placed.center().x, placed.center().y + 30});
    EXPECT_EQ(h.take<Msg>(), std::vector<Msg>{"pressed"});
  }
}

TEST(Floating, ItScalesAboutItsCentre) {
  widget::Floating f;
  f.scale_ = 2;
  f.translation_ = {5, 0};
  Transformation t = f.transform({10, 10, 20, 20});
  EXPECT_EQ(t.apply({20, 20}), (Point{25, 20}));  // the centre stays, then moves
  EXPECT_EQ(t.apply({10, 10}), (Point{5, 0}));
  f.translation_ = {std::nanf(""), 0};
  f.scale_ = std::nanf("");
  EXPECT_EQ(f.transform({10, 10, 20, 20}).apply({10, 10}), (Point{10, 10}));
}

// ---- beside ----

// Content placed beside a rectangle: on its right, else on its left, its
// top at the rectangle's top, and moved back inside the area at the edges.
TEST(Beside, ItSitsBesideTheRectangleAndInsideTheArea) {
  struct Case {
    const char* name;
    Rect anchor;
    Point at;
  };
  const Size area{400, 300}, box{100, 80};
  for (const Case& c : {Case{"room on the right", {20, 40, 50, 20}, {78, 40}},
                        Case{"no room on the right", {330, 40, 60, 20}, {222, 40}},
                        Case{"low: lifted to the bottom edge", {20, 270, 50, 20}, {78, 220}},
                        Case{"above the area", {20, -30, 50, 20}, {78, 0}},
                        Case{"no room on either side", {10, 10, 380, 20}, {0, 10}}}) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(beside_position(c.anchor, box, area, 8), c.at);
    auto h = tk::testing::for_view<Msg>([&] {
      return beside<Msg>(container<Msg>(space(Length::fixed(box.width), Length::fixed(box.height))).id("box").into(),
                         c.anchor, 8)
          .into();
    }, area);
    EXPECT_EQ(*h.find_id("box"), (Rect{c.at.x, c.at.y, box.width, box.height}));
  }
  // Content taller than the area gets the area's height, from its top.
  EXPECT_EQ(beside_position({20, 200, 50, 20}, {100, 500}, area, 8), (Point{78, 0}));
  // The shift moves it, where it is drawn and takes presses.
  auto h = tk::testing::for_view<Msg>([] {
    return beside<Msg>(button<Msg>(text("dentro")).on_press("pressed").width(100).height(40).into(), {20, 40, 50, 20}, 8)
        .shift({0, 12})
        .into();
  }, area);
  h.click({100, 45});
  EXPECT_TRUE(h.take<Msg>().empty()) << "above its shifted place";
  h.click({100, 70});
  EXPECT_EQ(h.take<Msg>(), std::vector<Msg>{"pressed"});
}

// A press that gives its bounds tells where the pressed thing lies in the
// window, wherever its parents put it (padded, scrolled).
TEST(Beside, MouseAreasAndButtonsPressedGiveTheirBoundsInTheWindow) {
  auto named = [](std::string what) {
    return [what](Rect r) {
      return what + " " + std::to_string(int(r.x)) + "," + std::to_string(int(r.y)) + " " + std::to_string(int(r.width)) +
             "x" + std::to_string(int(r.height));
    };
  };
  auto h = tk::testing::for_view<Msg>([&] {
    auto area = mouse_area<Msg>(space(Length::fixed(60), Length::fixed(30))).on_press_bounds(named("area"));
    auto pressed = button<Msg>(space(Length::fixed(40), Length::fixed(20))).padding(0).on_press_bounds(named("button"));
    auto list = column<Msg>({space(Length::fill(), Length::fixed(250)).into<Msg>(), area.into(), pressed.into()});
    return container<Msg>(scrollable<Msg>(list).height(200).id("list")).padding({30, 0, 0, 15}).into();
  }, {300, 300});
  h.scroll({50, 100}, {ScrollDelta::Unit::Pixels, 0, -100});
  h.frame();
  h.take_messages();
  // The list scrolled to its end, 100 px: the area lies at 30 + 250 - 100.
  h.click({40, 190});
  h.click({30, 220});
  EXPECT_EQ(h.take<Msg>(), (std::vector<Msg>{"area 15,180 60x30", "button 15,210 40x20"}));
}

// ---- inert ----

TEST(Inert, BlockedContentIsShownButDeafAndLosesItsOverlays) {
  auto statuses = std::make_shared<std::vector<ButtonStatus>>();
  auto h = program([statuses](const Page& p) -> Element<Msg> {
    auto b = button<Msg>(text("ok")).on_press("ok").width(100).height(40).style([statuses](const Theme& t,
                                                                                            ButtonStatus s) {
      statuses->push_back(s);
      return style::primary_button(t, s);
    });
    auto tipped = tooltip<Msg>(b.into(), text("dica"), TooltipPosition::Below);
    return column<Msg>({inert<Msg>(p.blocked, tipped.into()).into(), button<Msg>(text("block")).on_press("block")})
        .into();
  });
  const Point over{50, 20};
  h.move_to(over);
  EXPECT_TRUE(h.find_text("dica"));
  ASSERT_TRUE(h.click_text("block"));
  h.move_to(over);
  statuses->clear();
  h.frame();
  EXPECT_EQ(statuses->back(), ButtonStatus::Active);  // no hover look
  EXPECT_EQ(h.cursor_shape(h.main()), Interaction::None);
  EXPECT_FALSE(h.find_text("dica"));
  EXPECT_FALSE(h.find_text("ok"));  // operations do not reach it either
  EXPECT_EQ(h.click(over), Status::Ignored);
  h.take_messages();

  ASSERT_TRUE(h.click_text("block"));
  h.move_to(over);
  EXPECT_EQ(h.cursor_shape(h.main()), Interaction::Pointer);
  EXPECT_EQ(h.click(over), Status::Captured);
  EXPECT_EQ(h.take<Msg>(), (std::vector<Msg>{"block", "ok"}));
}

// Put away, the content takes no room and hears nothing, and nothing finds
// it; given again, its memoised parts are those it had. A tooltip hovered
// as it went is told the pointer left; a field holding the focus is let go,
// and comes back made anew, without the focus.
TEST(Stowable, AwayItTakesNoRoomAndComesBackAsItWasUnlessItHeldTheFocus) {
  auto builds = std::make_shared<int>(0);
  auto h = program([builds](const Page& p) -> Element<Msg> {
    auto kept = lazy<Msg>(p.key, [builds] {
      ++*builds;
      return container<Msg>(text("painel")).height(40).into();
    });
    auto tipped = tooltip<Msg>(container<Msg>(text("dica?")).height(30).into(), text("dica"), TooltipPosition::Below);
    auto field = text_input<Msg>("campo", p.typed).id("field").on_input([](std::string v) { return "type:" + v; });
    std::optional<Element<Msg>> content;
    if (!p.blocked) content = column<Msg>({kept.into(), tipped.into(), field.into()}).into();
    return column<Msg>({stowable<Msg>(std::move(content)).into(), button<Msg>(text("block")).on_press("block").into()})
        .into();
  }, {400, 300}, {false});
  ASSERT_EQ(*builds, 1);
  const auto hint = h.find_text("dica?");
  ASSERT_TRUE(hint);
  h.move_to(hint->center());
  EXPECT_TRUE(h.find_text("dica"));
  h.deliver(Msg("block"));
  h.frame();
  EXPECT_FALSE(h.find_text("painel"));
  EXPECT_FALSE(h.find_text("dica"));
  ASSERT_TRUE(h.find_text("block"));
  EXPECT_LT(h.find_text("block")->y, 20) << "nothing above it takes room";
  h.move_to({300, 280});
  h.deliver(Msg("block"));
  h.frame();
  EXPECT_TRUE(h.find_text("painel"));
  EXPECT_EQ(*builds, 1) << "the memoised part is the one it had";
  EXPECT_FALSE(h.find_text("dica")) << "the tooltip was told the pointer left";

  ASSERT_TRUE(h.click_id("field"));
  ASSERT_EQ(h.focused(), "field");
  h.deliver(Msg("block"));
  h.deliver(Msg("block"));
  h.frame();
  EXPECT_TRUE(h.find_text("painel"));
  EXPECT_EQ(*builds, 2) << "let go while it held the focus, and made anew";
  EXPECT_NE(h.focused(), "field");
}

// Content put away from its start is kept while its scrollables stand at
// their start; scrolled away, it is let go and comes back made anew, at its
// start, as when first shown.
TEST(Stowable, FromItsStartItIsKeptOnlyWhileNotScrolled) {
  auto builds = std::make_shared<int>(0);
  auto h = program([builds](const Page& p) -> Element<Msg> {
    std::optional<Element<Msg>> content;
    if (!p.blocked) {
      content = scrollable<Msg>(lazy<Msg>(p.key, [builds] {
                                  ++*builds;
                                  return container<Msg>(text("primeira")).height(600).into();
                                }).into())
                    .id("scroll")
                    .height(Length::fixed(200))
                    .into();
    }
    return column<Msg>({stowable<Msg>(std::move(content)).from_start().into(), Element<Msg>(text("depois"))}).into();
  }, {400, 300}, {false});
  ASSERT_EQ(*builds, 1);
  const auto top = h.find_text("primeira");
  ASSERT_TRUE(top);
  for (int turn = 0; turn < 2; ++turn) {
    h.deliver(Msg("block"));
    h.frame();
    EXPECT_FALSE(h.find_text("primeira"));
    h.deliver(Msg("block"));
    h.frame();
    EXPECT_EQ(*builds, 1) << "kept at its start";
    EXPECT_EQ(h.find_text("primeira"), top);
  }
  h.scroll(top->center(), {ScrollDelta::Unit::Pixels, 0, -100});
  ASSERT_NE(h.find_text("primeira"), top);
  h.deliver(Msg("block"));
  h.frame();
  h.deliver(Msg("block"));
  h.frame();
  EXPECT_EQ(*builds, 2) << "let go while scrolled, and made anew";
  EXPECT_EQ(h.find_text("primeira"), top);
}

// A layer put away keeps its tree with the focus its scope gave: shown
// again, its memoised parts are those it had and its first field has the
// focus, as when first shown. A field the user focused instead lets go of
// it, the scope gives the first one the focus again, and what was scrolled
// is back at its start.
TEST(Stowable, ALayerKeepsItsTreeAndComesBackWithItsFirstFieldFocused) {
  auto builds = std::make_shared<int>(0);
  auto h = program([builds](const Page& p) -> Element<Msg> {
    auto field = [](const std::string& name) {
      return text_input<Msg>(name, "").id(name).on_input([name](std::string v) { return name + ":" + v; }).into();
    };
    auto kept = lazy<Msg>(p.key, [builds] {
      ++*builds;
      return container<Msg>(text("painel")).height(40).into();
    });
    std::optional<Element<Msg>> content;
    auto page = column<Msg>({kept.into(), field("a"), field("b"), Element<Msg>(space(Length::fill(), Length::fixed(400)))});
    if (!p.blocked) content = focus_scope<Msg>(scrollable<Msg>(page.width(Length::fill()).into()).width(Length::fill()).height(200).into()).into();
    return column<Msg>({stowable<Msg>(std::move(content)).as_layer().into(),
                        button<Msg>(text("block")).on_press("block").into()})
        .into();
  }, {400, 300}, {false});
  h.frame();
  ASSERT_EQ(h.focused(), "a");
  const auto away_and_back = [&] {
    h.deliver(Msg("block"));
    h.frame();
    EXPECT_FALSE(h.find_text("painel"));
    EXPECT_NE(h.focused(), "a") << "nothing away holds the focus";
    h.deliver(Msg("block"));
    h.frame();
  };
  away_and_back();
  EXPECT_EQ(*builds, 1) << "kept, with the focus its scope gave";
  EXPECT_EQ(h.focused(), "a");

  const float top = h.find_text("painel")->y;
  EXPECT_EQ(h.scroll({10, 150}, {ScrollDelta::Unit::Pixels, 0, -30}), Status::Captured);
  ASSERT_LT(h.find_text("painel")->y, top);
  ASSERT_TRUE(h.click_id("b"));
  ASSERT_EQ(h.focused(), "b");
  away_and_back();
  EXPECT_EQ(h.find_text("painel")->y, top) << "back at its start";
  EXPECT_EQ(*builds, 1);
  EXPECT_EQ(h.focused(), "a") << "the scope offers its first field the focus again";
  h.take_messages();
  h.type_text("x");
  EXPECT_EQ(h.take<Msg>(), (std::vector<Msg>{"a:x"})) << "typing reaches the first field alone";
}

}  // namespace

// ---- focus scopes ----

// A field under an inert layer, and over it, while blocked, a scope with
// the fields the test asks for.
tk::testing::Harness scoped(std::vector<std::string> fields) {
  return program([fields](const Page& p) -> Element<Msg> {
    auto field = [](const std::string& name) {
      return text_input<Msg>(name, "").id(name).on_input([name](std::string v) { return name + ":" + v; }).into();
    };
    auto below = column<Msg>({field("under"), button<Msg>(text("block")).on_press("block").into()});
    auto layers = stack<Msg>({inert<Msg>(p.blocked, below.into()).into()});
    if (p.blocked) {
      std::vector<Element<Msg>> inside;
      for (const auto& f : fields) inside.push_back(field(f));
      inside.push_back(button<Msg>(text("unblock")).on_press("block").into());
      layers.push(container<Msg>(focus_scope<Msg>(column<Msg>(std::move(inside)).into()).into()).padding({100, 0, 0, 0}).into());
    }
    return layers.into();
  });
}

TEST(FocusScope, TakesTheFocusForItsFirstFieldKeepsTabInsideAndGivesTheFocusBack) {
  auto h = scoped({"a", "b"});
  ASSERT_TRUE(h.click_id("under"));
  ASSERT_EQ(h.focused(), "under");
  h.deliver(Msg("block"));
  h.frame();
  EXPECT_EQ(h.focused(), "a") << "the scope's first field, from its first frame on";
  const Modifiers shift{true};
  for (auto [mods, expected] : std::vector<std::pair<Modifiers, std::string>>{
           {{}, "b"}, {{}, "a"}, {shift, "b"}, {shift, "a"}, {shift, "b"}}) {
    EXPECT_EQ(h.press_key(Key::named(Named::Tab), mods), Status::Captured);
    EXPECT_EQ(h.focused(), expected) << "round inside the scope, never out of it";
  }
  h.take_messages();
  h.type_text("x");
  EXPECT_EQ(h.take<Msg>(), (std::vector<Msg>{"b:x"})) << "typing reaches only the scope's field";

  h.deliver(Msg("block"));
  EXPECT_EQ(h.focused(), "under") << "the field that had the focus before has it again";
  h.take_messages();
  h.type_text("y");
  EXPECT_EQ(h.take<Msg>(), (std::vector<Msg>{"under:y"}));
}

// A form that waits for the user's click: nothing is focused on showing,
// and Tab then steps through its fields all the same.
TEST(FocusScope, AFormThatDoesNotFocusItsFirstFieldStillStepsWithTab) {
  auto h = program([](const Page&) -> Element<Msg> {
    auto field = [](const std::string& name) {
      return text_input<Msg>(name, "").id(name).on_input([name](std::string v) { return name + ":" + v; }).into();
    };
    return focus_scope<Msg>(column<Msg>({field("a"), field("b")}).into()).focus_first(false).into();
  });
  h.frame();
  EXPECT_EQ(h.focused(), std::nullopt) << "no field takes the focus by itself";
  for (const char* expected : {"a", "b", "a"}) {
    EXPECT_EQ(h.press_key(Key::named(Named::Tab)), Status::Captured);
    EXPECT_EQ(h.focused(), expected);
  }
  h.take_messages();
  h.type_text("x");
  EXPECT_EQ(h.take<Msg>(), (std::vector<Msg>{"a:x"}));
}

TEST(FocusScope, WithoutFieldsTabStillStopsThere) {
  auto h = scoped({});
  ASSERT_TRUE(h.click_id("under"));
  h.deliver(Msg("block"));
  h.frame();
  h.take_messages();
  EXPECT_EQ(h.press_key(Key::named(Named::Tab)), Status::Captured);
  h.type_text("z");
  EXPECT_TRUE(h.take<Msg>().empty()) << "the field below is deaf while the scope shows";
}
