// Virtual lists: only the rows around the view are built, the view keeps its
// place by a row as rows come and go or change height, bottom anchoring,
// operations by offset and by key, and viewport reports.

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <map>

#include "tk/testing.hpp"
#include "tk/widgets.hpp"

namespace {

using namespace tk;

struct Append {
  int n;
};
struct Prepend {
  int n;
};
struct Resize {
  int id;
  float height;
};
struct Snap {
  float y;
};
struct ToRow {
  int id;
  Alignment align;
};
struct Scrolled {
  Viewport viewport;
};
struct Entered {
  int id;
};
struct Left {
  int id;
};
using Msg = std::variant<Append, Prepend, Resize, Snap, ToRow, Scrolled, Entered, Left>;

// Rows with ids first..last, 30 px each unless resized, in a 400×300
// window: ten rows in view. Each change of the rows raises the revision;
// with `promise` the view also tells the list which rows the last change
// kept (rows from kept_from on, moved up by kept_shift).
struct Feed {
  int first = 0, last = 10000;
  std::map<int, float> heights;
  bool bottom = true;
  std::vector<Viewport> reports;
  bool promise = false;
  std::uint64_t revision = 0;
  std::size_t kept_from = 0, kept_to = 0;
  std::ptrdiff_t kept_shift = 0;
};

struct Probe {
  int builds = 0;
  std::vector<Msg> seen;
};

Application<Feed, Msg> list_app(std::shared_ptr<Probe> probe, bool bottom = true, int rows = 10000,
                                bool promise = false) {
  Application<Feed, Msg> app;
  app.boot = [bottom, rows, promise] {
    window::Settings s;
    s.size = {400, 300};
    Feed f;
    f.bottom = bottom;
    f.last = rows;
    f.promise = promise;
    return std::pair{f, window::open(s).discard<Msg>()};
  };
  app.update = [](Feed& f, Msg m) -> Task<Msg> {
    const std::size_t count = std::size_t(f.last - f.first);
    if (auto* a = std::get_if<Append>(&m)) {
      f.last += a->n;
      f.kept_from = 0, f.kept_to = count, f.kept_shift = 0;
      ++f.revision;
    }
    if (auto* p = std::get_if<Prepend>(&m)) {
      f.first -= p->n;
      if (p->n >= 0) f.kept_from = std::size_t(p->n), f.kept_to = count + std::size_t(p->n), f.kept_shift = -p->n;
      else f.kept_from = 0, f.kept_to = count - std::size_t(-p->n), f.kept_shift = -p->n;
      ++f.revision;
    }
    if (auto* r = std::get_if<Resize>(&m)) f.heights[r->id] = r->height;
    if (auto* s = std::get_if<Scrolled>(&m)) f.reports.push_back(s->viewport);
    if (auto* s = std::get_if<Snap>(&m)) return widget::snap_to("feed", 0, s->y);
    if (auto* t = std::get_if<ToRow>(&m)) return widget::scroll_to_row("feed", t->id, t->align);
    return {};
  };
  app.view = [probe](Feed& f, WindowId) -> Element<Msg> {
    const int first = f.first;
    auto list = virtual_list<Msg>(
                    std::size_t(f.last - f.first), [first](std::size_t i) { return ElementKey(first + int(i)); },
                    [&f, probe, first](std::size_t i) -> Element<Msg> {
                      const int id = first + int(i);
                      auto it = f.heights.find(id);
                      const float h = it == f.heights.end() ? 30.f : it->second;
                      return lazy(std::pair{id, h}, [probe, id, h] {
                        ++probe->builds;
                        return mouse_area<Msg>(
                                   container<Msg>(text("row " + std::to_string(id))).height(h).width(Length::fill()))
                            .on_enter(Entered{id})
                            .on_exit(Left{id});
                      });
                    })
                    .id("feed")
                    .margin(60)
                    .on_scroll([](const Viewport& v) { return Msg{Scrolled{v}}; });
    if (f.bottom) list.anchor_bottom();
    if (f.promise) {
      list.revision(f.revision);
      if (f.revision > 0) list.kept_rows(f.revision - 1, f.kept_from, f.kept_to, f.kept_shift);
    }
    return list;
  };
  return app;
}

// The same rows made from a model each (the row's id and height): `made`
// counts the elements made.
Application<Feed, Msg> model_app(std::shared_ptr<Probe> probe) {
  Application<Feed, Msg> app = list_app(probe);
  app.view = [probe](Feed& f, WindowId) -> Element<Msg> {
    const int first = f.first;
    using Model = std::pair<int, float>;
    auto list = virtual_list<Msg>(
        std::size_t(f.last - f.first), [first](std::size_t i) { return ElementKey(first + int(i)); }, {});
    list.models<Model>(
        [&f, first](std::size_t i) {
          const int id = first + int(i);
          auto it = f.heights.find(id);
          return Model{id, it == f.heights.end() ? 30.f : it->second};
        },
        [probe](const Model& m) -> Element<Msg> {
          ++probe->builds;
          return container<Msg>(text("row " + std::to_string(m.first))).height(m.second).width(Length::fill());
        });
    return list.id("feed").margin(60).anchor_bottom();
  };
  return app;
}

// Where a row's text is, NaN when the row is not built.
float row_y(tk::testing::Harness& h, int id) {
  auto r = h.find_text("row " + std::to_string(id));
  return r ? r->y : std::nanf("");
}
bool built(tk::testing::Harness& h, int id) { return h.find_text("row " + std::to_string(id)).has_value(); }

// The last viewport the list reported, and the other messages in order.
std::optional<Viewport> last_report(tk::testing::Harness& h, std::vector<Msg>* others = nullptr) {
  std::optional<Viewport> out;
  for (auto& m : h.take<Msg>()) {
    if (auto* s = std::get_if<Scrolled>(&m)) out = s->viewport;
    else if (others) others->push_back(m);
  }
  return out;
}

void wheel(tk::testing::Harness& h, float dy) { h.scroll({200, 150}, {ScrollDelta::Unit::Pixels, 0, dy}); }

// What the list's last layout cost, read from its state.
widget::VirtualList::State::Work work(tk::testing::Harness& h) {
  struct Read final : Operation {
    widget::VirtualList::State::Work work;
    void scrollable(operation::Scrollable& state, const std::string* id, Rect, Rect, Vector) override {
      if (auto* s = dynamic_cast<widget::VirtualList::State*>(&state); s && id && *id == "feed") work = s->work;
    }
  } read;
  h.operate(read);
  return read.work;
}

TEST(VirtualList, OnlyTheRowsAroundTheViewAreBuilt) {
  auto probe = std::make_shared<Probe>();
  tk::testing::Harness h(list_app(probe), {.check_memoised = false});  // counts builds
  // Ten rows in view and 60 px beyond each edge: a few more than ten of the 10,000.
  EXPECT_LE(probe->builds, 16);
  EXPECT_FLOAT_EQ(row_y(h, 9999), 270);
  EXPECT_FALSE(built(h, 9980));
  // A new view and frames build no unchanged row again.
  const int before = probe->builds;
  h.deliver(Msg{Append{0}});
  h.frame();
  EXPECT_EQ(probe->builds, before);
  // Rows not measured yet count at the mean height: the content is as tall
  // as all the rows, and the view at its newest end.
  h.frame();
  auto v = last_report(h);
  ASSERT_TRUE(v);
  EXPECT_FLOAT_EQ(v->content_bounds.height, 300000);
  EXPECT_FLOAT_EQ(v->absolute_offset().y, 0);
  EXPECT_FLOAT_EQ(v->absolute_offset_reversed().y, 300000 - 300);
  // Scrolling builds the rows that come into view, and lets far ones go.
  wheel(h, 3000);
  EXPECT_FLOAT_EQ(row_y(h, 9899), 270);
  EXPECT_FALSE(built(h, 9999));
  EXPECT_LE(probe->builds, before + 16);
}

TEST(VirtualList, TheBottomAnchorShowsNewRowsAndAShortListRestsOnTheBottom) {
  auto probe = std::make_shared<Probe>();
  tk::testing::Harness h(list_app(probe, true, 3));
  // Three rows rest on the bottom edge.
  EXPECT_FLOAT_EQ(row_y(h, 2), 270);
  EXPECT_FLOAT_EQ(row_y(h, 0), 210);
  h.deliver(Msg{Append{20}});
  EXPECT_FLOAT_EQ(row_y(h, 22), 270);  // at the newest end, new rows come into view
  // Scrolled away from the end, new rows do not move what is shown.
  wheel(h, 100);
  const float y = row_y(h, 15);
  h.deliver(Msg{Append{5}});
  EXPECT_FLOAT_EQ(row_y(h, 15), y);
  EXPECT_FALSE(built(h, 27));
  // Back at the end (the wheel clamps there), the list follows new rows again.
  wheel(h, -1000);
  h.deliver(Msg{Append{1}});
  EXPECT_FLOAT_EQ(row_y(h, 28), 270);
}

TEST(VirtualList, RowsInsertedAboveOrGrowingKeepTheViewWhereItIs) {
  auto probe = std::make_shared<Probe>();
  tk::testing::Harness h(list_app(probe), {.check_memoised = false});  // counts builds
  wheel(h, 600);  // twenty rows up: rows 9970..9979 in view
  ASSERT_FLOAT_EQ(row_y(h, 9979), 270);
  const int before = probe->builds;
  // An older page loaded above: nothing in view moves, no shown row is built again.
  h.deliver(Msg{Prepend{50}});
  EXPECT_FLOAT_EQ(row_y(h, 9979), 270);
  EXPECT_EQ(probe->builds, before);
  // The oldest rows let go while new ones come in below, as a feed that
  // keeps its length does: the view stays on its rows.
  h.deliver(Msg{Prepend{-70}});
  h.deliver(Msg{Append{20}});
  EXPECT_FLOAT_EQ(row_y(h, 9979), 270);
  EXPECT_EQ(probe->builds, before);
  // A row just above the view, built in the margin, grows: the view holds.
  h.deliver(Msg{Resize{9969, 90}});
  EXPECT_FLOAT_EQ(row_y(h, 9970), 0);
  EXPECT_FLOAT_EQ(row_y(h, 9979), 270);
  // A row in view grows: the row at the anchored (bottom) edge stays, the
  // rows above it make room upwards.
  h.deliver(Msg{Resize{9975, 60}});
  EXPECT_FLOAT_EQ(row_y(h, 9979), 270);
  EXPECT_FLOAT_EQ(row_y(h, 9976), 180);
  EXPECT_FLOAT_EQ(row_y(h, 9975), 120);
  // Rows far above come in estimated; scrolling to them measures them.
  h.deliver(Msg{Resize{100, 200}});
  wheel(h, 1e6);
  EXPECT_FLOAT_EQ(row_y(h, 20), 0);
  auto v = last_report(h);
  ASSERT_TRUE(v);
  EXPECT_FLOAT_EQ(v->absolute_offset_reversed().y, 0);  // at the oldest end
}

// A program that says which rows a change kept has only the others' keys
// asked for, and sees the very same list as one that says nothing.
TEST(VirtualList, RowsPromisedKeptAskOnlyTheOthersKeys) {
  auto told = std::make_shared<Probe>(), silent = std::make_shared<Probe>();
  tk::testing::Harness h(list_app(told, true, 10000, true)), plain(list_app(silent, true, 10000, false));
  const auto same_rows = [&](const char* what) {
    for (int id = 9950; id < 10100; ++id) {
      const float a = row_y(h, id), b = row_y(plain, id);
      if (std::isnan(a) || std::isnan(b)) EXPECT_EQ(std::isnan(a), std::isnan(b)) << what << " row " << id;
      else EXPECT_FLOAT_EQ(a, b) << what << " row " << id;
    }
  };
  struct Step {
    const char* what;
    Msg change;
    std::size_t most_keys;  // asked for by the list that was told
  };
  const Step steps[] = {
      {"a row added", Append{1}, 1},
      {"the oldest let go", Prepend{-1}, 0},
      {"three added", Append{3}, 3},
      {"older rows loaded above", Prepend{40}, 40},
      {"rows let go at the start", Prepend{-45}, 0},
      {"a row in view grown", Resize{10001, 70}, 0},
  };
  for (const Step& step : steps) {
    h.deliver(step.change);
    plain.deliver(step.change);
    EXPECT_LE(work(h).keys, step.most_keys) << step.what;
    if (&step == &steps[0]) EXPECT_GT(work(plain).keys, 9000u) << "the other list asks every key";
    same_rows(step.what);
  }
  // Scrolled up, rows coming and going keep the view where it is, in both.
  wheel(h, 90);
  wheel(plain, 90);
  for (const Msg& change : {Msg{Append{2}}, Msg{Prepend{-2}}}) {
    h.deliver(change);
    plain.deliver(change);
    same_rows("scrolled up");
  }
}

// Rows made from models keep their elements while their models stay the
// same: a new view makes only the rows that came or changed, and the rows
// stand where the list made of plain rows puts them.
TEST(VirtualList, RowsMadeFromModelsAreMadeAgainOnlyWhenTheirModelChanges) {
  auto made = std::make_shared<Probe>(), plain_probe = std::make_shared<Probe>();
  tk::testing::Harness h(model_app(made)), plain(list_app(plain_probe));
  struct Step {
    const char* what;
    Msg change;
    std::size_t made;
  };
  const Step steps[] = {
      {"a row added", Append{1}, 1},
      {"the oldest let go", Prepend{-1}, 0},
      {"a row in view grown", Resize{9995, 70}, 1},
      {"two added", Append{2}, 2},
  };
  for (const Step& step : steps) {
    h.deliver(step.change);
    plain.deliver(step.change);
    EXPECT_EQ(work(h).made, step.made) << step.what;
    for (int id = 9980; id < 10004; ++id) {
      const float a = row_y(h, id), b = row_y(plain, id);
      if (std::isnan(a) || std::isnan(b)) EXPECT_EQ(std::isnan(a), std::isnan(b)) << step.what << " row " << id;
      else EXPECT_FLOAT_EQ(a, b) << step.what << " row " << id;
    }
  }
  EXPECT_TRUE(built(h, 10002));
}

TEST(VirtualList, AnUnchangedModelIsComparedWhereItIsMade) {
  // A model that counts how often it was copied or moved.
  struct Counted {
    int id = 0;
    std::shared_ptr<int> moves;
    Counted(int i, std::shared_ptr<int> m) : id(i), moves(std::move(m)) {}
    Counted(const Counted& o) : id(o.id), moves(o.moves) { ++*moves; }
    Counted(Counted&& o) noexcept : id(o.id), moves(o.moves) { ++*moves; }
    Counted& operator=(const Counted& o) {
      id = o.id, moves = o.moves, ++*moves;
      return *this;
    }
    Counted& operator=(Counted&& o) noexcept {
      id = o.id, moves = o.moves, ++*moves;
      return *this;
    }
    bool operator==(const Counted& o) const { return id == o.id; }
  };
  auto moves = std::make_shared<int>(0);
  auto made = std::make_shared<int>(0);
  Application<Feed, Msg> app = list_app(std::make_shared<Probe>(), true, 10000, true);
  app.view = [moves, made](Feed& f, WindowId) -> Element<Msg> {
    const int first = f.first;
    auto list = virtual_list<Msg>(
        std::size_t(f.last - f.first), [first](std::size_t i) { return ElementKey(first + int(i)); }, {});
    list.models<Counted>([first, moves](std::size_t i) { return Counted(first + int(i), moves); },
                         [made](const Counted& m) -> Element<Msg> {
                           ++*made;
                           return container<Msg>(text("row " + std::to_string(m.id))).height(30).width(Length::fill());
                         });
    list.revision(f.revision);
    if (f.revision > 0) list.kept_rows(f.revision - 1, f.kept_from, f.kept_to, f.kept_shift);
    return list.id("feed").margin(60).anchor_bottom();
  };
  tk::testing::Harness h(std::move(app), {.check_memoised = false});  // counts what is made
  ASSERT_TRUE(built(h, 9999));
  // A row added: every built row's model is asked again, and only the new
  // row's goes into the list to be made; the others stay where they were made.
  const int moved = *moves, rows = *made;
  h.deliver(Msg{Append{1}});
  EXPECT_TRUE(built(h, 10000));
  EXPECT_EQ(*made - rows, 1);
  EXPECT_LE(*moves - moved, 2) << "the unchanged models were moved to be compared";
}

// A list of rows made from models inside a memoised element that is kept
// and touched: the touch asks the models of the rows the list is told of
// (and of those built from a model read while told of at a touch before)
// and of no other, however many touches came; a new view asks every row's.
TEST(VirtualList, ATouchAsksOnlyTheModelsOfTheRowsItNames) {
  struct Touched {
    std::uint64_t touch = 0, view = 0;  // view: a new view, built afresh
    std::map<int, float> heights;
    std::vector<int> named;
    int lit = -1;  // a row taller while lit, as a hovered one, and back when another is
  };
  struct Counts {
    int asked = 0, made = 0;
  };
  auto counts = std::make_shared<Counts>();
  Application<Touched, Msg> app;
  app.boot = [] {
    window::Settings s;
    s.size = {400, 300};
    return std::pair{Touched{}, window::open(s).discard<Msg>()};
  };
  app.update = [](Touched& t, Msg m) -> Task<Msg> {
    if (auto* r = std::get_if<Resize>(&m)) {
      t.heights[r->id] = r->height;
      t.named = {r->id};
      ++t.touch;
    }
    if (auto* e = std::get_if<Entered>(&m)) {
      // Only the row lit now is named: the one lit before goes back unnamed.
      t.heights.erase(t.lit);
      t.lit = e->id;
      t.heights[e->id] = 45;
      t.named = {e->id};
      ++t.touch;
    }
    if (std::holds_alternative<Append>(m)) ++t.view;
    return {};
  };
  app.view = [counts](Touched& t, WindowId) -> Element<Msg> {
    return lazy(t.view, [&t, counts] {
             using Model = std::pair<int, float>;
             auto list = virtual_list<Msg>(100, [](std::size_t i) { return ElementKey(int(i)); }, {});
             list.models<Model>(
                 [&t, counts](std::size_t i) {
                   ++counts->asked;
                   auto it = t.heights.find(int(i));
                   return Model{int(i), it == t.heights.end() ? 30.f : it->second};
                 },
                 [counts](const Model& m) -> Element<Msg> {
                   ++counts->made;
                   return container<Msg>(text("row " + std::to_string(m.first))).height(m.second).width(Length::fill());
                 });
             list.touched_rows([&t] {
               std::vector<ElementKey> keys;
               for (int id : t.named) keys.push_back(ElementKey(id));
               return keys;
             });
             return Element<Msg>(list.id("feed").margin(60).anchor_bottom());
           })
        .touch(t.touch)
        .width(Length::fill())
        .height(Length::fill());
  };
  tk::testing::Harness h(app);
  h.check_memoised(false);  // the memo check makes every row again
  ASSERT_TRUE(built(h, 99));
  struct Step {
    const char* what;
    Msg change;
    int asked, made;
  };
  const Step steps[] = {
      {"one row grown", Resize{95, 70}, 1, 1},
      {"another: the one before asked again", Resize{97, 50}, 2, 1},
      {"a row named at its own height: the one before asked, not the one before it", Resize{93, 30}, 2, 0},
  };
  for (const Step& step : steps) {
    *counts = {};
    h.deliver(step.change);
    EXPECT_EQ(counts->asked, step.asked) << step.what;
    EXPECT_EQ(counts->made, step.made) << step.what;
  }
  // The rows above the grown ones moved up, the newest still at the bottom.
  EXPECT_FLOAT_EQ(row_y(h, 99), 270);
  EXPECT_FLOAT_EQ(row_y(h, 97), 190);
  EXPECT_FLOAT_EQ(row_y(h, 95), 90);
  // Touched over and over across the rows in view and above it, as a
  // pointer moving over a feed, a touch still asks only the row it names
  // and the one named at the touch before.
  int most = 0;
  for (int n = 0; n < 70; ++n) {
    *counts = {};
    h.deliver(Msg{Resize{88 + n % 7, 30}});
    most = std::max(most, counts->asked);
  }
  EXPECT_LE(most, 2);
  *counts = {};
  h.deliver(Msg{Resize{98, 40}});
  EXPECT_EQ(counts->asked, 2) << "row 98 and row 94, named at the touch before";
  EXPECT_EQ(counts->made, 1);
  EXPECT_FLOAT_EQ(row_y(h, 98), 230);
  EXPECT_FLOAT_EQ(row_y(h, 97), 180);
  // A row named at one touch and not at the next is asked again, and made
  // again as its model went back.
  h.deliver(Msg{Entered{96}});
  *counts = {};
  h.deliver(Msg{Entered{98}});
  EXPECT_EQ(counts->made, 2) << "row 98 lit, row 96 back";
  EXPECT_FLOAT_EQ(row_y(h, 98), 225);
  EXPECT_FLOAT_EQ(row_y(h, 96), 145) << "row 96 back at its height";
  *counts = {};
  h.deliver(Msg{Append{0}});
  EXPECT_GE(counts->asked, 10) << "a new view asks every row built, the ten in view and more";
}

// Rows made from models that scrolled far away and back are placed as they
// were, not made and laid out again, unless their model changed meanwhile.
TEST(VirtualList, RowsScrolledAwayAndBackAreNotMadeAgain) {
  auto made = std::make_shared<Probe>();
  tk::testing::Harness h(model_app(made));
  wheel(h, 600);  // twenty rows up: the newest ones are let go
  ASSERT_FALSE(built(h, 9999));
  const int up = made->builds;
  const std::size_t laid_out = work(h).laid_out;
  wheel(h, -600);
  EXPECT_EQ(made->builds, up);
  EXPECT_EQ(work(h).laid_out, laid_out);
  EXPECT_FLOAT_EQ(row_y(h, 9999), 270);
  EXPECT_FLOAT_EQ(row_y(h, 9990), 0);
  // One that grew while it was away is made again, and the others stand
  // where it puts them.
  wheel(h, 600);
  h.deliver(Msg{Resize{9999, 50}});
  const int before = made->builds;
  wheel(h, -600);
  EXPECT_EQ(made->builds, before + 1);
  EXPECT_FLOAT_EQ(row_y(h, 9999), 250);
  EXPECT_FLOAT_EQ(row_y(h, 9998), 220);
}

// Rows let go of are kept, the oldest going first once the list keeps as
// many as it may: a row let go of or taken back moves a few times, whatever
// is kept or built beside it.
TEST(VirtualList, RowsLetGoOfAreKeptWithoutMovingTheOthers) {
  // A model small enough to lie inside what holds it, so that every move of
  // a kept row moves the model too.
  static int moves = 0;
  struct Small {
    int id = 0;
    explicit Small(int i) : id(i) {}
    Small(const Small& o) : id(o.id) { ++moves; }
    Small(Small&& o) noexcept : id(o.id) { ++moves; }
    Small& operator=(const Small& o) {
      id = o.id, ++moves;
      return *this;
    }
    Small& operator=(Small&& o) noexcept {
      id = o.id, ++moves;
      return *this;
    }
    bool operator==(const Small& o) const { return id == o.id; }
  };
  auto made = std::make_shared<int>(0);
  Application<Feed, Msg> app = list_app(std::make_shared<Probe>());
  app.view = [made](Feed& f, WindowId) -> Element<Msg> {
    const int first = f.first;
    auto list = virtual_list<Msg>(
        std::size_t(f.last - f.first), [first](std::size_t i) { return ElementKey(first + int(i)); }, {});
    list.models<Small>([first](std::size_t i) { return Small(first + int(i)); },
                       [made](const Small& m) -> Element<Msg> {
                         ++*made;
                         return container<Msg>(text("row " + std::to_string(m.id))).height(30).width(Length::fill());
                       });
    return list.id("feed").margin(60).anchor_bottom();
  };
  tk::testing::Harness h(std::move(app), {.check_memoised = false});  // counts what is made
  // Sixty rows let go of, the newest first, then the view back at the
  // newest end: the rows let go of first come back as they were.
  for (int turn = 0; turn < 3; ++turn) wheel(h, 600);
  ASSERT_FALSE(built(h, 9999));
  int before = *made;
  moves = 0;
  h.deliver(Msg{Snap{0}});
  ASSERT_FLOAT_EQ(row_y(h, 9999), 270);
  EXPECT_EQ(*made, before);
  EXPECT_LE(moves, 20 * 8) << "rows kept were moved as others were taken back";
  // Far more rows let go of than are kept, twenty a turn.
  for (int turn = 0; turn < 12; ++turn) wheel(h, 600);
  moves = 0;
  wheel(h, 600);
  EXPECT_LE(moves, 20 * 8) << "rows kept were moved as others were let go";
  // The rows let go of last come back as they were.
  before = *made;
  wheel(h, -600);
  EXPECT_EQ(*made, before);
  // The rows let go of first are no longer kept: they are made again.
  for (int turn = 0; turn < 12; ++turn) wheel(h, -600);
  ASSERT_TRUE(built(h, 9999));
  EXPECT_FLOAT_EQ(row_y(h, 9999), 270);
  EXPECT_GT(*made, before);
  // Those kept since are taken back as they were.
  wheel(h, 600);
  before = *made;
  wheel(h, -600);
  EXPECT_EQ(*made, before);
}

// A list shown for the first time has nothing to match its rows against:
// it asks the keys of the rows it builds alone, and still finds a far row
// by its key, and rows coming and going keep the view where it is.
TEST(VirtualList, AListFirstShownAsksOnlyTheKeysOfTheRowsItBuilds) {
  auto probe = std::make_shared<Probe>();
  tk::testing::Harness h(list_app(probe, true, 10000, true), {.check_memoised = false});  // counts builds
  EXPECT_LE(work(h).keys, std::size_t(probe->builds)) << "of 10,000 rows";
  EXPECT_FLOAT_EQ(row_y(h, 9999), 270);
  h.deliver(Msg{ToRow{2000, Alignment::Start}});
  EXPECT_NEAR(row_y(h, 2000), 0, 0.5f);
  EXPECT_FLOAT_EQ(row_y(h, 2001), row_y(h, 2000) + 30);
  h.deliver(Msg{Append{2}});
  h.deliver(Msg{Prepend{-3}});
  EXPECT_NEAR(row_y(h, 2000), 0, 0.5f);
}

TEST(VirtualList, AStartAnchoredListKeepsItsTopRow) {
  auto probe = std::make_shared<Probe>();
  tk::testing::Harness h(list_app(probe, false));
  EXPECT_FLOAT_EQ(row_y(h, 0), 0);
  wheel(h, -45);  // 45 px down: row 1 at -15
  EXPECT_FLOAT_EQ(row_y(h, 1), -15);
  h.deliver(Msg{Prepend{3}});
  EXPECT_FLOAT_EQ(row_y(h, 1), -15);
  h.deliver(Msg{Resize{3, 60}});  // below the top row: it stays, those below move
  EXPECT_FLOAT_EQ(row_y(h, 1), -15);
  EXPECT_FLOAT_EQ(row_y(h, 4), 105);
}

TEST(VirtualList, OperationsGoToEitherEndOrBringARowByItsKey) {
  auto probe = std::make_shared<Probe>();
  tk::testing::Harness h(list_app(probe), {.check_memoised = false});  // counts builds
  // Rows of other heights far from the view: the estimate is wrong, the
  // row still lands exactly where it was asked to.
  for (int id = 5000; id < 5010; ++id) h.deliver(Msg{Resize{id, 45}});
  struct Case {
    Alignment align;
    float top;  // where row 5005 lands
  };
  for (Case c : {Case{Alignment::Start, 0}, Case{Alignment::Center, 150 - 22.5f}, Case{Alignment::End, 300 - 45}}) {
    // Lists scroll by whole pixels.
    h.deliver(Msg{ToRow{5005, c.align}});
    EXPECT_NEAR(row_y(h, 5005), c.top, 0.5f);
    EXPECT_FLOAT_EQ(row_y(h, 5006), row_y(h, 5005) + 45);
  }
  // The place holds through a new view with rows appended below.
  h.deliver(Msg{Append{3}});
  EXPECT_FLOAT_EQ(row_y(h, 5005), 255);
  // Snapping: 1 is the oldest end, 0 the newest, which new rows then follow.
  // A jump builds the rows where it lands, not those on the way.
  const int before = probe->builds;
  h.deliver(Msg{Snap{1}});
  EXPECT_FLOAT_EQ(row_y(h, 0), 0);
  EXPECT_LE(probe->builds - before, 20);
  h.deliver(Msg{Snap{0}});
  EXPECT_FLOAT_EQ(row_y(h, 10002), 270);
  h.deliver(Msg{Append{1}});
  EXPECT_FLOAT_EQ(row_y(h, 10003), 270);
  // An unknown key leaves the view be.
  h.deliver(Msg{ToRow{-7, Alignment::Start}});
  EXPECT_FLOAT_EQ(row_y(h, 10003), 270);
}

TEST(VirtualList, AHoveredRowLetGoOfSeesTheCursorLeave) {
  auto probe = std::make_shared<Probe>();
  tk::testing::Harness h(list_app(probe));
  h.move_to({200, 280});
  std::vector<Msg> others;
  last_report(h, &others);
  ASSERT_EQ(others.size(), 1u);
  EXPECT_EQ(std::get<Entered>(others[0]).id, 9999);
  // Far away at once: the hovered row is no longer built, and it said so.
  h.deliver(Msg{ToRow{10, Alignment::Start}});
  h.frame();
  others.clear();
  last_report(h, &others);
  std::vector<int> left;
  for (auto& m : others)
    if (auto* l = std::get_if<Left>(&m)) left.push_back(l->id);
  EXPECT_EQ(left, std::vector<int>{9999});
  EXPECT_FALSE(built(h, 9999));
}

TEST(VirtualList, EventsLookOnlyAtTheRowsAtTheEndsOfThoseNearTheView) {
  auto probe = std::make_shared<Probe>();
  tk::testing::Harness h(list_app(probe, true, 10000, true));
  h.move_to({200, 20});
  h.frame();
  const std::size_t before = work(h).looked_at;
  // The pointer going down the rows in view and each frame: events that reach
  // the list with all of its built rows near the view.
  constexpr int moves = 20;
  for (int i = 0; i < moves; ++i) {
    h.move_to({200, 20 + float(i) * 13});
    h.frame();
  }
  const std::size_t looked = work(h).looked_at - before;
  EXPECT_GT(looked, 0u);
  // Two rows an event (the ends of the run near the view), not each of the dozen or more built.
  EXPECT_LE(looked, std::size_t(moves) * 2 * 4);
  // The far rows still go, at either end of those near the view: a wheel
  // turn towards older rows leaves the newest behind, one back leaves the
  // older ones it had come to.
  for (int turn = 0; turn < 2; ++turn) {
    wheel(h, 120);
    h.frame();
  }
  h.move_to({200, 150});
  EXPECT_FALSE(built(h, 9999));
  EXPECT_FLOAT_EQ(row_y(h, 9990), 240);
  for (int turn = 0; turn < 2; ++turn) {
    wheel(h, -120);
    h.frame();
  }
  h.move_to({200, 160});
  EXPECT_TRUE(built(h, 9999));
  EXPECT_FALSE(built(h, 9980));
  EXPECT_FLOAT_EQ(row_y(h, 9999), 270);
}

// Wrapping text that counts how often it is laid out.
class CountedText final : public SingleChild {
 public:
  CountedText(Element<int> text, std::shared_ptr<int> layouts) : layouts_(std::move(layouts)) {
    content_ = std::move(text);
  }
  Size layout(Tree& tree, const Limits& limits, const LayoutContext& ctx) const override {
    ++*layouts_;
    return layout_content(tree, limits, ctx);
  }
  void draw(const Tree& tree, Painter& p, const Theme& theme, const InheritedStyle& style, Layout layout, Cursor c,
            const Rect& viewport) const override {
    draw_content(tree, p, theme, style, layout, c, viewport);
  }

 private:
  std::shared_ptr<int> layouts_;
};

TEST(VirtualList, AResizeLaysOutTheRowsInViewAndTheOthersWhenTheyComeIntoView) {
  auto layouts = std::make_shared<int>(0);
  Application<int, int> app;
  app.boot = [] {
    window::Settings s;
    s.size = {400, 300};
    return std::pair{0, window::open(s).discard<int>()};
  };
  app.update = [](int&, int) { return Task<int>(); };
  app.view = [layouts](int&, WindowId) -> Element<int> {
    return virtual_list<int>(100000, [](std::size_t i) { return ElementKey(i); },
                             [layouts](std::size_t i) -> Element<int> {
                               // Wrapping text: taller as the list narrows.
                               auto t = text("row " + std::to_string(i) + " with words that wrap when narrow").size(14);
                               return Element<int>(std::make_shared<CountedText>(t, layouts));
                             })
        .margin(300)
        .anchor_bottom();
  };
  tk::testing::Harness h(app);
  auto before = h.find_text("row 99999 with words that wrap when narrow");
  ASSERT_TRUE(before);
  *layouts = 0;
  h.resize(h.main(), {120, 300});
  auto after = h.find_text("row 99999 with words that wrap when narrow");
  ASSERT_TRUE(after);
  EXPECT_GT(after->height, before->height);
  EXPECT_NEAR(after->bottom(), 300, 0.5f);
  // Only the rows in view (narrow: a few tall ones) were laid out again, not
  // those built in the 300 px beyond the view.
  const int in_view = *layouts;
  EXPECT_GT(in_view, 0);
  EXPECT_LE(in_view, 8);
  // Those come in laid out at the new width as the list scrolls.
  h.scroll({60, 150}, {ScrollDelta::Unit::Pixels, 0, 250});
  auto scrolled = h.find_text("row 99990 with words that wrap when narrow");
  ASSERT_TRUE(scrolled);
  EXPECT_FLOAT_EQ(scrolled->height, after->height);
}

// Rows of kinds, each kind of one height: a header of 100 px, every tenth
// row a title of 24 px, the others 40 px and the last 60 px, in a list that
// starts at its top. With the kinds told, the list knows where every row
// starts before most are built.
Application<Feed, Msg> kinds_app(std::shared_ptr<Probe> probe, bool kinds) {
  Application<Feed, Msg> app = list_app(probe, false, 1000);
  app.view = [probe, kinds](Feed& f, WindowId) -> Element<Msg> {
    const std::size_t count = std::size_t(f.last - f.first);
    auto kind = [count](std::size_t i) -> std::uint8_t { return i == 0 ? 0 : i + 1 == count ? 3 : i % 10 == 0 ? 1 : 2; };
    auto list = virtual_list<Msg>(count, [](std::size_t i) { return ElementKey(int(i)); },
                                  [probe, kind](std::size_t i) -> Element<Msg> {
                                    static constexpr std::array<float, 4> heights{100, 24, 40, 60};
                                    const float h = heights[kind(i)];
                                    return lazy(std::pair{int(i), h}, [probe, i, h] {
                                      ++probe->builds;
                                      return container<Msg>(text("row " + std::to_string(i))).height(h).width(Length::fill());
                                    });
                                  })
                    .id("feed")
                    .margin(60)
                    .on_scroll([](const Viewport& v) { return Msg{Scrolled{v}}; });
    if (kinds) list.kinds(kind);
    return list;
  };
  return app;
}

float kinds_total(std::size_t count) {
  float total = 100 + 60;
  for (std::size_t i = 1; i + 1 < count; ++i) total += i % 10 == 0 ? 24 : 40;
  return total;
}

TEST(VirtualList, RowsOfKindsStandWhereTheyLieBeforeTheyAreBuilt) {
  auto probe = std::make_shared<Probe>();
  tk::testing::Harness h(kinds_app(probe, true), {.check_memoised = false});  // counts builds
  // The rows in view and one of each kind not shown, of 1,000.
  EXPECT_LE(probe->builds, 16);
  EXPECT_LE(work(h).made, 16u);
  h.frame();
  auto v = last_report(h);
  ASSERT_TRUE(v);
  EXPECT_FLOAT_EQ(v->content_bounds.height, kinds_total(1000));
  // At the end, every row lies where the whole list puts it.
  h.deliver(Msg{Snap{1}});
  EXPECT_FLOAT_EQ(row_y(h, 999), 300 - 60);
  EXPECT_FLOAT_EQ(row_y(h, 998), 300 - 60 - 40);
  EXPECT_FLOAT_EQ(row_y(h, 991), 300 - 60 - 8 * 40);
  // Back at the top by the wheel.
  wheel(h, kinds_total(1000));
  EXPECT_FLOAT_EQ(row_y(h, 0), 0);
  EXPECT_FLOAT_EQ(row_y(h, 1), 100);
  // A row that changes kind (the new last one, measured at the end) counts
  // at its new kind's height until it is laid out again.
  h.deliver(Msg{Append{-1}});
  h.frame();
  v = last_report(h);
  ASSERT_TRUE(v);
  EXPECT_FLOAT_EQ(v->content_bounds.height, kinds_total(999));

  // Without the kinds, the rows not built count at the mean of those built.
  auto other = std::make_shared<Probe>();
  tk::testing::Harness plain(kinds_app(other, false), {.check_memoised = false});
  plain.frame();
  v = last_report(plain);
  ASSERT_TRUE(v);
  EXPECT_GT(std::abs(v->content_bounds.height - kinds_total(1000)), 1000);
}

TEST(VirtualList, AnEmptyOrEmptiedListTakesRowsAgainAtItsNewestEnd) {
  auto probe = std::make_shared<Probe>();
  tk::testing::Harness h(list_app(probe, true, 0));
  // Nothing to scroll, snap to or bring into view.
  wheel(h, 100);
  h.deliver(Msg{Snap{1}});
  h.deliver(Msg{ToRow{3, Alignment::Start}});
  h.deliver(Msg{Append{5}});
  EXPECT_FLOAT_EQ(row_y(h, 4), 270);
  // Every row let go under a hovered cursor, then new ones.
  h.move_to({200, 280});
  h.deliver(Msg{Prepend{-5}});
  EXPECT_FALSE(built(h, 4));
  h.deliver(Msg{Append{2}});
  EXPECT_FLOAT_EQ(row_y(h, 6), 270);
  // A window without height, and a snap to no number, lose nothing.
  h.resize(h.main(), {400, 0});
  h.resize(h.main(), {400, 300});
  h.deliver(Msg{Snap{std::nanf("")}});
  EXPECT_FLOAT_EQ(row_y(h, 6), 270);
  EXPECT_FLOAT_EQ(row_y(h, 5), 240);
}

}  // namespace
