// Event routing: keys go down the path to the focused widget only (a
// focused row of a virtual list stays built far out of view), the pointer
// reaches hovered widgets out of view, and hover follows a scroll.

#include <gtest/gtest.h>

#include "tk/testing.hpp"
#include "tk/widgets.hpp"

namespace {

using namespace tk;
using Msg = std::string;

// A row that counts the keyboard and pointer events it is handed.
struct Seen {
  int keys = 0, pointer = 0;
};
class Watcher final : public Widget {
 public:
  explicit Watcher(std::shared_ptr<Seen> seen) : seen_(std::move(seen)) {}
  Size layout(Tree&, const Limits& l, const LayoutContext&) const override { return l.resolve(Length::fill(), 30, {}); }
  void draw(const Tree&, Painter&, const Theme&, const InheritedStyle&, Layout, Cursor, const Rect&) const override {}
  bool takes_redraws() const override { return false; }
  Status update(Tree&, const Event& e, Layout, Cursor, Shell&, const Rect&) const override {
    if (std::holds_alternative<KeyboardEvent>(e) || std::holds_alternative<InputMethodEvent>(e)) ++seen_->keys;
    if (std::holds_alternative<MouseEvent>(e)) ++seen_->pointer;
    return Status::Ignored;
  }

 private:
  std::shared_ptr<Seen> seen_;
};

struct Typed {
  std::string value;
};

Application<Typed, Msg> typing_app(std::shared_ptr<Seen> seen) {
  Application<Typed, Msg> app;
  app.boot = [] {
    window::Settings s;
    s.size = {400, 300};
    return std::pair{Typed{}, window::open(s).discard<Msg>()};
  };
  app.update = [](Typed& t, Msg m) -> Task<Msg> {
    if (m == "focus") return widget::focus("input");
    if (m.starts_with("typed ")) t.value = m.substr(6);
    return {};
  };
  app.view = [seen](Typed& t, WindowId) -> Element<Msg> {
    Column<Msg> rows;
    for (int i = 0; i < 1000; ++i) rows.push(i, Element<Msg>(std::make_shared<Watcher>(seen)));
    auto input = text_input<Msg>("", t.value).id("input").on_input([](std::string v) { return "typed " + v; });
    return column<Msg>({input.into(), scrollable<Msg>(rows.width(Length::fill())).height(Length::fill()).into()});
  };
  return app;
}

TEST(Routing, KeysGoOnlyDownThePathToTheFocusedWidget) {
  auto seen = std::make_shared<Seen>();
  tk::testing::Harness h(typing_app(seen));
  // Nothing has the focus: a key reaches no widget at all.
  EXPECT_EQ(h.press_key(Key::character("a"), {}, "a"), Status::Ignored);
  EXPECT_EQ(seen->keys, 0);

  h.deliver(Msg("focus"));
  h.type_text("hi");
  h.commit("!");
  EXPECT_EQ(h.take<Msg>().back(), "typed hi!");
  EXPECT_EQ(seen->keys, 0);

  // A press elsewhere takes the focus away, even from a field out of the
  // pointer's way; the next key is nobody's.
  h.click({200, 200});
  EXPECT_EQ(h.focused(), std::nullopt);
  EXPECT_EQ(h.press_key(Key::character("b"), {}, "b"), Status::Ignored);
  EXPECT_EQ(seen->keys, 0);
  // Pointer events went to the rows in view only: 9 of the 1,000 (30 px
  // each in the 270 px below the field) for the move, press and release.
  EXPECT_LE(seen->pointer, 3 * 10);
}

// Rows each kept by a lazy element, a watcher under a row that reports the
// cursor entering and leaving it.
struct Still {};
Application<Still, Msg> kept_rows_app(std::shared_ptr<std::vector<Seen>> seen) {
  Application<Still, Msg> app;
  app.boot = [] {
    window::Settings s;
    s.size = {400, 600};
    return std::pair{Still{}, window::open(s).discard<Msg>()};
  };
  app.update = [](Still&, Msg) { return Task<Msg>(); };
  app.view = [seen](Still&, WindowId) -> Element<Msg> {
    Column<Msg> rows;
    for (int i = 0; i < int(seen->size()); ++i) {
      rows.push(i, lazy(i, [seen, i] {
                     const std::string n = std::to_string(i);
                     return column<Msg>({mouse_area<Msg>(container<Msg>(text("row " + n)).height(30).width(Length::fill()))
                                             .on_enter("enter " + n)
                                             .on_exit("exit " + n)
                                             .into(),
                                         Element<Msg>(std::make_shared<Watcher>(
                                             std::shared_ptr<Seen>(seen, &(*seen)[std::size_t(i)])))});
                   }).width(Length::fill()));
    }
    return rows.width(Length::fill()).into();
  };
  return app;
}

// Once a kept row is recorded, the pointer moving clear of it (nothing in
// it hovered) goes no further into it; the rows it leaves and enters see it.
TEST(Routing, APointerMoveClearOfAKeptRowGoesNoFurtherIntoIt) {
  auto seen = std::make_shared<std::vector<Seen>>(20);
  tk::testing::Harness h(kept_rows_app(seen));
  h.check_memoised(false);
  h.move_to({100, 15});
  EXPECT_EQ(h.take<Msg>(), (std::vector<Msg>{"enter 0"}));
  h.frame();
  h.frame();  // the rows unchanged since the frame before are recorded
  const auto moves = [&] {
    int n = 0;
    for (const Seen& s : *seen) n += s.pointer;
    return n;
  };
  const int before = moves();
  h.move_to({100, 20});
  EXPECT_EQ(moves() - before, 1) << "the hovered row alone, not the nine others in view";
  EXPECT_EQ((*seen)[0].pointer, 2);
  h.move_to({100, 75});
  EXPECT_EQ(h.take<Msg>(), (std::vector<Msg>{"exit 0", "enter 1"}));
  EXPECT_EQ((*seen)[1].pointer, 2) << "the row entered";
}

// Rows of 50 px that report the cursor entering and leaving them.
struct Hovered {
  int row = -1;
};

Application<Hovered, Msg> hover_app() {
  Application<Hovered, Msg> app;
  app.boot = [] {
    window::Settings s;
    s.size = {300, 200};
    return std::pair{Hovered{}, window::open(s).discard<Msg>()};
  };
  app.update = [](Hovered&, Msg) { return Task<Msg>(); };
  app.view = [](Hovered&, WindowId) -> Element<Msg> {
    Column<Msg> rows;
    for (int i = 0; i < 40; ++i) {
      auto n = std::to_string(i);
      rows.push(i, mouse_area<Msg>(container<Msg>(text("row " + n)).height(50).width(Length::fill()))
                       .on_enter("enter " + n)
                       .on_exit("exit " + n));
    }
    return scrollable<Msg>(rows.width(Length::fill())).width(Length::fill()).height(Length::fill());
  };
  return app;
}

TEST(Routing, AHoveredRowScrolledOutOfViewSeesTheCursorLeave) {
  tk::testing::Harness h(hover_app());
  h.move_to({100, 60});
  h.move_to({100, 10});
  // Leaving one row is reported before entering the next, so a program
  // that keeps one hovered row ends with the right one.
  EXPECT_EQ(h.take<Msg>(), (std::vector<Msg>{"enter 1", "exit 1", "enter 0"}));
  // The wheel moves the rows under a cursor that stays put: row 0 leaves
  // the view and row 6 comes under the cursor.
  h.send(h.main(), MouseEvent{WheelScrolled{{ScrollDelta::Unit::Pixels, 0, -300}}});
  EXPECT_EQ(h.take<Msg>(), (std::vector<Msg>{"exit 0", "enter 6"}));
  // Out of view, a row still sees the cursor leave the window.
  h.send(h.main(), MouseEvent{CursorLeft{}});
  EXPECT_EQ(h.take<Msg>(), std::vector<Msg>{"exit 6"});
}

// The rows under the window's layers: a panel over the right half that
// takes the pointer, or a dialog over everything that leaves the rows deaf.
struct Layered {
  std::string layer;  // "", "panel" or "dialog"
};

Application<Layered, Msg> layered_app(bool follows) {
  Application<Layered, Msg> app;
  app.boot = [] {
    window::Settings s;
    s.size = {300, 200};
    return std::pair{Layered{}, window::open(s).discard<Msg>()};
  };
  app.update = [](Layered& l, Msg m) -> Task<Msg> {
    if (m.starts_with("open ")) l.layer = m.substr(5);
    if (m == "close") l.layer.clear();
    return {};
  };
  app.view = [follows](Layered& l, WindowId) -> Element<Msg> {
    Column<Msg> rows;
    for (int i = 0; i < 4; ++i) {
      auto n = std::to_string(i);
      rows.push(i, mouse_area<Msg>(container<Msg>(text("row " + n)).height(50).width(Length::fill()))
                       .on_enter("enter " + n)
                       .on_exit("exit " + n));
    }
    Stack<Msg> layers;
    layers.width(Length::fill()).height(Length::fill()).hover_follows_layers(follows);
    layers.push(inert<Msg>(l.layer == "dialog", rows.width(Length::fill()).into()).into());
    if (l.layer == "panel")
      layers.push(container<Msg>(mouse_area<Msg>(container<Msg>(text("panel")).width(150).height(Length::fill()))
                                     .on_press("pressed"))
                      .width(Length::fill())
                      .align_x(Alignment::End)
                      .into());
    if (l.layer == "dialog")
      layers.push(mouse_area<Msg>(container<Msg>(text("dialog")).width(Length::fill()).height(Length::fill()))
                      .on_press("close")
                      .into());
    return layers;
  };
  return app;
}

// A layer that goes while the pointer stays put leaves what now lies under
// the pointer hovered and the row it was over before the layer came left;
// a layer that comes under a still pointer takes the hover from the rows.
TEST(Routing, HoverFollowsTheLayersThatComeAndGoUnderAStillPointer) {
  struct Case {
    std::string layer;
    std::vector<Msg> on_close;
  };
  // Row 1 sees the pointer go onto the panel, but is deaf under the dialog.
  for (const Case& c : {Case{"panel", {"close", "enter 3"}}, Case{"dialog", {"close", "exit 1", "enter 3"}}}) {
    SCOPED_TRACE(c.layer);
    tk::testing::Harness h(layered_app(true));
    h.move_to({50, 60});
    EXPECT_EQ(h.take<Msg>(), std::vector<Msg>{"enter 1"});
    h.deliver(Msg("open " + c.layer));
    h.move_to({250, 160});  // over the layer, above row 3
    h.take<Msg>();
    h.deliver(Msg("close"));
    EXPECT_EQ(h.take<Msg>(), c.on_close);
    // The panel comes under the still pointer: row 3 is left.
    h.deliver(Msg("open panel"));
    EXPECT_EQ(h.take<Msg>(), (std::vector<Msg>{"open panel", "exit 3"}));
  }
  // A stack that does not ask for it: what a layer uncovered, or an area
  // on a layer that came, is found under the pointer all the same.
  tk::testing::Harness h(layered_app(false));
  h.move_to({50, 60});
  h.deliver(Msg("open panel"));
  h.move_to({250, 160});
  h.deliver(Msg("close"));
  EXPECT_EQ(h.take<Msg>(), (std::vector<Msg>{"enter 1", "open panel", "exit 1", "close", "enter 3"}));
  h.deliver(Msg("open panel"));
  EXPECT_EQ(h.take<Msg>(), (std::vector<Msg>{"open panel", "exit 3"}));
}

// Rows under a bar that comes and goes above them, pushing them down, with a
// tip on the last row and a label beside the rows that only changes its text.
struct Shifted {
  bool bar = false;
  int label = 0;
};

Application<Shifted, Msg> shifting_app() {
  Application<Shifted, Msg> app;
  app.boot = [] {
    window::Settings s;
    s.size = {300, 300};
    return std::pair{Shifted{}, window::open(s).discard<Msg>()};
  };
  app.update = [](Shifted& s, Msg m) -> Task<Msg> {
    if (m == "bar") s.bar = !s.bar;
    if (m == "label") ++s.label;
    return {};
  };
  app.view = [](Shifted& s, WindowId) -> Element<Msg> {
    Column<Msg> rows;
    rows.width(200);
    if (s.bar) rows.push(-1, container<Msg>(text("bar")).height(30).width(Length::fill()));
    for (int i = 0; i < 4; ++i) {
      auto n = std::to_string(i);
      Element<Msg> row = container<Msg>(text("row " + n)).height(50).width(Length::fill());
      if (i == 3) row = tooltip<Msg>(std::move(row), text("tip"));
      rows.push(i, mouse_area<Msg>(std::move(row)).on_enter("enter " + n).on_exit("exit " + n));
    }
    return row<Msg>({rows.into(), text("label " + std::to_string(s.label))});
  };
  return app;
}

// A layout that moves the rows under a pointer that stays put hovers what
// now lies there and leaves what moved away, as if the pointer had moved;
// one that moves nothing under it hands the rows no move at all.
TEST(Routing, HoverFollowsALayoutThatMovesTheRowsUnderAStillPointer) {
  tk::testing::Harness h(shifting_app());
  h.move_to({50, 70});
  EXPECT_EQ(h.take<Msg>(), std::vector<Msg>{"enter 1"});
  h.deliver(Msg("bar"));  // row 1 now spans 80 to 130: row 0 lies under the pointer
  EXPECT_EQ(h.take<Msg>(), (std::vector<Msg>{"bar", "exit 1", "enter 0"}));
  h.deliver(Msg("bar"));
  EXPECT_EQ(h.take<Msg>(), (std::vector<Msg>{"bar", "exit 0", "enter 1"}));
  h.deliver(Msg("label"));
  EXPECT_EQ(h.take<Msg>(), std::vector<Msg>{"label"});

  // The tip of the last row follows it too: shown where the row lay, gone
  // once the bar pushed the row from under the pointer.
  h.move_to({50, 160});
  h.take<Msg>();
  EXPECT_TRUE(h.find_text("tip"));
  h.deliver(Msg("bar"));
  EXPECT_EQ(h.take<Msg>(), (std::vector<Msg>{"bar", "exit 3", "enter 2"}));
  EXPECT_FALSE(h.find_text("tip"));

  // A row pushed from under the pointer onto what follows no pointer (the
  // bar) is left all the same.
  h.deliver(Msg("bar"));
  h.move_to({50, 10});
  h.take<Msg>();
  h.deliver(Msg("bar"));
  EXPECT_EQ(h.take<Msg>(), (std::vector<Msg>{"bar", "exit 0"}));
}

// A drop-down above the rows whose options, once open, lie over them.
Application<int, Msg> drop_down_app() {
  Application<int, Msg> app;
  app.boot = [] {
    window::Settings s;
    s.size = {300, 400};
    return std::pair{0, window::open(s).discard<Msg>()};
  };
  app.update = [](int&, Msg) -> Task<Msg> { return {}; };
  app.view = [](int&, WindowId) -> Element<Msg> {
    Column<Msg> rows;
    rows.width(Length::fill());
    rows.push(0, pick_list<Msg>({"um", "dois", "três", "quatro"}, std::nullopt,
                                [](std::string o) { return "chose " + o; })
                     .width(Length::fill()));
    for (int i = 0; i < 6; ++i) {
      auto n = std::to_string(i);
      rows.push(i + 1, mouse_area<Msg>(container<Msg>(text("row " + n)).height(50).width(Length::fill()))
                           .on_enter("enter " + n)
                           .on_exit("exit " + n));
    }
    return rows;
  };
  return app;
}

// The options close under a pointer that stayed over them, by Escape or by
// a choice: the row they covered there hears the pointer.
TEST(Routing, HoverComesBackUnderADropDownsOptionsWhenTheyClose) {
  for (const std::string way : {"escape", "choice"}) {
    SCOPED_TRACE(way);
    tk::testing::Harness h(drop_down_app());
    h.click({150, 10});
    h.take<Msg>();
    const std::optional<Rect> option = h.find_text("dois");
    ASSERT_TRUE(option) << "the options are open";
    h.move_to(option->center());
    const std::vector<Msg> over = h.take<Msg>();
    EXPECT_TRUE(std::none_of(over.begin(), over.end(), [](const Msg& m) { return m.starts_with("enter"); }))
        << "the rows under the options do not see the pointer";
    if (way == "escape") h.press_key(Key::named(Named::Escape));
    else h.click(option->center());
    std::vector<Msg> after = h.take<Msg>();
    std::erase_if(after, [](const Msg& m) { return m.starts_with("chose"); });
    ASSERT_FALSE(h.find_text("dois")) << "closed";
    ASSERT_EQ(after.size(), 1u);
    EXPECT_TRUE(after[0].starts_with("enter ")) << after[0];
  }
}

// A feed of 5,000 rows in a virtual list, one of them a field being edited.
struct Editing {
  std::string value = "draft";
};

Application<Editing, Msg> editing_app() {
  Application<Editing, Msg> app;
  app.boot = [] {
    window::Settings s;
    s.size = {300, 200};
    return std::pair{Editing{}, window::open(s).discard<Msg>()};
  };
  app.update = [](Editing& e, Msg m) -> Task<Msg> {
    if (m == "focus") return widget::focus("edit");
    if (m == "far") return widget::scroll_to_row("feed", 10, Alignment::Start);
    if (m == "back") return widget::snap_to("feed", 0, 0);
    if (m.starts_with("typed ")) e.value = m.substr(6);
    return {};
  };
  app.view = [](Editing& e, WindowId) -> Element<Msg> {
    return virtual_list<Msg>(
               5000, [](std::size_t i) { return ElementKey(i); },
               [&e](std::size_t i) -> Element<Msg> {
                 if (i == 4998)
                   return text_input<Msg>("", e.value).id("edit").on_input([](std::string v) { return "typed " + v; });
                 return container<Msg>(text("row " + std::to_string(i))).height(30);
               })
        .id("feed")
        .anchor_bottom();
  };
  return app;
}

TEST(Routing, AFocusedRowScrolledFarAwayKeepsTheKeysAndItsPlace) {
  tk::testing::Harness h(editing_app());
  h.deliver(Msg("focus"));
  h.deliver(Msg("far"));
  ASSERT_TRUE(h.find_text("row 10"));
  h.type_text("!");
  EXPECT_EQ(h.take<Msg>().back(), "typed draft!");
  h.deliver(Msg("back"));
  EXPECT_EQ(h.focused(), std::optional<std::string>("edit"));
  h.type_text("?");
  EXPECT_EQ(h.take<Msg>().back(), "typed draft!?");
}

}  // namespace
