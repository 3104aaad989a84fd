// Widgets through the harness: memoisation, keyed children, scoped themes,
// rich text, overlays and tooltips, opaque wrappers, redraw scheduling and
// batching.

#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include "tk/overlay.hpp"
#include "tk/testing.hpp"
#include "tk/widgets.hpp"

namespace {

using namespace tk;
using namespace std::chrono_literals;
using Msg = std::string;

struct Counts {
  int builds = 0, layouts = 0, views = 0, redraws = 0, draws = 0;
};

// A fixed-size box that counts how often it is laid out and sees a redraw.
class Counter final : public Widget {
 public:
  explicit Counter(std::shared_ptr<Counts> c, Size s = {100, 20}) : counts_(std::move(c)), size_(s) {}
  Size layout(Tree&, const Limits& l, const LayoutContext&) const override {
    ++counts_->layouts;
    return l.clamp(size_);
  }
  void draw(const Tree&, Painter& p, const Theme&, const InheritedStyle&, Layout layout, Cursor,
            const Rect&) const override {
    p.fill_quad(Quad{layout.bounds()}, Color{0, 0.5f, 0, 1});
  }
  Status update(Tree&, const Event& e, Layout, Cursor, Shell&, const Rect&) const override {
    if (is_redraw(e)) ++counts_->redraws;
    return Status::Ignored;
  }

 private:
  std::shared_ptr<Counts> counts_;
  Size size_;
};

// A box that grows by 20 px each time it is pressed: its height is its own
// state, so it asks for a new layout itself, with no message to the program.
class Grower final : public Widget {
 public:
  struct Grown {
    float height = 20;
  };
  Tag tag() const override { return Tag::of<Grown>(); }
  std::any state() const override { return Grown{}; }
  Size layout(Tree& tree, const Limits& l, const LayoutContext&) const override {
    return l.clamp({100, tree.state<Grown>().height});
  }
  void draw(const Tree&, Painter& p, const Theme&, const InheritedStyle&, Layout layout, Cursor,
            const Rect&) const override {
    p.fill_quad(Quad{layout.bounds()}, Color{0.5f, 0, 0, 1});
  }
  Status update(Tree& tree, const Event& e, Layout layout, Cursor cursor, Shell& shell, const Rect&) const override {
    if (!mouse_event<ButtonPressed>(e) || !cursor.is_over(layout.bounds())) return Status::Ignored;
    tree.state<Grown>().height += 20;
    shell.invalidate_layout();
    shell.capture_event();
    return Status::Captured;
  }
};

template <class M = Msg>
Element<M> counter(std::shared_ptr<Counts> c, Size s = {100, 20}) {
  return Element<M>(std::make_shared<Counter>(std::move(c), s));
}

struct State {
  int version = 0;
  std::vector<std::string> rows{"a", "b", "c"};
  std::string typed_in;
};

Application<State, Msg> program(std::function<Element<Msg>(State&)> view,
                                std::function<Task<Msg>(State&, const Msg&)> on = {}, Size size = {400, 300}) {
  Application<State, Msg> app;
  app.boot = [size] {
    window::Settings s;
    s.size = size;
    return std::pair{State{}, window::open(s).discard<Msg>()};
  };
  app.update = [on](State& s, Msg m) {
    if (m == "bump") ++s.version;
    if (m == "insert") s.rows.insert(s.rows.begin(), "new" + std::to_string(s.rows.size()));
    return on ? on(s, m) : Task<Msg>();
  };
  app.view = [view](State& s, WindowId) { return view(s); };
  return app;
}

// ---- memoisation and keys ----

TEST(Lazy, AnUnchangedKeySkipsBuildingAndLayout) {
  auto counts = std::make_shared<Counts>();
  tk::testing::Harness h(program([counts](State& s) -> Element<Msg> {
    int key = s.version / 2;  // changes on every second bump
    auto row = lazy(key, [counts, key] {
      ++counts->builds;
      return column<Msg>({counter(counts), text("key " + std::to_string(key))}).into();
    });
    return column<Msg>({row.into(), button<Msg>(text("bump")).on_press("bump")});
  }), {.check_memoised = false});  // counts builds and layouts
  EXPECT_EQ(counts->builds, 1);
  EXPECT_EQ(counts->layouts, 1);

  ASSERT_TRUE(h.click_text("bump"));  // version 1: same key
  EXPECT_EQ(counts->builds, 1);
  EXPECT_EQ(counts->layouts, 1);
  ASSERT_TRUE(h.find_text("key 0"));

  ASSERT_TRUE(h.click_text("bump"));  // version 2: a new key
  EXPECT_EQ(counts->builds, 2);
  EXPECT_EQ(counts->layouts, 2);
  ASSERT_TRUE(h.find_text("key 1"));

  // New limits lay the kept element out again without building it.
  h.resize(h.main(), {300, 300});
  EXPECT_EQ(counts->builds, 2);
  EXPECT_EQ(counts->layouts, 3);
}

// A lamp that counts how often it is drawn: green, blue under the pointer,
// red once pressed (its own state: no message, no new layout).
class Lamp final : public Widget {
 public:
  struct Lit {
    bool on = false;
  };
  explicit Lamp(std::shared_ptr<Counts> c) : counts_(std::move(c)) {}
  Tag tag() const override { return Tag::of<Lit>(); }
  std::any state() const override { return Lit{}; }
  bool takes_redraws() const override { return false; }
  Size layout(Tree&, const Limits& l, const LayoutContext&) const override { return l.clamp({100, 20}); }
  void draw(const Tree& tree, Painter& p, const Theme&, const InheritedStyle&, Layout layout, Cursor cursor,
            const Rect&) const override {
    ++counts_->draws;
    const Color c = tree.state<Lit>().on ? red : cursor.is_over(layout.bounds()) ? blue : green;
    p.fill_quad(Quad{layout.bounds()}, c);
  }
  Status update(Tree& tree, const Event& e, Layout layout, Cursor cursor, Shell& shell, const Rect&) const override {
    if (!mouse_event<ButtonPressed>(e) || !cursor.is_over(layout.bounds())) return Status::Ignored;
    tree.state<Lit>().on = true;
    shell.capture_event();
    return Status::Captured;
  }
  static constexpr Color red{1, 0, 0, 1}, green{0, 1, 0, 1}, blue{0, 0, 1, 1};

 private:
  std::shared_ptr<Counts> counts_;
};

TEST(Lazy, AKeptElementIsNotDrawnAgainUntilWhatItIsDrawnFromChanges) {
  auto a = std::make_shared<Counts>(), b = std::make_shared<Counts>();
  tk::testing::Harness h(program([a, b](State&) -> Element<Msg> {
    return column<Msg>({lazy(0, [a] { return Element<Msg>(std::make_shared<Lamp>(a)); }).into(),
                        lazy(0, [b] { return Element<Msg>(std::make_shared<Lamp>(b)); }).into()});
  }), {.check_memoised = false});  // the check draws the kept elements itself
  const Point on_a{50, 10}, on_b{50, 30}, elsewhere{300, 200};
  const auto frames = [&](int n) {
    for (int i = 0; i < n; ++i) h.frame();
  };
  frames(4);
  // Drawn on the first frame, recorded on the second, appended since.
  EXPECT_EQ(a->draws, 2);
  EXPECT_EQ(b->draws, 2);

  const struct {
    const char* what;
    std::function<void()> act;
    int a_draws, b_draws;
    Color a_colour, b_colour;
  } cases[] = {
      {"the pointer away from both", [&] { h.move_to(elsewhere); }, 0, 0, Lamp::green, Lamp::green},
      {"the pointer onto b", [&] { h.move_to(on_b); }, 0, 1, Lamp::green, Lamp::blue},
      {"the pointer from b onto a", [&] { h.move_to(on_a); }, 1, 1, Lamp::blue, Lamp::green},
      {"a press on a", [&] { h.press(MouseButton::Left), h.release(MouseButton::Left); }, 1, 0, Lamp::red,
       Lamp::green},
      {"the pointer away again", [&] { h.move_to(elsewhere); }, 1, 0, Lamp::red, Lamp::green},
  };
  for (const auto& c : cases) {
    frames(3);  // everything kept again
    const int a_before = a->draws, b_before = b->draws;
    c.act();
    frames(1);
    EXPECT_EQ(h.pixel(h.main(), on_a), c.a_colour) << c.what;
    EXPECT_EQ(h.pixel(h.main(), on_b), c.b_colour) << c.what;
    EXPECT_EQ(a->draws - a_before, c.a_draws) << c.what;
    EXPECT_EQ(b->draws - b_before, c.b_draws) << c.what;
  }
}

// A box that follows its place at each redraw without drawing otherwise, as
// a row telling the program it reached the top of its list does.
class Follower final : public Widget {
 public:
  struct Seen {
    int redraws = 0;
  };
  explicit Follower(std::shared_ptr<Counts> c) : counts_(std::move(c)) {}
  Tag tag() const override { return Tag::of<Seen>(); }
  std::any state() const override { return Seen{}; }
  Size layout(Tree&, const Limits& l, const LayoutContext&) const override { return l.clamp({100, 20}); }
  void draw(const Tree&, Painter& p, const Theme&, const InheritedStyle&, Layout layout, Cursor,
            const Rect&) const override {
    ++counts_->draws;
    p.fill_quad(Quad{layout.bounds()}, Lamp::green);
  }
  Status update(Tree& tree, const Event& e, Layout, Cursor, Shell&, const Rect&) const override {
    if (is_redraw(e)) ++tree.state<Seen>().redraws, ++counts_->redraws;
    return Status::Ignored;
  }

 private:
  std::shared_ptr<Counts> counts_;
};

// A box whose colour turns at each redraw, asking for the next one (or,
// with `asks` off, for a new layout instead), as an animation does.
class Blinker final : public Widget {
 public:
  struct On {
    bool on = false;
  };
  Blinker(std::shared_ptr<Counts> c, bool asks) : counts_(std::move(c)), asks_(asks) {}
  Tag tag() const override { return Tag::of<On>(); }
  std::any state() const override { return On{}; }
  Size layout(Tree&, const Limits& l, const LayoutContext&) const override { return l.clamp({100, 20}); }
  void draw(const Tree& tree, Painter& p, const Theme&, const InheritedStyle&, Layout layout, Cursor,
            const Rect&) const override {
    ++counts_->draws;
    p.fill_quad(Quad{layout.bounds()}, tree.state<On>().on ? Lamp::red : Lamp::green);
  }
  Status update(Tree& tree, const Event& e, Layout, Cursor, Shell& shell, const Rect&) const override {
    if (!is_redraw(e)) return Status::Ignored;
    ++counts_->redraws;
    tree.state<On>().on = !tree.state<On>().on;
    if (asks_) shell.request_redraw_at(shell.now() + 1h);
    else shell.invalidate_layout();
    return Status::Ignored;
  }

 private:
  std::shared_ptr<Counts> counts_;
  bool asks_;
};

// A redraw reaching a kept element leaves its drawing as recorded while
// nothing inside answers it (a screen kept under a page, whose rows follow
// their place at each frame, is appended rather than drawn again); one that
// something inside answers by asking for a redraw or a layout has it drawn
// again, and so does one inside which a field holds the focus (its caret).
TEST(Lazy, AKeptElementThatARedrawReachesIsDrawnAgainOnlyWhenSomethingInsideAnswersIt) {
  auto follower = std::make_shared<Counts>(), timed = std::make_shared<Counts>(), relaid = std::make_shared<Counts>(),
       focused = std::make_shared<Counts>();
  tk::testing::Harness h(program([=](State&) -> Element<Msg> {
    return column<Msg>(
               {lazy(0, [follower] { return Element<Msg>(std::make_shared<Follower>(follower)); }).into(),
                lazy(0, [timed] { return Element<Msg>(std::make_shared<Blinker>(timed, true)); }).into(),
                lazy(0, [relaid] { return Element<Msg>(std::make_shared<Blinker>(relaid, false)); }).into(),
                lazy(0, [focused] {
                  return column<Msg>({Element<Msg>(std::make_shared<Follower>(focused)),
                                      text_input<Msg>("campo", "").id("field").on_input([](std::string v) { return v; })
                                          .width(Length::fixed(100))
                                          .into()})
                      .into();
                }).into()})
        .into();
  }), {.check_memoised = false});  // the check draws the kept elements itself
  ASSERT_TRUE(h.click_id("field"));
  h.move_to({300, 280});
  for (int i = 0; i < 4; ++i) h.frame();
  const struct {
    const char* what;
    std::shared_ptr<Counts> counts;
    Point at;
    bool drawn;
  } cases[] = {
      {"nothing inside answers", follower, {50, 10}, false},
      {"a redraw asked for later", timed, {50, 30}, true},
      {"a new layout asked for", relaid, {50, 50}, true},
      {"a field inside holds the focus", focused, {50, 70}, true},
  };
  std::vector<int> before;
  for (const auto& c : cases) before.push_back(c.counts->draws);
  std::vector<Color> shown;
  for (const auto& c : cases) shown.push_back(h.pixel(h.main(), c.at));
  h.frame();
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    const auto& c = cases[i];
    EXPECT_GE(c.counts->redraws, 5) << c.what << ": the redraws reach it";
    EXPECT_EQ(c.counts->draws > before[i], c.drawn) << c.what;
  }
  // The blinkers show their new colour; the follower stays green.
  EXPECT_EQ(h.pixel(h.main(), cases[0].at), Lamp::green);
  EXPECT_NE(h.pixel(h.main(), cases[1].at), shown[1]);
  EXPECT_NE(h.pixel(h.main(), cases[2].at), shown[2]);
}

// An inert wrapper hides the focus of what it blocks: a kept element with
// no field holding the focus draws nothing otherwise, so it stays as it was
// recorded when the wrapper blocks it and when it lets go; one whose field
// holds the focus is drawn again.
TEST(Lazy, AKeptElementUnderAnInertWrapperIsDrawnAgainOnlyWhileAFieldInsideHoldsTheFocus) {
  auto plain = std::make_shared<Counts>(), focused = std::make_shared<Counts>();
  auto blocked = std::make_shared<bool>(false);
  tk::testing::Harness h(
      program([=](State&) -> Element<Msg> {
        auto a = lazy(0, [plain] { return Element<Msg>(std::make_shared<Lamp>(plain)); });
        auto b = lazy(0, [focused] {
          return column<Msg>({Element<Msg>(std::make_shared<Lamp>(focused)),
                              text_input<Msg>("campo", "").id("field").on_input([](std::string v) { return v; }).width(Length::fixed(100)).into()})
              .into();
        });
        return column<Msg>({inert<Msg>(*blocked, a.into()).into(), inert<Msg>(*blocked, b.into()).into()}).into();
      }, [blocked](State&, const Msg& m) {
        if (m == "block") *blocked = !*blocked;
        return Task<Msg>();
      }),
      {.check_memoised = false});
  ASSERT_TRUE(h.click_id("field"));
  ASSERT_EQ(h.focused(), "field");
  h.move_to({300, 280});
  for (const bool block : {true, false}) {
    SCOPED_TRACE(block ? "blocked" : "let go");
    for (int i = 0; i < 4; ++i) h.frame();  // kept
    const int plain_before = plain->draws, focused_before = focused->draws;
    h.deliver(Msg("block"));
    h.frame();
    EXPECT_EQ(plain->draws - plain_before, 0);
    EXPECT_GE(focused->draws - focused_before, 1);
  }
}

// A box with a flag beside it, out of its bounds, blue under the pointer.
class Flagged final : public Widget {
 public:
  bool takes_redraws() const override { return false; }
  Size layout(Tree&, const Limits& l, const LayoutContext&) const override { return l.clamp({100, 20}); }
  void draw(const Tree&, Painter& p, const Theme&, const InheritedStyle&, Layout layout, Cursor cursor,
            const Rect&) const override {
    const Rect b = layout.bounds(), flag{b.x + 100, b.y, 50, 20};
    p.fill_quad(Quad{b}, Lamp::green);
    p.fill_quad(Quad{flag}, cursor.is_over(flag) ? Lamp::blue : Lamp::green);
  }
};

TEST(Lazy, AKeptElementFollowsThePointerOverWhatItDrawsOutOfItsBounds) {
  tk::testing::Harness h(program([](State&) -> Element<Msg> {
    return column<Msg>({lazy(0, [] { return Element<Msg>(std::make_shared<Flagged>()); }).into()});
  }), {.check_memoised = false});
  h.move_to({300, 200});
  for (int i = 0; i < 3; ++i) h.frame();  // kept
  h.move_to({125, 10});
  h.frame();
  EXPECT_EQ(h.pixel(h.main(), {125, 10}), Lamp::blue);
  h.move_to({300, 200});
  h.frame();
  EXPECT_EQ(h.pixel(h.main(), {125, 10}), Lamp::green);
}

// A box that hangs a tab below itself, drawn above what follows in its scope.
class Hanger final : public Widget {
 public:
  explicit Hanger(std::shared_ptr<Counts> c) : counts_(std::move(c)) {}
  bool takes_redraws() const override { return false; }
  Size layout(Tree&, const Limits& l, const LayoutContext&) const override { return l.clamp({100, 20}); }
  void draw(const Tree&, Painter& p, const Theme&, const InheritedStyle&, Layout layout, Cursor,
            const Rect&) const override {
    ++counts_->draws;
    const Rect b = layout.bounds();
    p.fill_quad(Quad{b}, Lamp::green);
    p.defer([&p, b] { p.fill_quad(Quad{{b.x, b.y + 10, 50, 20}}, Lamp::red); });
  }

 private:
  std::shared_ptr<Counts> counts_;
};

TEST(Lazy, AKeptElementDrawsWhatItDefersAboveWhatFollows) {
  auto a = std::make_shared<Counts>(), b = std::make_shared<Counts>();
  tk::testing::Harness h(program([a, b](State&) -> Element<Msg> {
    return column<Msg>({lazy(0, [a] { return Element<Msg>(std::make_shared<Hanger>(a)); }).into(),
                        lazy(0, [b] { return Element<Msg>(std::make_shared<Lamp>(b)); }).into()});
  }), {.check_memoised = false});
  for (int i = 0; i < 5; ++i) h.frame();
  EXPECT_EQ(a->draws, 2) << "kept with what it defers";
  EXPECT_EQ(b->draws, 2);
  EXPECT_EQ(h.pixel(h.main(), {25, 25}), Lamp::red) << "the tab above the next element";
  EXPECT_EQ(h.pixel(h.main(), {75, 25}), Lamp::green) << "the next element beside it";
  h.resize(h.main(), {400, 200});  // everything drawn again
  EXPECT_EQ(h.pixel(h.main(), {25, 25}), Lamp::red);
}

// While a test runs, the harness draws every lazy element again from a
// fresh build after each event: a key that misses what the build reads
// fails the test, with what the two drawings show; a key that holds it
// passes.
TEST(Lazy, TheHarnessFailsATestWhoseKeyMissesWhatTheBuildReads) {
  for (const bool whole_key : {false, true}) {
    ::testing::TestPartResultArray failures;
    std::vector<std::string> found;
    {
      ::testing::ScopedFakeTestPartResultReporter catcher(
          ::testing::ScopedFakeTestPartResultReporter::INTERCEPT_ONLY_CURRENT_THREAD, &failures);
      tk::testing::Harness h(program([whole_key](State& s) -> Element<Msg> {
        const int version = s.version;
        auto row = lazy<Msg>(whole_key ? version : 0,
                             [version] { return text("version " + std::to_string(version)).into<Msg>(); });
        return column<Msg>({row.into(), button<Msg>(text("bump")).on_press("bump")});
      }));
      ASSERT_TRUE(h.click_text("bump"));  // checked after the release that bumps
      found = h.memo_differences();
    }
    if (whole_key) {
      EXPECT_EQ(failures.size(), 0);
      EXPECT_TRUE(found.empty());
      continue;
    }
    ASSERT_EQ(failures.size(), 1) << "one stale view, one failure";
    EXPECT_TRUE(failures.GetTestPartResult(0).nonfatally_failed());
    const std::string what = failures.GetTestPartResult(0).message();
    EXPECT_NE(what.find("kept texts: version 0"), std::string::npos) << what;
    EXPECT_NE(what.find("fresh texts: version 1"), std::string::npos) << what;
    EXPECT_EQ(found.size(), 1u);
  }
}

// Tests that count builds turn the check off: it builds every lazy
// element drawn a second time.
TEST(Lazy, TheCheckBuildsOnlyWhileOn) {
  auto builds = std::make_shared<int>(0);
  auto view = [builds](State&) -> Element<Msg> {
    return lazy<Msg>(0, [builds] {
      ++*builds;
      return text("kept").into<Msg>();
    });
  };
  tk::testing::Harness h(program(view));
  EXPECT_EQ(*builds, 2) << "the kept build and the fresh one";
  h.frame();
  EXPECT_EQ(*builds, 3);
  h.check_memoised(false);
  h.frame();
  EXPECT_EQ(*builds, 3);

  *builds = 0;
  tk::testing::Harness off(program(view), {.check_memoised = false});
  off.frame();
  EXPECT_EQ(*builds, 1);
}

// A video's frames replace the picture of a feed: the element kept by its
// key draws each new one once its drawing is recorded, and is neither built
// nor laid out again, whether or not something beside the picture follows
// the redraws.
TEST(Lazy, AKeptElementDrawsTheNewestPictureOfItsFeed) {
  const auto plain = [](std::uint8_t red) {
    std::vector<std::uint8_t> px(4 * 4 * 4, 0);
    for (std::size_t i = 0; i < px.size(); i += 4) px[i] = red, px[i + 3] = 255;
    return Image::from_rgba(4, 4, std::move(px));
  };
  for (const bool beside : {true, false}) {
    SCOPED_TRACE(beside ? "beside a widget that takes redraws" : "alone");
    auto feed = std::make_shared<ImageFeed>(plain(40));
    auto counts = std::make_shared<Counts>();
    tk::testing::Harness h(program([counts, feed, beside](State&) -> Element<Msg> {
      auto tile = lazy(0, [counts, feed, beside] {
        ++counts->builds;
        Element<Msg> picture = image(feed).width(Length::fixed(80)).height(Length::fixed(80));
        return beside ? column<Msg>({counter(counts), picture}).into()
                      : column<Msg>({Element<Msg>(space(Length::fixed(100), Length::fixed(20))), picture}).into();
      });
      return column<Msg>({tile.into(), text("below")});
    }), {.check_memoised = false});  // counts builds and layouts
    EXPECT_NEAR(h.pixel(h.main(), {40, 60}).r, 40 / 255.0f, 0.01f);
    for (int i = 0; i < 4; ++i) h.frame();  // kept, were it to be

    for (const std::uint8_t red : {200, 90}) {
      feed->show(plain(red));
      h.deliver(Msg("bump"));  // as the call's snapshot comes with its frames
      h.frame();
      EXPECT_NEAR(h.pixel(h.main(), {40, 60}).r, red / 255.0f, 0.01f);
    }
    EXPECT_EQ(counts->builds, 1);
    if (beside) EXPECT_EQ(counts->layouts, 1);
  }
}

// A kept element is laid out again when a widget inside it asks (a box
// that grew, a list scrolled to rows it has not built), while the lazy
// elements beside it keep their layout.
TEST(Lazy, AKeptElementIsLaidOutAgainWhenAWidgetInsideAsks) {
  {
    tk::testing::Harness h(program([](State&) -> Element<Msg> {
      auto grower = lazy(0, [] { return Element<Msg>(std::make_shared<Grower>()); });
      return column<Msg>({grower.into(), text("below")});
    }));
    ASSERT_TRUE(h.find_text("below"));
    EXPECT_FLOAT_EQ(h.find_text("below")->y, 20);
    h.click({50, 10});
    h.frame();
    EXPECT_FLOAT_EQ(h.find_text("below")->y, 40) << "the box grew inside the kept element";
  }
  {
    // A virtual list keeps its rows' layouts in the same way.
    tk::testing::Harness h(program([](State&) -> Element<Msg> {
      return virtual_list<Msg>(
                 3, [](std::size_t i) { return ElementKey(i); },
                 [](std::size_t i) {
                   return i == 1 ? Element<Msg>(std::make_shared<Grower>()) : text("row " + std::to_string(i)).into<Msg>();
                 })
          .height(Length::fixed(200))
          .into();
    }));
    ASSERT_TRUE(h.find_text("row 2"));
    const float before = h.find_text("row 2")->y;
    h.click({50, h.find_text("row 0")->height + 10});
    h.frame();
    EXPECT_FLOAT_EQ(h.find_text("row 2")->y, before + 20) << "the row grew";
  }

  auto counts = std::make_shared<Counts>();
  tk::testing::Harness h(program([counts](State&) -> Element<Msg> {
    auto list = lazy(0, [] {
      return virtual_list<Msg>(
                 200, [](std::size_t i) { return ElementKey(i); },
                 [](std::size_t i) {
                   return container<Msg>(text("row " + std::to_string(i))).height(Length::fixed(20)).into();
                 })
          .width(Length::fixed(300))
          .height(Length::fixed(200))
          .into();
    });
    auto beside = lazy(0, [counts] { return counter<Msg>(counts); });
    return column<Msg>({list.into(), beside.into()});
  }), {.check_memoised = false});  // counts layouts
  ASSERT_TRUE(h.find_text("row 0"));
  EXPECT_FALSE(h.find_text("row 100"));
  EXPECT_EQ(counts->layouts, 1);

  h.scroll({100, 100}, {ScrollDelta::Unit::Pixels, 0, -2000});
  h.frame();
  EXPECT_TRUE(h.find_text("row 100")) << "the rows scrolled to are built and placed";
  EXPECT_FALSE(h.find_text("row 0"));
  EXPECT_EQ(counts->layouts, 1) << "the element beside keeps its layout";
}

// A list inside a kept element whose rows are made from models reads them
// again when the element is touched: the row whose model changed is built
// again, and nothing else is; without a new touch the element stays as kept.
TEST(Lazy, ATouchedElementLetsTheListsInsideReadTheirRowsAgain) {
  auto counts = std::make_shared<Counts>();
  auto rows_built = std::make_shared<int>(0);
  tk::testing::Harness h(program(
      [counts, rows_built](State& s) -> Element<Msg> {
        return lazy(0, [counts, rows_built, &s] {
                 ++counts->builds;
                 auto list = virtual_list<Msg>(s.rows.size(), [](std::size_t i) { return ElementKey(i); }, {});
                 list.models<std::string>([&s](std::size_t i) { return s.rows[i]; },
                                          [rows_built](const std::string& row) {
                                            ++*rows_built;
                                            return Element<Msg>(text(row));
                                          });
                 return column<Msg>({counter(counts), list.height(Length::fixed(200)).into()}).into();
               })
            .touch(std::uint64_t(s.version))
            .into();
      },
      [](State& s, const Msg& m) {
        if (m == "rename") s.rows[1] = "B" + std::to_string(s.version);
        return Task<Msg>();
      }),
      {.check_memoised = false});  // counts builds, and shows a kept element on its own
  EXPECT_TRUE(h.find_text("b"));
  EXPECT_EQ(*rows_built, 3);
  h.deliver(Msg("rename"));
  h.frame();
  EXPECT_TRUE(h.find_text("b")) << "the same touch: kept as it was";
  h.deliver(Msg("bump"));
  h.frame();
  EXPECT_FALSE(h.find_text("b"));
  EXPECT_TRUE(h.find_text("B0")) << "touched: the list read its rows again";
  EXPECT_EQ(*rows_built, 4) << "the row that changed, alone";
  EXPECT_EQ(counts->builds, 1) << "the kept element itself is not built again";
}

// "rename" changes the first row without raising the version, so only a
// touch brought by another message shows it.
Task<Msg> rename_first_row(State& s, const Msg& m) {
  if (m == "rename") s.rows[0] = "z" + std::to_string(s.version);
  return Task<Msg>();
}

// A lazy element inside a kept one, told how to read its key again, is
// built again when the kept element is touched and that key moved; one
// beside it without keeps what it was built from until the kept element is.
TEST(Lazy, APartOfATouchedElementReadsItsKeyAgain) {
  auto builds = std::make_shared<int>(0);
  tk::testing::Harness h(program(
      [builds](State& s) -> Element<Msg> {
        return lazy(0, [builds, &s] {
                 ++*builds;
                 const auto first = [&s] { return s.rows[0]; };
                 return column<Msg>({lazy(first(), [&s] { return Element<Msg>(text("re " + s.rows[0])); })
                                         .rekey(first)
                                         .into(),
                                     lazy(s.rows[0], [&s] { return Element<Msg>(text("as " + s.rows[0])); }).into()})
                     .into();
               })
            .touch(std::uint64_t(s.version))
            .into();
      },
      rename_first_row),
      {.check_memoised = false});  // shows a kept element on its own
  EXPECT_TRUE(h.find_text("re a"));
  h.deliver(Msg("rename"));
  h.frame();
  EXPECT_TRUE(h.find_text("re a")) << "not touched: kept as it was";
  h.deliver(Msg("bump"));
  h.frame();
  EXPECT_TRUE(h.find_text("re z0")) << "touched: the key read again";
  EXPECT_TRUE(h.find_text("as a")) << "without a way to read its key again";
  h.deliver(Msg("bump"));
  h.frame();
  EXPECT_TRUE(h.find_text("re z0")) << "touched again, the same key";
  EXPECT_EQ(*builds, 1) << "the kept element itself is not built again";
}

// A lazy element inside a kept one, told how to read its touch again, diffs
// what it holds again when the kept element is touched and its own touch
// moved: a part inside it reads its key again.
TEST(Lazy, APartOfATouchedElementReadsItsTouchAgain) {
  tk::testing::Harness h(program(
      [](State& s) -> Element<Msg> {
        return lazy(0, [&s] {
                 const auto first = [&s] { return s.rows[0]; };
                 const auto touch = [&s] { return std::uint64_t(std::hash<std::string>{}(s.rows[0])); };
                 return lazy(0, [&s, first] {
                          return lazy(first(), [&s] { return Element<Msg>(text("re " + s.rows[0])); }).rekey(first).into();
                        })
                     .touch(touch())
                     .retouch(touch)
                     .into();
               })
            .touch(std::uint64_t(s.version))
            .into();
      },
      rename_first_row),
      {.check_memoised = false});  // shows a kept element on its own
  EXPECT_TRUE(h.find_text("re a"));
  h.deliver(Msg("rename"));
  h.frame();
  EXPECT_TRUE(h.find_text("re a")) << "not touched: kept as it was";
  h.deliver(Msg("bump"));
  h.frame();
  EXPECT_TRUE(h.find_text("re z0")) << "touched: the inner touch read again, and so the key inside";
}

TEST(Lazy, AnElementShownTwiceKeepsTwoLayouts) {
  Element<Msg> shared = container<Msg>(text("twice")).width(Length::fill()).padding(4);
  tk::testing::Harness h(program([shared](State&) -> Element<Msg> {
    return row<Msg>({container<Msg>(shared).width(100), container<Msg>(shared).width(250)});
  }));
  const DisplayList& list = h.display_list(h.main());
  std::vector<float> xs;
  h.frame();
  for (auto& c : list.commands())
    if (auto* t = std::get_if<draw::Text>(&c)) xs.push_back(t->at.x);
  ASSERT_EQ(xs.size(), 2u);
  EXPECT_FLOAT_EQ(xs[0], 4);
  EXPECT_FLOAT_EQ(xs[1], 104);
}

// A leaf whose state counts the times it was copied.
class CopyCounted final : public Widget {
 public:
  struct Kept {
    std::shared_ptr<int> copies = std::make_shared<int>(0);
    Kept() = default;
    Kept(const Kept& other) : copies(other.copies) { ++*copies; }
    Kept(Kept&&) = default;
    Kept& operator=(const Kept&) = default;
    Kept& operator=(Kept&&) = default;
  };
  explicit CopyCounted(std::shared_ptr<int> copies) { kept_.copies = std::move(copies); }
  Tag tag() const override { return Tag::of<Kept>(); }
  std::any state() const override {
    Kept fresh;
    fresh.copies = kept_.copies;
    return fresh;
  }
  Size layout(Tree&, const Limits& l, const LayoutContext&) const override { return l.clamp({10, 10}); }
  void draw(const Tree&, Painter&, const Theme&, const InheritedStyle&, Layout, Cursor, const Rect&) const override {}

 private:
  Kept kept_;
};

TEST(Trees, AMadeTreeCopiesNoSubtreeOfItsWrappers) {
  auto copies = std::make_shared<int>(0);
  Element<Msg> e(std::make_shared<CopyCounted>(copies));
  for (int depth = 0; depth < 12; ++depth) {
    e = container<Msg>(std::move(e)).padding(1);
    if (depth % 4 == 3) e = tooltip<Msg>(std::move(e), text("tip").into<Msg>());
  }
  *copies = 0;
  const Tree tree = Tree::make(e);
  EXPECT_EQ(*copies, 0) << "each wrapper's child tree is moved into place, not copied";
}

TEST(Keys, KeyedRowsKeepTheirStateWhenRowsAreInsertedAbove) {
  tk::testing::Harness h(program([](State& s) -> Element<Msg> {
    Column<Msg> list;
    for (auto& r : s.rows) list.push(r, text_input<Msg>("", "").on_input([r](std::string v) { return r + "=" + v; }));
    return list;
  }, [](State&, const Msg& m) -> Task<Msg> {
    if (m == "c=z") return Task<Msg>::done("insert");
    return {};
  }));
  h.click({200, 70});  // third row: "c"
  h.type_text("z");    // its message inserts a row above everything
  h.type_text("w");
  auto msgs = h.take<Msg>();
  ASSERT_EQ(msgs.size(), 3u);
  EXPECT_EQ(msgs[0], "c=z");
  EXPECT_EQ(msgs[1], "insert");
  EXPECT_EQ(msgs[2], "c=w");  // the field that had the focus still has it, one row lower
}

// ---- scoped themes ----

TEST(Themer, ASubtreeLaysOutDrawsAndOverlaysWithItsOwnTheme) {
  Theme red("red", {Color::white(), Color{0.1f, 0.1f, 0.1f, 1}, Color{1, 0, 0, 1}, {}, {}, {}});
  red.set_text_scale(2);
  auto swatch = [] {
    return container<Msg>(space(Length::fixed(40), Length::fixed(40))).style([](const Theme& t, ContainerStatus) {
      ContainerStyle s;
      s.background = t.palette().primary;
      return s;
    });
  };
  tk::testing::Harness h(program([&](State&) -> Element<Msg> {
    auto inside = column<Msg>({swatch().into(), text("scaled").size(10),
                               tooltip<Msg>(text("tip anchor"), text("the tip"), TooltipPosition::Below).into()});
    return row<Msg>({column<Msg>({swatch().into(), text("plain").size(10)}).into(), themer<Msg>(red, inside).into()})
        .spacing(20);
  }));
  Color outside = h.pixel(h.main(), {20, 20}), inside = h.pixel(h.main(), {80, 20});
  EXPECT_NEAR(outside.b, Theme::dark().palette().primary.b, 0.02f);
  EXPECT_GT(inside.r, 0.95f);
  EXPECT_LT(inside.g, 0.05f);
  // Layout reads the scoped text scale.
  EXPECT_FLOAT_EQ(h.find_text("plain")->height, 13);
  EXPECT_FLOAT_EQ(h.find_text("scaled")->height, 26);
  // The tooltip's box is drawn with the scoped theme's weak background (near white).
  auto anchor = h.find_text("tip anchor");
  ASSERT_TRUE(anchor);
  h.move_to(anchor->center());
  auto tip = h.find_text("the tip");
  ASSERT_TRUE(tip);
  Color box = h.pixel(h.main(), {tip->x - 2, tip->center().y});
  EXPECT_GT(box.r, 0.8f);
}

TEST(TextStyle, ATextTakesItsColourFromTheThemeInScopeUnlessGivenOne) {
  Theme red("red", {Color::white(), Color{0.1f, 0.1f, 0.1f, 1}, Color{1, 0, 0, 1}, {}, {}, {}});
  auto primary = [](std::string s) {
    return text(std::move(s)).style([](const Theme& t) { return TextStyle{t.palette().primary}; });
  };
  tk::testing::Harness h(program([&](State&) -> Element<Msg> {
    return column<Msg>({primary("out").into<Msg>(), themer<Msg>(red, primary("in")).into(),
                        primary("fixed").color(Color{0, 0, 1, 1}).into<Msg>(),
                        text("inherited").style([](const Theme&) { return TextStyle{}; }).into<Msg>()});
  }));
  h.frame();
  std::vector<Color> colors;
  for (const auto& c : h.display_list(h.main()).commands())
    if (auto* t = std::get_if<draw::Text>(&c)) colors.push_back(t->color);
  ASSERT_EQ(colors.size(), 4u);
  EXPECT_EQ(colors[0], Theme::dark().palette().primary);
  EXPECT_EQ(colors[1], (Color{1, 0, 0, 1}));
  EXPECT_EQ(colors[2], (Color{0, 0, 1, 1}));
  EXPECT_EQ(colors[3], Theme::dark().palette().text);
}

// ---- rich text ----

TEST(RichText, LinksPublishTheirValueAndHighlightsDrawBehindTheirSpan) {
  tk::testing::Harness h(program([](State&) -> Element<Msg> {
    return container<Msg>(rich_text<Msg>({span<Msg>("see "), span<Msg>("the link").link("opened").underline(),
                                          span<Msg>(" and "),
                                          span<Msg>("marked").highlight({Color{1, 1, 0, 1}, Radius(4), 3})})
                              .size(20));
  }));
  h.take_messages();
  Size size = h.find_text("see the link and marked")->size();
  // The link sits after "see "; a click on it publishes its value, a click
  // on plain text nothing.
  h.click({60, 12});
  h.click({5, 12});
  EXPECT_EQ(h.take<Msg>(), std::vector<Msg>{"opened"});
  h.move_to({60, 12});
  EXPECT_EQ(h.cursor_shape(h.main()), Interaction::Pointer);
  h.move_to({5, 12});
  EXPECT_EQ(h.cursor_shape(h.main()), Interaction::None);
  // The highlight reaches past the glyphs by its padding.
  Color behind = h.pixel(h.main(), {size.width + 1, 12});
  EXPECT_GT(behind.r, 0.9f);
  EXPECT_GT(behind.g, 0.9f);
  EXPECT_LT(behind.b, 0.2f);
}

// ---- overlays ----

TEST(Overlays, PlacementFlipsWhenThereIsNoRoomAndStaysInsideTheWindow) {
  struct Case {
    Rect anchor;
    Size size;
    Placement placement;
    Rect expected;
  };
  const Size window{400, 300};
  const Case cases[] = {
      {{10, 10, 50, 20}, {100, 50}, {Side::Below, Alignment::Start, 6}, {10, 36, 100, 50}},
      // No room below, room above: above.
      {{10, 250, 50, 20}, {100, 50}, {Side::Below, Alignment::Start, 6}, {10, 194, 100, 50}},
      // Room on neither side: below, then clamped inside.
      {{10, 120, 50, 20}, {100, 170}, {Side::Below, Alignment::Start, 6}, {10, 130, 100, 170}},
      // Right edges lined up, then clamped at the left edge.
      {{20, 10, 40, 20}, {100, 50}, {Side::Below, Alignment::End, 0}, {0, 30, 100, 50}},
      // Centred above without flipping: clamped at the top.
      {{150, 10, 100, 20}, {100, 50}, {Side::Above, Alignment::Center, 4, false}, {150, 0, 100, 50}},
      // No room on the right: on the left.
      {{380, 100, 20, 20}, {100, 50}, {Side::Right, Alignment::Start, 2}, {278, 100, 100, 50}},
  };
  for (const auto& c : cases)
    EXPECT_EQ(place_against(c.anchor, c.size, window, c.placement), c.expected) << c.anchor.x << "," << c.anchor.y;
}

// A pop-up on the widget interface: the anchor with an element overlay below it.
class Popup final : public Widget {
 public:
  Popup(Element<Msg> anchor, Element<Msg> menu) : anchor_(std::move(anchor)), menu_(std::move(menu)) {}
  Lengths size() const override { return anchor_.widget().size_hint(); }
  Size layout(Tree& tree, const Limits& l, const LayoutContext& ctx) const override {
    return layout_child(anchor_, tree.children()[0], l, ctx);
  }
  void draw(const Tree& tree, Painter& p, const Theme& t, const InheritedStyle& s, Layout layout, Cursor c,
            const Rect& v) const override {
    anchor_.widget().draw(tree.children()[0], p, t, s, layout.child(0), c, v);
  }
  std::vector<Tree> children() const override { return {Tree::make(anchor_), Tree::make(menu_)}; }
  void diff(Tree& tree) const override {
    ElementBase both[] = {anchor_, menu_};
    tree.diff_children(both);
  }
  Status update(Tree& tree, const Event& e, Layout layout, Cursor c, Shell& shell, const Rect& v) const override {
    return anchor_.widget().update(tree.children()[0], e, layout.child(0), c, shell, v);
  }
  std::unique_ptr<Overlay> overlay(Tree& tree, Layout layout, const Rect&) const override {
    ElementOverlay::Options o;
    o.placement = {Side::Below, Alignment::Start, 6};
    o.on_dismiss = std::any(Msg("dismiss"));
    return std::make_unique<ElementOverlay>(menu_, tree.children()[1], layout.bounds(), std::move(o));
  }

 private:
  ElementBase anchor_, menu_;
};

TEST(Overlays, AnOutsidePressDismissesWithoutClickingThrough) {
  tk::testing::Harness h(program([](State&) -> Element<Msg> {
    auto menu = container<Msg>(button<Msg>(text("menu item")).on_press("item")).padding(10).style(&style::rounded_box);
    return stack<Msg>({
        button<Msg>(space(Length::fill(), Length::fill())).on_press("below").width(Length::fill()).height(Length::fill()),
        container<Msg>(Element<Msg>(std::make_shared<Popup>(text("anchor"), menu))).padding(20),
    });
  }));
  h.take_messages();
  auto item = h.find_text("menu item");
  ASSERT_TRUE(item);
  EXPECT_GT(item->y, 20 + 6);  // below its anchor
  h.click(item->center());
  // The gap inside the menu's box is the menu's: nothing below reacts, and
  // the cursor is the menu's too, not the pointing hand of the button below.
  h.move_to({item->x - 15, item->center().y});
  EXPECT_EQ(h.cursor_shape(h.main()), Interaction::Idle);
  h.click({item->x - 15, item->center().y});
  h.click({350, 250});  // outside: dismissed, and the button below sees nothing
  h.press(MouseButton::Right);
  h.press_key(Key::named(Named::Escape));
  EXPECT_EQ(h.take<Msg>(), (std::vector<Msg>{"item", "dismiss", "dismiss", "dismiss"}));
}

TEST(Tooltip, ShownWhileHoveredKeptInsideTheWindowPassiveAndPutAwayByAPress) {
  tk::testing::Harness h(program([](State&) -> Element<Msg> {
    auto corner = tooltip<Msg>(button<Msg>(text("edge")).on_press("edge"),
                               text("a rather long tooltip text that is wide"), TooltipPosition::Right)
                      .gap(4);
    return container<Msg>(corner).width(Length::fill()).align_x(Alignment::End).padding(Padding(100, 0, 0, 0));
  }));
  h.take_messages();
  EXPECT_FALSE(h.find_text("a rather long tooltip text that is wide"));
  auto edge = h.find_text("edge");
  ASSERT_TRUE(edge);
  h.move_to(edge->center());
  auto tip = h.find_text("a rather long tooltip text that is wide");
  ASSERT_TRUE(tip);
  // No room on the right: it goes to the left, inside the window.
  EXPECT_LT(tip->right(), edge->x);
  EXPECT_GE(tip->x, 0);
  // The tip takes no events: the press reaches the button, and puts the tip
  // away while the cursor stays on the button (it would lie over what the
  // press opened); it comes back once the cursor left and returned.
  h.click(edge->center());
  EXPECT_EQ(h.take<Msg>(), std::vector<Msg>{"edge"});
  EXPECT_FALSE(h.find_text("a rather long tooltip text that is wide")) << "pressed";
  h.move_to({edge->center().x + 1, edge->center().y});
  EXPECT_FALSE(h.find_text("a rather long tooltip text that is wide")) << "moved on the pressed button";
  h.move_to({5, 5});
  EXPECT_FALSE(h.find_text("a rather long tooltip text that is wide"));
  h.move_to(edge->center());
  EXPECT_TRUE(h.find_text("a rather long tooltip text that is wide")) << "hovered again";
}

// A wrapper that counts how often the overlays are looked for in it.
class OverlayWalks final : public SingleChild {
 public:
  OverlayWalks(Element<Msg> content, std::shared_ptr<int> walks) : walks_(std::move(walks)) {
    content_ = std::move(content);
  }
  Size layout(Tree& tree, const Limits& l, const LayoutContext& ctx) const override {
    return layout_content(tree, l, ctx);
  }
  void draw(const Tree& tree, Painter& p, const Theme& t, const InheritedStyle& s, Layout layout, Cursor c,
            const Rect& v) const override {
    draw_content(tree, p, t, s, layout, c, v);
  }
  std::unique_ptr<Overlay> overlay(Tree& tree, Layout layout, const Rect& viewport) const override {
    ++*walks_;
    return SingleChild::overlay(tree, layout, viewport);
  }

 private:
  std::shared_ptr<int> walks_;
};

TEST(Overlays, OnlySubtreesThatMayShowOneAreWalked) {
  auto plain = std::make_shared<int>(0), tipped = std::make_shared<int>(0);
  tk::testing::Harness h(program([&](State& s) -> Element<Msg> {
    Column<Msg> column;
    column.push(Element<Msg>(std::make_shared<OverlayWalks>(container<Msg>(text("plain")).padding(4), plain)));
    column.push(Element<Msg>(std::make_shared<OverlayWalks>(
        tooltip<Msg>(button<Msg>(text("tipped")).on_press("tipped"), text("the tip"), TooltipPosition::Right), tipped)));
    // A pop-up that comes in a memoised element, built while the column is
    // laid out (first view: a new row; then a kept row whose key changed).
    const auto popup = [&s](const char* menu) {
      return [&s, menu] {
        return s.version > 0 ? Element<Msg>(std::make_shared<Popup>(text("anchor"), text(s.version == 1 ? menu : "menu 2")))
                             : Element<Msg>(text("no menu"));
      };
    };
    if (s.version > 0) column.push(ElementKey("late"), lazy(s.version, popup("late menu")));
    column.push(ElementKey("kept"), lazy(s.version, popup("menu 1")));
    return column;
  }));
  h.frame();
  EXPECT_EQ(*plain, 0);
  EXPECT_EQ(*tipped, 0) << "a tooltip not hovered shows nothing";
  h.move_to(h.find_text("tipped")->center());
  EXPECT_TRUE(h.find_text("the tip"));
  EXPECT_GT(*tipped, 0);
  h.move_to({390, 290});
  EXPECT_FALSE(h.find_text("the tip"));
  *tipped = 0;
  h.frame();
  EXPECT_EQ(*tipped, 0) << "the tooltip no longer hovered";
  // Pop-ups made inside kept elements, at layout, show at once.
  h.deliver(Msg("bump"));
  h.frame();
  EXPECT_TRUE(h.find_text("late menu"));
  EXPECT_TRUE(h.find_text("menu 1"));
  h.deliver(Msg("bump"));
  h.frame();
  EXPECT_FALSE(h.find_text("menu 1"));
  EXPECT_TRUE(h.find_text("menu 2"));
  EXPECT_EQ(*plain, 0) << "nothing in the plain box shows an overlay";
}

TEST(Opaque, TakesEveryPressOverItsBoundsAndShowsTheIdleCursor) {
  tk::testing::Harness h(program([](State&) -> Element<Msg> {
    auto card = opaque<Msg>(container<Msg>(button<Msg>(text("inside")).on_press("inside")).padding(30));
    return stack<Msg>({mouse_area<Msg>(space(Length::fill(), Length::fill())).on_press("backdrop"), card.into()});
  }));
  h.take_messages();
  h.click({5, 5});        // the card's own gap
  h.click_text("inside");  // its content still works
  EXPECT_EQ(h.cursor_shape(h.main()), Interaction::Pointer);
  h.move_to({5, 5});
  EXPECT_EQ(h.cursor_shape(h.main()), Interaction::Idle);
  h.click({300, 250});  // beside the card
  EXPECT_EQ(h.take<Msg>(), (std::vector<Msg>{"inside", "backdrop"}));
}

// ---- redraws and batching ----

// Asks to be drawn again 100 ms after each redraw it sees.
class Ticker final : public Widget {
 public:
  explicit Ticker(std::shared_ptr<Counts> c) : counts_(std::move(c)) {}
  Size layout(Tree&, const Limits& l, const LayoutContext&) const override { return l.clamp({20, 20}); }
  void draw(const Tree&, Painter&, const Theme&, const InheritedStyle&, Layout, Cursor, const Rect&) const override {}
  Status update(Tree&, const Event& e, Layout, Cursor, Shell& shell, const Rect&) const override {
    if (auto* r = window_event_as<window_event::RedrawRequested>(e)) {
      ++counts_->redraws;
      shell.request_redraw_at(r->at + 100ms);
    }
    return Status::Ignored;
  }

 private:
  std::shared_ptr<Counts> counts_;
};

TEST(Redraws, WidgetsAreDrawnAgainWhenTheyAskAndOnlyWhileInView) {
  auto ticking = std::make_shared<Counts>(), hidden = std::make_shared<Counts>();
  tk::testing::Harness h(program([&](State&) -> Element<Msg> {
    auto feed = column<Msg>({Element<Msg>(std::make_shared<Ticker>(ticking)), space(0, Length::fixed(1000)),
                             counter(hidden)});
    return scrollable<Msg>(feed).height(Length::fill());
  }));
  h.frame();
  const int first = ticking->redraws;
  EXPECT_GE(first, 1);
  const Instant asked = *h.redraw_requested_at(h.main());
  EXPECT_EQ(asked, h.clock().now() + 100ms);
  h.advance(99ms);
  EXPECT_EQ(ticking->redraws, first);
  h.advance(1ms);
  EXPECT_EQ(ticking->redraws, first + 1);
  h.advance(300ms);
  EXPECT_EQ(ticking->redraws, first + 4);
  // The box 1000 px down never was in view.
  EXPECT_EQ(hidden->redraws, 0);
}

// A wrapper, taking no redraws itself, that counts the redraws reaching it.
class RedrawsSeen final : public SingleChild {
 public:
  RedrawsSeen(Element<Msg> content, std::shared_ptr<int> seen) : seen_(std::move(seen)) { content_ = std::move(content); }
  Size layout(Tree& tree, const Limits& l, const LayoutContext& ctx) const override {
    return layout_content(tree, l, ctx);
  }
  void draw(const Tree& tree, Painter& p, const Theme& t, const InheritedStyle& s, Layout layout, Cursor c,
            const Rect& v) const override {
    draw_content(tree, p, t, s, layout, c, v);
  }
  Status update(Tree& tree, const Event& e, Layout layout, Cursor c, Shell& shell, const Rect& v) const override {
    if (is_redraw(e)) ++*seen_;
    return SingleChild::update(tree, e, layout, c, shell, v);
  }

 private:
  std::shared_ptr<int> seen_;
};

TEST(Redraws, OnlySubtreesThatTakeThemAreWalked) {
  auto plain = std::make_shared<int>(0), watched = std::make_shared<int>(0), late = std::make_shared<int>(0);
  auto counts = std::make_shared<Counts>(), later = std::make_shared<Counts>();
  tk::testing::Harness h(program([&](State& s) -> Element<Msg> {
    Column<Msg> column;
    column.push(Element<Msg>(std::make_shared<RedrawsSeen>(
        container<Msg>(row<Msg>({text("plain"), button<Msg>(text("press")).on_press("press")})).padding(4), plain)));
    column.push(Element<Msg>(std::make_shared<RedrawsSeen>(container<Msg>(counter(counts)).padding(4), watched)));
    // A box that takes redraws, made inside a memoised element while laid out.
    if (s.version > 0) {
      column.push(Element<Msg>(std::make_shared<RedrawsSeen>(
          lazy(s.version, [later] { return container<Msg>(counter(later)).padding(4); }).into(), late)));
    }
    return column;
  }));
  h.frame();
  h.frame();
  EXPECT_EQ(*plain, 0) << "nothing in the plain box takes redraws";
  EXPECT_GE(*watched, 2);
  EXPECT_GE(counts->redraws, 2);
  h.deliver(Msg("bump"));
  h.frame();
  EXPECT_GE(*late, 1);
  EXPECT_GE(later->redraws, 1) << "a box made while laid out takes the next redraw";
  EXPECT_EQ(*plain, 0);
}

TEST(Redraws, FramesCarryTheirInstantWhileSubscribed) {
  std::vector<Instant> frames;
  Application<int, Instant> app;
  app.boot = [] { return std::pair{0, window::open({}).discard<Instant>()}; };
  app.update = [&](int&, Instant at) {
    frames.push_back(at);
    return Task<Instant>();
  };
  app.view = [](int&, WindowId) -> Element<Instant> { return text("frames"); };
  app.subscription = [](const int&) { return window::frames(); };
  tk::testing::Harness h(app);
  frames.clear();
  const Instant start = h.clock().now();
  h.advance(100ms);
  ASSERT_GE(frames.size(), 5u);
  for (std::size_t i = 1; i < frames.size(); ++i) EXPECT_EQ(frames[i] - frames[i - 1], 16ms);
  EXPECT_GT(frames.front(), start);
}

TEST(Batching, PendingMessagesAreAllUpdatedBeforeOneRebuild) {
  auto counts = std::make_shared<Counts>();
  tk::testing::Harness h(program(
      [counts](State& s) -> Element<Msg> {
        ++counts->views;
        return column<Msg>({text(std::to_string(s.version)), button<Msg>(text("many")).on_press("many")});
      },
      [](State&, const Msg& m) -> Task<Msg> {
        if (m == "many") return Task<Msg>::batch({Task<Msg>::done("bump"), Task<Msg>::done("bump"), Task<Msg>::done("bump")});
        return {};
      }));
  const int before = counts->views;
  ASSERT_TRUE(h.click_text("many"));
  EXPECT_EQ(counts->views, before + 1);
  EXPECT_TRUE(h.find_text("3"));
}

}  // namespace
