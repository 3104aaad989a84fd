// Drawing what changed: the damage of a hover, a scroll, a new row and an
// animated row in a feed, and pictures drawn frame by frame from the damage
// that match pictures drawn whole.

#include <QBuffer>
#include <QImage>
#include <gtest/gtest.h>

#include <mutex>

#include "feed_scene.hpp"
#include "render.hpp"
#include "underlay.hpp"

namespace {

using namespace tk;
using namespace feed_scene;

Rect bounds_of(const Damage& d) {
  Rect all;
  for (auto& r : d.rects) all = all.unite(r);
  return all;
}

TEST(Damage, AHoverDrawsAgainOnlyTheRowsItLeftAndEntered) {
  tk::testing::Harness h(feed_app());
  h.move_to({150, 380});  // the newest row, 360..400
  h.frame();
  h.move_to({150, 330});  // the row above it, 320..360
  h.frame();
  const Damage& d = h.damage(h.main());
  EXPECT_FALSE(d.full);
  EXPECT_TRUE(d.moves.empty());
  ASSERT_FALSE(d.rects.empty());
  // The two rows, not the rest of the window.
  Rect all = bounds_of(d);
  EXPECT_GE(all.y, 318);
  EXPECT_LE(all.bottom(), 400);
  EXPECT_LE(d.repainted_area(h.size(h.main())), 300 * 84);
  EXPECT_TRUE(d.repaints({150, 340}));
  EXPECT_FALSE(d.repaints({150, 260}));
}

TEST(Damage, AScrollMovesThePixelsAndDrawsWhatCameIntoView) {
  tk::testing::Harness h(feed_app());
  h.frame();
  wheel(h, 90);
  const Damage& d = h.damage(h.main());
  EXPECT_FALSE(d.full);
  ASSERT_EQ(d.moves.size(), 1u);
  EXPECT_EQ(d.moves[0].delta, (Vector{0, 90}));
  EXPECT_EQ(d.moves[0].area, (Rect{0, 0, 300, 400}));
  // The strip uncovered at the top, the scrollbar (drawn over the moved
  // pixels) and the rows the cursor left and entered.
  EXPECT_TRUE(d.repaints({150, 45}));
  EXPECT_TRUE(d.repaints({295, 350}));
  EXPECT_FALSE(d.repaints({150, 120}));
  EXPECT_FALSE(d.repaints({150, 380}));
  EXPECT_LT(d.repainted_area(h.size(h.main())), 300 * 400 / 2);
}

TEST(Damage, ANewRowAtTheNewestEndMovesTheFeedUpAndDrawsTheRow) {
  tk::testing::Harness h(feed_app());
  h.frame();
  h.deliver(Msg{Append{}});
  h.frame();
  const Damage& d = h.damage(h.main());
  ASSERT_EQ(d.moves.size(), 1u);
  EXPECT_EQ(d.moves[0].delta, (Vector{0, -40}));
  EXPECT_TRUE(d.repaints({150, 380}));
  EXPECT_FALSE(d.repaints({150, 160}));
}

TEST(Damage, AnAnimationFrameOfOneRowDrawsOnlyThatRow) {
  tk::testing::Harness h(feed_app());
  h.frame();
  for (int step = 1; step <= 3; ++step) {
    h.deliver(Msg{Pulse{step}});
    h.frame();
    const Damage& d = h.damage(h.main());
    EXPECT_TRUE(d.moves.empty());
    Rect all = bounds_of(d);
    EXPECT_GE(all.y, 358);
    EXPECT_TRUE(d.repaints({150, 380}));
  }
}

int differing(const QImage& a, const QImage& b) {
  int n = 0;
  for (int y = 0; y < a.height(); ++y)
    for (int x = 0; x < a.width(); ++x) n += a.pixel(x, y) != b.pixel(x, y);
  return n;
}

// A 300 x 400 window drawn three ways from each frame: over the previous
// picture from the damage, the same composed over the picture kept under a
// top layer, and whole.
struct ThreeWays {
  render::Renderer renderer{[](std::function<void()> f) { f(); }, [] {}};
  render::ImageFrame frame;
  QImage kept{300, 400, QImage::Format_ARGB32_Premultiplied}, composed{kept}, whole{kept};
  Color background = Theme::dark().palette().background;
  // Draws the harness's last frame the three ways.
  void draw(const tk::testing::Harness& h) {
    const DisplayList& list = h.display_list(h.main());
    renderer.present(kept, list, h.damage(h.main()), background);
    frame.present(renderer, composed, list, h.damage(h.main()), background);
    renderer.present(whole, list, Damage::everything(), background);
  }
};

// A page that hides what lies under it.
ContainerStyle opaque_page(const Theme&, ContainerStatus) {
  ContainerStyle s;
  s.background = Color::rgb8(0x24, 0x26, 0x2a);
  return s;
}

// A feed of short lines of text of their own lengths, a wide code-like box
// every seventh row and a bar behind the hovered row, as a chat feed shows
// them: most of its width is its plain backdrop.
struct Lines {
  int rows = 40;
  int hovered = -1;
  bool page = false;  // an opaque page over the feed, with a strip at its right bare
  float bare = 20;    // the strip's width (none for the page's text 2)
  bool bar = false;   // a bar over the feed that takes its top
  bool side = false;  // a panel beside the feed that narrows it
};
struct Bar {
  bool shown;
};
struct Side {
  bool shown;
};
using LinesMsg = std::variant<Hover, Append, Dialog, Bar, Side>;

Application<Lines, LinesMsg> lines_app() {
  Application<Lines, LinesMsg> app;
  app.boot = [] { return std::pair{Lines{}, window::open({.size = {300, 400}}).discard<LinesMsg>()}; };
  app.update = [](Lines& l, LinesMsg m) -> Task<LinesMsg> {
    if (auto* h = std::get_if<Hover>(&m)) l.hovered = h->row;
    if (std::holds_alternative<Append>(m)) ++l.rows;
    if (auto* d = std::get_if<Dialog>(&m)) {
      l.page = d->kind == Dialog::Kind::page;
      l.bare = d->text == 0 ? 20 : d->text == 1 ? 28 : 0;
    }
    if (auto* b = std::get_if<Bar>(&m)) l.bar = b->shown;
    if (auto* b = std::get_if<Side>(&m)) l.side = b->shown;
    return {};
  };
  app.view = [](Lines& l, WindowId) -> Element<LinesMsg> {
    auto list = virtual_list<LinesMsg>(
                    std::size_t(l.rows), [](std::size_t i) { return ElementKey(i); },
                    [&l](std::size_t n) {
                      const int i = int(n);
                      const bool lit = i == l.hovered;
                      return lazy(std::pair{i, lit}, [i, lit] {
                        const bool wide = i % 7 == 3;
                        Element<LinesMsg> words =
                            text((wide ? "box " : "line ") + std::to_string(i) + std::string(std::size_t(i * 5 % 11), '.')).size(13);
                        auto box = [](bool on, bool wide) {
                          return [on, wide](const Theme&, ContainerStatus) {
                            ContainerStyle s;
                            if (on) s.background = Color::rgb8(0x50, 0x58, 0x60);
                            if (wide) s.border = {Color::rgb8(0x60, 0x66, 0x70), 1, Radius(4)};
                            return s;
                          };
                        };
                        if (wide) words = container<LinesMsg>(words).padding(6).width(Length::fill()).style(box(false, true));
                        return mouse_area<LinesMsg>(
                                   container<LinesMsg>(words).padding(Padding(4, 10)).width(Length::fill()).style(box(lit, false)))
                            .on_enter(Hover{i});
                      });
                    })
                    .id("feed")
                    .anchor_bottom();
    Column<LinesMsg> bar_and_feed;
    bar_and_feed.width(Length::fill()).height(Length::fill());
    if (l.bar) bar_and_feed.push(0, container<LinesMsg>(text("find").size(13)).padding(8).width(Length::fill()).height(36));
    bar_and_feed.push(1, list);
    Element<LinesMsg> feed = container<LinesMsg>(bar_and_feed)
                                 .width(Length::fill())
                                 .height(Length::fill())
                                 .style([](const Theme& t, ContainerStatus) {
                                   ContainerStyle s;
                                   s.background = t.palette().background;
                                   return s;
                                 });
    if (l.side)
      feed = row<LinesMsg>({feed, container<LinesMsg>(text("side").size(13)).padding(8).width(90).height(Length::fill()).style(
                                      opaque_page)})
                 .height(Length::fill());
    if (!l.page) return feed;
    auto page =
        container<LinesMsg>(text("page").size(14)).width(Length::fill()).height(Length::fill()).style(opaque_page);
    Element<LinesMsg> over =
        container<LinesMsg>(page).width(Length::fill()).height(Length::fill()).padding(Padding(0, l.bare, 0, 0));
    return stack<LinesMsg>({feed, over});
  };
  return app;
}

// A new row moves the feed's pixels only where the frame before drew
// something, at a pixel or at the one that moves onto it: the plain
// backdrop beside short lines stays as it is. Drawn from the damage, the
// window still matches the frame drawn whole, through new rows, a hovered
// row's bar, scrolls and a new row while scrolled away.
TEST(Damage, AMoveLeavesThePlainBackdropBesideShortLinesAsItIs) {
  tk::testing::Harness h(lines_app());
  ThreeWays drawn;
  h.frame();
  drawn.draw(h);
  int step = 0;
  auto check = [&](const char* what) {
    drawn.draw(h);
    EXPECT_EQ(differing(drawn.kept, drawn.whole), 0) << what << " (step " << step << ")";
    EXPECT_EQ(differing(drawn.composed, drawn.whole), 0) << "composed, " << what << " (step " << step << ")";
    ++step;
  };
  for (int i = 0; i < 3; ++i) {
    h.deliver(LinesMsg{Append{}});
    h.frame();
    const Damage& d = h.damage(h.main());
    ASSERT_EQ(d.moves.size(), 1u);
    const Damage::Move& m = d.moves[0];
    ASSERT_FALSE(m.bands.empty()) << "the move is cut into bands";
    float moved = 0;
    for (std::size_t k = 0; k < m.bands.size(); ++k) {
      const Rect& b = m.bands[k];
      EXPECT_TRUE(m.area.contains(b)) << k;
      if (k > 0) EXPECT_GE(b.y, m.bands[k - 1].bottom()) << "top to bottom, none overlapping";
      moved += b.width * b.height;
    }
    EXPECT_LT(moved, 0.7f * m.area.width * m.area.height);
    // The wide boxes' lines move whole; beside a short line nothing moves.
    auto in_bands = [&](Point p) {
      return std::any_of(m.bands.begin(), m.bands.end(), [&](const Rect& b) { return b.contains(p); });
    };
    std::size_t boxes = 0;
    for (int row = 0; row < 50; ++row) {
      if (row % 7 != 3) continue;
      const std::optional<Rect> box = h.find_text("box " + std::to_string(row) + std::string(std::size_t(row * 5 % 11), '.'));
      if (!box || !m.area.contains(Point{280, box->center().y})) continue;
      EXPECT_TRUE(in_bands({280, box->center().y})) << row;
      ++boxes;
    }
    EXPECT_GT(boxes, 0u);
    std::size_t beside = 0;
    for (float y = m.area.y; y < m.area.bottom(); y += 1) beside += !in_bands({280, y});
    EXPECT_GT(beside, 40u) << "lines whose right side keeps its pixels";
    check("a new row");
  }
  h.move_to({150, 300});
  h.frame();
  check("a hover");
  h.deliver(LinesMsg{Append{}});
  h.frame();
  check("a new row under the hovered bar");
  for (const float dy : {70.f, -25.f, 130.f}) {
    wheel(h, dy);
    check("a scroll");
  }
  h.deliver(LinesMsg{Append{}});
  h.frame();
  check("a new row while scrolled away");
  wheel(h, -1000);
  check("a scroll back to the newest end");
  h.deliver(LinesMsg{Append{}});
  h.frame();
  check("a new row back at the newest end");
  // Under a page the rows keep moving in the picture kept beneath it, where
  // parts wait to be drawn again until the page leaves them bare.
  auto step_with = [&](LinesMsg m, const char* what) {
    h.deliver(m);
    h.frame();
    check(what);
  };
  step_with(Hover{46 - 12}, "a row's bar");
  step_with(Dialog{Dialog::Kind::page}, "a page over the rows");
  step_with(Hover{-1}, "the bar gone under the page");
  step_with(Append{}, "a new row under the page");
  step_with(Dialog{Dialog::Kind::page, 1}, "more of the rows bare");
  step_with(Dialog{Dialog::Kind::none}, "the page closed");
}

// A page over the whole window puts out the row under the pointer as it
// opens and lights it again as it goes: the picture taken as it opened
// shows the rows as they are once more, and is copied back with no row
// drawn again. A page that goes with another row lit has that row and the
// one put out drawn again. The window matches the frame drawn whole, at a
// whole scale and between device pixels.
TEST(Damage, APageThatGoesWithTheRowsAsItFoundThemDrawsNoneOfThemAgain) {
  struct Case {
    const char* what;
    int lit_after;
    bool drawn_again;
  };
  for (const qreal ratio : {1.0, 1.25})
    for (const Case& c : {Case{"the same row lit", 30, false}, Case{"another row lit", 31, true}}) {
      SCOPED_TRACE(::testing::Message() << c.what << ", scale " << ratio);
      tk::testing::Harness h(lines_app());
      render::Renderer renderer([](std::function<void()> f) { f(); }, [] {});
      render::ImageFrame frame;
      QImage composed(int(300 * ratio), int(400 * ratio), QImage::Format_ARGB32_Premultiplied);
      composed.setDevicePixelRatio(ratio);
      QImage whole = composed;
      const Color background = Theme::dark().palette().background;
      const auto step = [&](std::initializer_list<LinesMsg> messages) {
        for (const LinesMsg& m : messages) h.deliver(m);
        h.frame();
        const DisplayList& list = h.display_list(h.main());
        frame.present(renderer, composed, list, h.damage(h.main()), background);
        renderer.present(whole, list, Damage::everything(), background);
        EXPECT_EQ(differing(composed, whole), 0);
      };
      step({Hover{30}});
      for (int round = 0; round < 2; ++round) {
        step({Dialog{Dialog::Kind::page, 2}, Hover{-1}});
        ASSERT_TRUE(h.damage(h.main()).beneath);
        const std::size_t before = frame.underlay().beneath_drawn();
        step({Dialog{Dialog::Kind::none}, Hover{c.lit_after}});
        const Damage& d = h.damage(h.main());
        ASSERT_TRUE(d.beneath);
        EXPECT_FALSE(d.beneath->rects.empty()) << "the lit row differs from the frame under the page";
        EXPECT_EQ(frame.underlay().beneath_drawn() > before, c.drawn_again);
        if (c.lit_after != 30) step({Hover{30}});
      }
    }
}

// A page that opens or goes changes every pixel of the window: its commands
// are not matched one by one with nothing, and with the rows under it as
// they were, no command is matched at all. The window matches the frame
// drawn whole.
TEST(Damage, APageThatOpensOrGoesMatchesNoneOfItsCommands) {
  tk::testing::Harness h(lines_app());
  ThreeWays drawn;
  h.frame();
  drawn.draw(h);
  for (const Dialog::Kind kind : {Dialog::Kind::page, Dialog::Kind::none, Dialog::Kind::page, Dialog::Kind::none}) {
    SCOPED_TRACE(kind == Dialog::Kind::page ? "the page opens" : "the page goes");
    const std::size_t before = commands_matched();
    h.deliver(LinesMsg{Dialog{kind, 2}});
    h.frame();
    EXPECT_EQ(commands_matched(), before);
    const Damage& d = h.damage(h.main());
    EXPECT_TRUE(d.full);
    ASSERT_TRUE(d.beneath);
    EXPECT_EQ(d.beneath->from_window, kind == Dialog::Kind::page);
    EXPECT_EQ(d.beneath->keep, kind == Dialog::Kind::page);
    EXPECT_TRUE(d.beneath->rects.empty() && d.beneath->moves.empty() && !d.beneath->full);
    drawn.draw(h);
    EXPECT_EQ(differing(drawn.kept, drawn.whole), 0);
    EXPECT_EQ(differing(drawn.composed, drawn.whole), 0) << "composed";
  }
  // The page's own changes while it stays are matched as before.
  h.deliver(LinesMsg{Dialog{Dialog::Kind::page, 2}});
  h.frame();
  const std::size_t before = commands_matched();
  h.deliver(LinesMsg{Dialog{Dialog::Kind::page, 1}});
  h.frame();
  EXPECT_GT(commands_matched(), before);
  EXPECT_FALSE(h.damage(h.main()).full) << "only the strip the page leaves bare";
}

// A new row under a still pointer lights the row moved under it and puts
// out the one moved away: both are drawn again whole, so the move leaves
// their lines out of its bands and copies none of their old pixels first.
// The window still matches the frame drawn whole.
TEST(Damage, AMoveCopiesNoLineOfTheRowsDrawnAgainOverIt) {
  tk::testing::Harness h(lines_app());
  ThreeWays drawn;
  const Point pointer{150, 300};
  h.move_to(pointer);
  h.frame();
  drawn.draw(h);
  for (int i = 0; i < 3; ++i) {
    SCOPED_TRACE(::testing::Message() << "arrival " << i);
    h.deliver(LinesMsg{Append{}});
    h.frame();
    const Damage& d = h.damage(h.main());
    ASSERT_FALSE(d.full);
    ASSERT_EQ(d.moves.size(), 1u);
    const Damage::Move& m = d.moves[0];
    ASSERT_TRUE(d.repaints(pointer)) << "the row now under the pointer is lit";
    ASSERT_TRUE(m.area.contains(pointer));
    EXPECT_TRUE(std::none_of(m.bands.begin(), m.bands.end(), [&](const Rect& b) { return b.contains(pointer); }))
        << "the lit row's old pixels are not moved first";
    std::size_t spanning = 0;
    for (const Rect& r : d.rects) {
      bool spans = false;
      for (const Rect& b : m.bands) {
        if (r.x > b.x || r.right() < b.right()) continue;
        spans = true;
        EXPECT_FALSE(std::max(b.y, r.y) < std::min(b.bottom(), r.bottom()))
            << "band at " << b.y << "–" << b.bottom() << " moves lines drawn again at " << r.y << "–" << r.bottom();
      }
      spanning += spans;
    }
    EXPECT_GT(spanning, 0u) << "a row drawn again spans the moved lines";
    for (std::size_t k = 1; k < m.bands.size(); ++k)
      EXPECT_GE(m.bands[k].y, m.bands[k - 1].bottom()) << "top to bottom, none overlapping";
    drawn.draw(h);
    EXPECT_EQ(differing(drawn.kept, drawn.whole), 0);
    EXPECT_EQ(differing(drawn.composed, drawn.whole), 0) << "composed";
  }
}

// A bar that opens over the feed takes the top of its view; the rows keep
// their pixels (the feed holds on to its newest end), the hovered one's bar
// too, though their coordinates inside the feed moved: only the bar and the
// rows it covers or uncovers are drawn again.
TEST(Damage, ABarOverTheFeedDrawsOnlyWhereItOpensOrCloses) {
  tk::testing::Harness h(lines_app());
  ThreeWays drawn;
  h.move_to({150, 300});
  h.frame();
  drawn.draw(h);
  for (const bool shown : {true, false}) {
    SCOPED_TRACE(shown ? "opening" : "closing");
    h.deliver(LinesMsg{Bar{shown}});
    h.frame();
    const Damage& d = h.damage(h.main());
    EXPECT_FALSE(d.full);
    EXPECT_TRUE(d.repaints({12, 16})) << "the bar's text, or the row it covered";
    EXPECT_FALSE(d.repaints({150, 300})) << "the hovered row";
    EXPECT_FALSE(d.repaints({20, 200}));
    EXPECT_LE(d.repainted_area(h.size(h.main())), 300 * 60);
    drawn.draw(h);
    EXPECT_EQ(differing(drawn.kept, drawn.whole), 0);
    EXPECT_EQ(differing(drawn.composed, drawn.whole), 0);
  }
}

// A panel that opens beside the feed narrows it: the feed's backdrop, the
// hovered row's bar and the wide boxes with their rounded borders grow
// narrower, but the rows keep their pixels where they stay, so only the
// panel and a band at the feed's right edge are drawn again, and the window
// matches the frame drawn whole.
TEST(Damage, APanelBesideTheFeedDrawsOnlyWhereTheRowsChange) {
  tk::testing::Harness h(lines_app());
  ThreeWays drawn;
  h.move_to({150, 300});
  h.frame();
  drawn.draw(h);
  for (const bool shown : {true, false, true}) {
    SCOPED_TRACE(shown ? "opening" : "closing");
    h.deliver(LinesMsg{Side{shown}});
    h.frame();
    const Damage& d = h.damage(h.main());
    EXPECT_FALSE(d.full);
    EXPECT_TRUE(d.repaints({260, 200})) << "the panel, or the feed it covered";
    EXPECT_TRUE(d.repaints({206, 300})) << "the hovered row's bar ends at the new edge, or went on";
    EXPECT_FALSE(d.repaints({150, 300})) << "the hovered row";
    EXPECT_FALSE(d.repaints({100, 200}));
    EXPECT_LE(d.repainted_area(h.size(h.main())), 120 * 400);
    drawn.draw(h);
    EXPECT_EQ(differing(drawn.kept, drawn.whole), 0);
    EXPECT_EQ(differing(drawn.composed, drawn.whole), 0);
  }
}

// Pictures drawn from each frame's damage over the previous picture match
// pictures drawn whole, through hovers, scrolls, new rows, a button drawn
// over the moving rows, a background that cannot be moved and changes under
// a dialog and a page: drawn straight, and composed over the picture kept
// under the dialog or the page.
TEST(Damage, PicturesDrawnFromTheDamageMatchPicturesDrawnWhole) {
  tk::testing::Harness h(feed_app());
  render::Renderer renderer([](std::function<void()> f) { f(); }, [] {});
  render::ImageFrame frame;
  QImage kept(300, 400, QImage::Format_ARGB32_Premultiplied), composed(kept), whole(kept);
  const Color background = Theme::dark().palette().background;
  int step = 0;
  play(h, [&](const char* what) {
    const DisplayList& list = h.display_list(h.main());
    renderer.present(kept, list, h.damage(h.main()), background);
    frame.present(renderer, composed, list, h.damage(h.main()), background);
    renderer.present(whole, list, Damage::everything(), background);
    EXPECT_EQ(differing(kept, whole), 0) << "after " << what << " (step " << step << ")";
    EXPECT_EQ(differing(composed, whole), 0) << "composed, after " << what << " (step " << step << ")";
    ++step;
  });
}

// Under a dialog's dimmed backdrop the rows are kept as a picture: a change
// in the dialog alone draws none of them again, a change under it draws the
// picture again there (the window too, as the backdrop shows it), and the
// picture goes with the dialog. Under an opaque page only the strip the
// page leaves bare is drawn again.
// The feed drawn frame by frame into a window's picture with the picture
// under its top layer beside it, each frame checked against the feed drawn
// whole.
struct LayeredFrames {
  explicit LayeredFrames(Application<Feed, Msg> app = feed_app()) : h(std::move(app)) {
    h.frame();
    frame.present(renderer, composed, h.display_list(h.main()), h.damage(h.main()), background);
  }
  const Damage& step(Msg m) {
    h.deliver(m);
    h.frame();
    const Damage& d = h.damage(h.main());
    frame.present(renderer, composed, h.display_list(h.main()), d, background);
    renderer.present(whole, h.display_list(h.main()), Damage::everything(), background);
    EXPECT_EQ(differing(composed, whole), 0);
    return d;
  }
  tk::testing::Harness h;
  render::Renderer renderer{[](std::function<void()> f) { f(); }, [] {}};
  render::ImageFrame frame;
  QImage composed{300, 400, QImage::Format_ARGB32_Premultiplied}, whole{composed};
  const Color background = Theme::dark().palette().background;
};

TEST(Damage, WhatLiesUnderALayerIsKeptAsAPictureAndDrawnAgainWhereItChanges) {
  LayeredFrames frames;
  auto& h = frames.h;
  auto& frame = frames.frame;
  const auto step = [&](Msg m) -> const Damage& { return frames.step(m); };
  EXPECT_FALSE(layer_split(h.display_list(h.main()), h.size(h.main())));
  EXPECT_FALSE(h.damage(h.main()).beneath);

  {
    SCOPED_TRACE("the dialog opens");
    const Damage& d = step(Dialog{Dialog::Kind::dimmed});
    ASSERT_TRUE(d.beneath);
    EXPECT_TRUE(d.beneath->from_window);
    EXPECT_TRUE(d.beneath->rects.empty() && d.beneath->moves.empty() && !d.beneath->full)
        << "the rows are as the window showed them";
    EXPECT_TRUE(frame.underlay().kept());
  }
  {
    SCOPED_TRACE("the dialog's text");
    const Damage& d = step(Dialog{Dialog::Kind::dimmed, 1});
    ASSERT_TRUE(d.beneath);
    EXPECT_FALSE(d.full);
    EXPECT_TRUE(d.beneath->rects.empty() && d.beneath->moves.empty() && !d.beneath->full);
    EXPECT_FALSE(d.repaints({20, 20})) << "the rows beside the dialog";
  }
  {
    SCOPED_TRACE("a row's colour under the dialog");
    const Damage& d = step(Pulse{6});
    ASSERT_TRUE(d.beneath);
    EXPECT_FALSE(d.beneath->full);
    ASSERT_FALSE(d.beneath->rects.empty());
    EXPECT_TRUE(d.repaints({20, 380})) << "the newest row shows through the backdrop";
    EXPECT_FALSE(d.repaints({20, 20}));
  }
  {
    SCOPED_TRACE("the dialog closes");
    const Damage& d = step(Dialog{Dialog::Kind::none});
    ASSERT_TRUE(d.beneath);
    EXPECT_FALSE(d.beneath->keep);
    EXPECT_FALSE(frame.underlay().kept());
  }
  {
    SCOPED_TRACE("a new row under a page");
    step(Dialog{Dialog::Kind::page});
    EXPECT_TRUE(frame.underlay().kept());
    const Damage& d = step(Append{});
    ASSERT_TRUE(d.beneath);
    EXPECT_FALSE(d.beneath->rects.empty() && d.beneath->moves.empty()) << "the rows moved and one came in";
    EXPECT_TRUE(d.rects.empty() && d.moves.empty()) << "the page hides them all";
    step(Dialog{Dialog::Kind::none});
  }
}

// What lies under a page that stays over the window is compared with the
// frame before as it would be alone: unchanged, nothing of it is drawn again;
// a row changed, a list scrolled or one scrolled with all its content out of
// sight beneath, it is drawn again and moved as the two frames without the
// page would be.
TEST(Damage, ThePictureUnderAPageChangesAsTheScreenBeneathAloneWould) {
  const Size window{300, 400};
  struct Screen {
    float offset = 0, hidden_offset = 0;
    Color row = Color::rgb8(0x40, 0x44, 0x50);
  };
  const auto screen = [](DisplayList& l, const Screen& s) {
    l.fill_quad(Quad{{0, 0, 300, 400}}, Color::rgb8(0x20, 0x22, 0x28));
    l.push_scroll({0, 40, 300, 300}, {0, s.offset});
    for (int i = 0; i < 8; ++i)
      l.fill_quad(Quad{{10, 50 + 50.f * float(i), 280, 40}}, i == 2 ? s.row : Color::rgb8(0x40, 0x44, 0x50));
    l.pop_scroll();
    l.push_scroll({0, 350, 300, 40}, {0, s.hidden_offset});
    l.fill_quad(Quad{{10, 2000, 280, 40}}, Color::rgb8(0x60, 0x64, 0x70));  // out of sight at both offsets
    l.pop_scroll();
  };
  const auto with_page = [&](const Screen& s, Color title) {
    DisplayList l;
    screen(l, s);
    l.fill_quad(Quad{{0, 0, 300, 400}}, Color::rgb8(0xf0, 0xf0, 0xf2));
    l.fill_quad(Quad{{20, 20, 100, 30}}, title);
    return l;
  };
  const auto alone = [&](const Screen& s) {
    DisplayList l;
    screen(l, s);
    return l;
  };
  const Color title = Color::rgb8(0x30, 0x30, 0x30), other_title = Color::rgb8(0x90, 0x30, 0x30);
  const struct {
    const char* what;
    Screen before, after;
    Color title_after;
    bool beneath_changes, window_changes;
  } cases[] = {
      {"nothing changed", {}, {}, title, false, false},
      {"the page changed alone", {}, {}, other_title, false, true},
      {"a row's colour beneath", {}, {0, 0, Color::rgb8(0x80, 0x40, 0x40)}, title, true, false},
      {"the list beneath scrolled", {}, {-50, 0}, title, true, false},
      {"a list beneath scrolled with nothing of it in sight", {}, {0, -30}, title, true, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const DisplayList before = with_page(c.before, title), after = with_page(c.after, c.title_after);
    const Damage d = damage_between(before, after, window);
    const Damage expected = damage_between(alone(c.before), alone(c.after), window);
    ASSERT_TRUE(d.beneath);
    EXPECT_EQ(d.beneath->moves, expected.moves);
    EXPECT_EQ(d.beneath->rects, expected.rects);
    EXPECT_EQ(d.beneath->full, expected.full);
    EXPECT_EQ(!d.beneath->moves.empty() || !d.beneath->rects.empty(), c.beneath_changes);
    EXPECT_EQ(!d.empty(), c.window_changes) << "the page hides what changed beneath it";
  }
}

// The memory of the picture under a layer stays for the next layer until the
// window trims it, which it does only while no layer is up; a layer opened
// after that is drawn as the first one was.
TEST(Damage, ThePictureKeptForTheNextLayerGoesWhenTrimmedWithNoLayerUp) {
  LayeredFrames frames;
  frames.frame.trim();
  EXPECT_FALSE(frames.frame.holds_picture());
  for (const Dialog::Kind kind : {Dialog::Kind::dimmed, Dialog::Kind::page}) {
    SCOPED_TRACE(kind == Dialog::Kind::dimmed ? "a dialog" : "a page");
    frames.step(Dialog{kind});
    EXPECT_TRUE(frames.frame.holds_picture());
    frames.frame.trim();
    EXPECT_TRUE(frames.frame.holds_picture()) << "the layer is still up";
    frames.step(Pulse{4});  // drawn under the layer from the picture kept
    frames.step(Dialog{Dialog::Kind::none});
    EXPECT_TRUE(frames.frame.holds_picture()) << "kept for the next layer";
    frames.frame.trim();
    EXPECT_FALSE(frames.frame.holds_picture());
    frames.step(Pulse{5});
  }
}

// A page that comes back as it went is shown from its picture, kept the
// second time it came the same; a page that changed meanwhile is drawn
// again, and so is a dialog's panel; each frame matches the feed drawn
// whole.
TEST(Damage, APageThatComesBackAsItWentIsShownFromItsKeptPicture) {
  LayeredFrames frames;
  const auto shown_from_picture = [&] { return frames.frame.underlay().layers_from_picture(); };
  const auto open_and_close = [&](int text) {
    frames.step(Dialog{Dialog::Kind::page, text});
    frames.step(Dialog{Dialog::Kind::none});
  };
  open_and_close(0);
  open_and_close(0);
  EXPECT_EQ(shown_from_picture(), 0u) << "kept the second time, drawn both times";
  open_and_close(0);
  EXPECT_EQ(shown_from_picture(), 1u);
  frames.step(Pulse{3});  // the rows change while no page is up
  open_and_close(0);
  EXPECT_EQ(shown_from_picture(), 2u) << "what lies under the page does not matter";
  open_and_close(2);
  EXPECT_EQ(shown_from_picture(), 2u) << "the page says something else";
  frames.step(Dialog{Dialog::Kind::page, 0});
  EXPECT_EQ(shown_from_picture(), 3u) << "the page as it was kept";
  frames.step(Dialog{Dialog::Kind::page, 2});  // changed while up
  frames.step(Dialog{Dialog::Kind::none});
  open_and_close(0);
  EXPECT_EQ(shown_from_picture(), 4u) << "the kept picture is of the page as it came";
  // A dialog's panel over the dimmed rows is kept the same way, its pixels alone.
  for (int i = 0; i < 3; ++i) {
    frames.step(Dialog{Dialog::Kind::dimmed, 1});
    frames.step(Dialog{Dialog::Kind::none});
  }
  EXPECT_EQ(shown_from_picture(), 5u);
  open_and_close(0);
  EXPECT_EQ(shown_from_picture(), 5u) << "the page's picture gave way to the dialog's";
  // The window gone quiet lets the picture go: a page that comes again after
  // that is drawn, and kept only once it comes twice more.
  open_and_close(0);
  EXPECT_TRUE(frames.frame.holds_layer_picture());
  frames.frame.trim();
  EXPECT_FALSE(frames.frame.holds_layer_picture());
  open_and_close(0);
  EXPECT_FALSE(frames.frame.holds_layer_picture()) << "seen once since the trim";
  open_and_close(0);
  open_and_close(0);
  EXPECT_EQ(shown_from_picture(), 6u);
}

// A page over the feed with a search field at its top, the field's caret
// drawn when the dialog's text is odd (a caret that blinks while the page
// is away), as a settings page is.
Application<Feed, Msg> caret_page_app() {
  Application<Feed, Msg> app = feed_app();
  app.view = [](Feed& f, WindowId) -> Element<Msg> {
    if (f.dialog.kind != Dialog::Kind::page) return feed_list(f);
    Row<Msg> field;
    field.push(text("find").size(13));
    if (f.dialog.text % 2 == 1)
      field.push(container<Msg>(text("")).width(2).height(16).style([](const Theme&, ContainerStatus) {
        ContainerStyle s;
        s.background = Color::rgb8(0xe0, 0xe2, 0xe6);
        return s;
      }));
    auto column = tk::column<Msg>({container<Msg>(field).padding(6).width(Length::fill()).style([](const Theme&, ContainerStatus) {
                                     ContainerStyle s;
                                     s.background = Color::rgb8(0x30, 0x32, 0x38);
                                     s.border = {Color::rgb8(0x60, 0x66, 0x70), 1, Radius(6)};
                                     return s;
                                   }),
                                   text("settings").size(14)})
                      .spacing(8);
    auto page = container<Msg>(column).width(Length::fill()).height(Length::fill()).padding(16).style(opaque_page);
    return stack<Msg>({feed_list(f), page.into()});
  };
  return app;
}

// A layer that comes back with a few things changed (its text, a caret that
// blinked while it was away) is shown from its kept picture all the same,
// with the pixels of what changed drawn again: a page and a dialog's panel
// alike, each frame matching the window drawn whole. The kept picture is
// taken anew once the layer comes changed twice.
TEST(Damage, ALayerBackWithAFewThingsChangedIsShownFromItsKeptPictureWithThoseDrawnAgain) {
  struct Case {
    const char* what;
    Application<Feed, Msg> (*app)();
    Dialog::Kind kind;
    int was, now;
  };
  for (const Case& c : {Case{"a page's text", feed_app, Dialog::Kind::page, 0, 2},
                        Case{"a dialog's text", feed_app, Dialog::Kind::dimmed, 0, 2},
                        Case{"a caret shown", caret_page_app, Dialog::Kind::page, 0, 1},
                        Case{"a caret hidden", caret_page_app, Dialog::Kind::page, 1, 2}}) {
    SCOPED_TRACE(c.what);
    LayeredFrames frames(c.app());
    const render::Underlay& underlay = frames.frame.underlay();
    const auto open_and_close = [&](int text) {
      frames.step(Dialog{c.kind, text});
      frames.step(Dialog{Dialog::Kind::none});
    };
    for (int i = 0; i < 3; ++i) open_and_close(c.was);
    ASSERT_EQ(underlay.layers_from_picture(), 1u);
    open_and_close(c.now);
    EXPECT_EQ(underlay.layers_mended(), 1u);
    EXPECT_EQ(underlay.layers_from_picture(), 1u);
    open_and_close(c.was);
    EXPECT_EQ(underlay.layers_from_picture(), 2u) << "the picture still shows the layer as it was kept";
    open_and_close(c.now);
    EXPECT_EQ(underlay.layers_mended(), 2u);
    open_and_close(c.now);
    EXPECT_EQ(underlay.layers_from_picture(), 3u) << "kept as it came changed the second time";
    EXPECT_EQ(underlay.layers_mended(), 2u);
  }
}

// A 40×30 picture of one colour as a file brings it, so that drawing it
// waits for its decoder.
Image encoded_picture(QImage::Format format, QColor colour) {
  QImage source(40, 30, format);
  source.fill(colour);
  QByteArray png;
  QBuffer buffer(&png);
  buffer.open(QIODevice::WriteOnly);
  EXPECT_TRUE(source.save(&buffer, "PNG"));
  return Image::from_bytes(std::vector<std::uint8_t>(png.begin(), png.end()));
}

// A page is kept only as it was drawn whole: one whose picture was still
// decoding the second time it came is drawn again once the picture is
// there, and kept then.
TEST(Damage, APageIsNotKeptWhileAPictureInItIsDecoding) {
  tk::testing::ensure_application();
  const Image picture = encoded_picture(QImage::Format_ARGB32, QColor(200, 60, 20));
  const Size window{300, 400};
  const Color background = Color::rgb8(0x10, 0x10, 0x12);
  DisplayList rows, page;
  for (DisplayList* list : {&rows, &page}) {
    for (int i = 0; i < 10; ++i)
      list->fill_quad(Quad{{0, float(i) * 40, 300, 38}}, Color::rgb8(0x30 + 10 * i, 0x40, 0x50));
  }
  page.fill_quad(Quad{{0, 0, 300, 400}}, Color::rgb8(0x24, 0x26, 0x2a));
  page.draw_image(picture, {100, 100, 40, 30}, {});
  ASSERT_TRUE(layer_split(page, window));

  std::vector<std::function<void()>> posted;
  render::Renderer renderer([&](std::function<void()> f) { posted.push_back(std::move(f)); }, [] {});
  render::Renderer reference([](std::function<void()> f) { f(); }, [] {});
  const auto pin = reference.images().pin(picture);
  render::ImageFrame frame;
  QImage shown(300, 400, QImage::Format_ARGB32_Premultiplied), whole(shown);
  frame.present(renderer, shown, rows, Damage::everything(), background);
  const DisplayList* before = &rows;
  const auto show = [&](const DisplayList& list) {
    frame.present(renderer, shown, list, damage_between(*before, list, window), background);
    before = &list;
  };
  for (int i = 0; i < 2; ++i) {
    show(page);
    show(rows);
  }
  renderer.images().wait_for_decodes();
  for (auto& f : posted) f();
  for (int i = 0; i < 3; ++i) {
    show(page);
    reference.present(whole, page, Damage::everything(), background);
    EXPECT_EQ(differing(shown, whole), 0) << "opening " << i;
    show(rows);
  }
  EXPECT_EQ(frame.underlay().layers_from_picture(), 2u) << "kept as the picture came, shown from it after";
}

// A window's two pictures in images, counting the pixels composed from the
// picture under the layer (copied or dimmed into the window), and those
// taken from the window into that picture.
class CountingSurfaces final : public render::Underlay::Surfaces {
 public:
  CountingSurfaces(QImage& window, QImage& picture, QImage* layer = nullptr, QImage* layer_under = nullptr)
      : window_(window), images_(window, picture, layer, layer_under) {}
  float composed = 0, taken = 0;
  bool has_picture() const override { return images_.has_picture(); }
  void make_picture() override { images_.make_picture(); }
  void drop_picture() override { images_.drop_picture(); }
  void window_to_picture() override {
    taken += float(window_.width()) * float(window_.height());
    images_.window_to_picture();
  }
  void window_parts_to_picture(const std::vector<Rect>& rects) override {
    for (const Rect& r : rects) taken += r.width * r.height;
    images_.window_parts_to_picture(rects);
  }
  bool take_window(const Taking& taking) override {
    if (!images_.take_window(taking)) return false;
    taken += float(window_.width()) * float(window_.height());
    for (const Rect& r : taking.veiled) composed += r.width * r.height;
    return true;
  }
  void picture_to_window(const std::vector<Rect>& rects) override {
    count(rects);
    images_.picture_to_window(rects);
  }
  void move_window(const Damage::Move& m) override { images_.move_window(m); }
  void move_picture(const Damage::Move& m) override { images_.move_picture(m); }
  void paint_window(const std::function<void(QPainter&)>& paint) override {
    ++painted;
    images_.paint_window(paint);
  }
  void paint_picture(const std::function<void(QPainter&)>& paint) override { images_.paint_picture(paint); }
  bool veil_into_window(const std::vector<Rect>& rects, Color veil) override {
    count(rects);
    return images_.veil_into_window(rects, veil);
  }
  bool veil_window(const std::vector<Rect>& rects, Color veil) override {
    for (const Rect& r : rects) veiled += r.width * r.height;
    return images_.veil_window(rects, veil);
  }
  float veiled = 0;  // dimmed in place, the picture unread
  bool has_layer_picture(const std::vector<Rect>& rects) const override { return images_.has_layer_picture(rects); }
  void window_to_layer_picture(const std::vector<Rect>& rects) override { images_.window_to_layer_picture(rects); }
  void layer_picture_to_window(const std::vector<Rect>& rects) override {
    for (const Rect& r : rects) from_layer += r.width * r.height;
    images_.layer_picture_to_window(rects);
  }
  bool fill_window(const std::vector<Rect>& rects, const std::vector<Color>& colours) override {
    if (!images_.fill_window(rects, colours)) return false;
    for (const Rect& r : rects) filled += r.width * r.height;
    return true;
  }
  void window_parts_to_layer_picture(const std::vector<Rect>& rects) override {
    images_.window_parts_to_layer_picture(rects);
  }
  void picture_to_layer_under(const std::vector<Rect>& rects) override { images_.picture_to_layer_under(rects); }
  bool layer_under_matches(const std::vector<Rect>& rects) const override { return images_.layer_under_matches(rects); }
  bool has_layer_under(const std::vector<Rect>& rects) const override { return images_.has_layer_under(rects); }
  float from_layer = 0, filled = 0;  // copied from the layer's kept picture, written with a plain colour
  int painted = 0;                   // passes of the painter over the window

 private:
  void count(const std::vector<Rect>& rects) {
    for (const Rect& r : rects) composed += r.width * r.height;
  }
  QImage& window_;
  render::ImageSurfaces images_;
};

// A dialog opened, closed, and opened again after a row under it changed:
// the picture kept from the first dialog still shows what the window shows
// but for that row, so the second takes only the row from the window and
// dims the window in place, reading no pixel of the picture; each frame
// matches the window drawn whole. Once the whole window was drawn again
// with something else on it, the next dialog takes all of it, as the first
// did; drawn whole again as it was (uncovered), it still shows the picture.
TEST(Damage, ADialogOpenedAgainTakesFromTheWindowOnlyWhatChangedSinceTheLast) {
  const Size window{300, 400};
  const auto frame_with = [](std::uint8_t shade, bool dialog) {
    DisplayList list;
    list.fill_quad(Quad{{0, 0, 300, 400}}, Color::rgb8(0x30, 0x34, 0x3a));
    for (float y = 0; y < 400; y += 40)
      list.fill_quad(Quad{{8, y + 3, 284, 34}, {Color::rgb8(0x60, 0x66, 0x70), 1, Radius(8)}},
                     y == 120 ? Color::rgb8(shade, 0x58, 0x60) : Color::rgb8(0x50, 0x58, 0x60));
    if (dialog) {
      list.fill_quad(Quad{{0, 0, 300, 400}}, Color{0.02f, 0.02f, 0.03f, 0.72f});
      list.fill_quad(Quad{{40, 100, 220, 160}, {Color::rgb8(0x70, 0x74, 0x7c), 1, Radius(10)}, {}},
                     Color::rgb8(0x38, 0x3a, 0x40));
    }
    return list;
  };
  render::Renderer renderer([](std::function<void()> f) { f(); }, [] {});
  render::Underlay underlay;
  QImage composed(300, 400, QImage::Format_ARGB32_Premultiplied), beneath, whole(composed);
  Color background = Color::black();
  CountingSurfaces surfaces(composed, beneath);
  DisplayList shown = frame_with(0x50, false);
  underlay.present(surfaces, renderer, shown, damage_everything(shown, window), background, QSize(300, 400));
  const auto step = [&](DisplayList next, bool whole_again = false) {
    const Damage d = whole_again ? damage_everything(next, window) : damage_between(shown, next, window);
    surfaces.taken = surfaces.composed = surfaces.veiled = 0;
    underlay.present(surfaces, renderer, next, d, background, QSize(300, 400));
    renderer.present(whole, next, Damage::everything(), background);
    EXPECT_EQ(differing(composed, whole), 0);
    shown = std::move(next);
    return d;
  };
  const float everything = 300 * 400;
  {
    SCOPED_TRACE("the first dialog");
    ASSERT_TRUE(step(frame_with(0x50, true)).beneath->from_window);
    EXPECT_EQ(surfaces.taken, everything);
  }
  step(frame_with(0x50, false));
  step(frame_with(0x90, false));  // the row, drawn again alone
  {
    SCOPED_TRACE("the dialog again");
    ASSERT_TRUE(step(frame_with(0x90, true)).beneath->from_window);
    EXPECT_GT(surfaces.taken, 0) << "the row";
    EXPECT_LE(surfaces.taken, 300 * 40) << "the row alone";
    EXPECT_EQ(surfaces.composed, 0) << "nothing read from the picture";
    EXPECT_GT(surfaces.veiled, 0.5f * everything) << "dimmed in place, beside the panel";
  }
  step(frame_with(0x90, false));
  step(frame_with(0x50, false), true);
  {
    SCOPED_TRACE("a dialog after the window was drawn whole with the row changed");
    step(frame_with(0x50, true));
    EXPECT_EQ(surfaces.taken, everything);
  }
  step(frame_with(0x50, false));
  step(frame_with(0x50, false), true);
  {
    SCOPED_TRACE("a dialog after the window was drawn whole as it was");
    step(frame_with(0x50, true));
    EXPECT_EQ(surfaces.taken, 0);
    EXPECT_EQ(surfaces.composed, 0);
  }
  step(frame_with(0x50, false));
  background = Color::rgb8(0x10, 0x20, 0x30);
  step(frame_with(0x50, false), true);
  {
    SCOPED_TRACE("a dialog after the window was drawn whole over another background");
    step(frame_with(0x50, true));
    EXPECT_EQ(surfaces.taken, everything);
  }
}

// A dialog shown again from the picture kept of its panel writes the
// panel's colour where nothing is drawn on it, reading nothing, and copies
// from the picture only what is drawn there (a button, a see-through
// badge); round the panel, where its rounded edge blends with the dimmed
// rows, its kept pixels are shown while the rows there stay as they were,
// and it is drawn again over them once they changed. Each frame matches
// the window drawn whole.
TEST(Damage, APanelShownFromItsKeptPictureCopiesOnlyWhatIsDrawnOnIt) {
  const Size window{300, 400};
  const auto frame_with = [](bool dialog, std::uint8_t shade = 0x50) {
    DisplayList list;
    list.fill_quad(Quad{{0, 0, 300, 400}}, Color::rgb8(0x30, 0x34, 0x3a));
    for (float y = 0; y < 400; y += 40)
      list.fill_quad(Quad{{8, y + 3, 284, 34}, {Color::rgb8(0x60, 0x66, 0x70), 1, Radius(8)}},
                     y == 240 ? Color::rgb8(shade, 0x58, 0x60) : Color::rgb8(0x50, 0x58, 0x60));
    if (dialog) {
      list.fill_quad(Quad{{0, 0, 300, 400}}, Color{0.02f, 0.02f, 0.03f, 0.72f});
      list.fill_quad(Quad{{40, 100.5f, 220, 160}, {Color::rgb8(0x70, 0x74, 0x7c), 1, Radius(10)}, {}},
                     Color::rgb8(0x38, 0x3a, 0x40));
      list.fill_quad(Quad{{60, 200, 80, 30}, {{}, 0, Radius(6)}, {}}, Color::rgb8(0xd0, 0x40, 0x40));
      list.fill_quad(Quad{{200.5f, 120.25f, 30, 20}, {{}, 0, Radius(4)}, {}}, Color{1, 1, 1, 0.5f});
    }
    return list;
  };
  render::Renderer renderer([](std::function<void()> f) { f(); }, [] {});
  render::Underlay underlay;
  QImage composed(300, 400, QImage::Format_ARGB32_Premultiplied), beneath, layer, under, whole(composed);
  const Color background = Color::black();
  CountingSurfaces surfaces(composed, beneath, &layer, &under);
  DisplayList shown = frame_with(false);
  underlay.present(surfaces, renderer, shown, damage_everything(shown, window), background, QSize(300, 400));
  const auto step = [&](DisplayList next) {
    const Damage d = damage_between(shown, next, window);
    surfaces.from_layer = surfaces.filled = 0;
    surfaces.painted = 0;
    underlay.present(surfaces, renderer, next, d, background, QSize(300, 400));
    renderer.present(whole, next, Damage::everything(), background);
    EXPECT_EQ(differing(composed, whole), 0);
    shown = std::move(next);
  };
  // Kept the second time it comes, shown from the picture the third.
  for (int i = 0; i < 2; ++i) {
    step(frame_with(true));
    step(frame_with(false));
  }
  {
    SCOPED_TRACE("from the kept picture");
    step(frame_with(true));
    ASSERT_EQ(underlay.layers_from_picture(), 1u);
    EXPECT_GT(surfaces.filled, 0.6f * 220 * 160) << "the panel's plain colour";
    EXPECT_GT(surfaces.from_layer, 0) << "the button, the badge and the edge";
    EXPECT_LE(surfaces.from_layer, 82 * 32 + 33 * 23 + 2 * (222 + 162) * 12) << "they alone, to the pixels they may touch";
    EXPECT_EQ(surfaces.painted, 0) << "nothing of the layer drawn";
    EXPECT_EQ(underlay.rings_compared(), 0u) << "nothing beneath the edge written since it was kept: not read";
  }
  step(frame_with(false));
  step(frame_with(false, 0x90));  // a row under the panel's bottom edge
  {
    SCOPED_TRACE("after a row under the edge changed");
    step(frame_with(true, 0x90));
    EXPECT_EQ(underlay.layers_from_picture(), 2u) << "the panel's own pixels still";
    EXPECT_GT(surfaces.painted, 0) << "the edge drawn again over the row";
    EXPECT_EQ(underlay.rings_compared(), 1u) << "the row taken into the picture beneath the edge";
  }
  step(frame_with(false, 0x90));
  {
    SCOPED_TRACE("again over the changed row");
    step(frame_with(true, 0x90));
    EXPECT_EQ(surfaces.painted, 0) << "the edge kept again as it was drawn";
    EXPECT_EQ(underlay.rings_compared(), 1u);
  }
  step(frame_with(false, 0x90));
}

// A card with a border laid exactly over a dialog's panel: the window
// taken as the dialog opens writes the card's colour only inside its
// border, which is then drawn as the whole window draws it.
TEST(Damage, ACardWithABorderOverAPanelKeepsItsBorderAsTheDialogOpens) {
  const Size window{300, 400};
  const auto frame_with = [](bool dialog) {
    DisplayList list;
    list.fill_quad(Quad{{0, 0, 300, 400}}, Color::rgb8(0x30, 0x34, 0x3a));
    if (dialog) {
      list.fill_quad(Quad{{0, 0, 300, 400}}, Color{0.02f, 0.02f, 0.03f, 0.72f});
      list.fill_quad(Quad{{40, 100, 220, 160}}, Color::rgb8(0x38, 0x3a, 0x40));
      list.fill_quad(Quad{{40, 100, 220, 160}, {Color::rgb8(0xe0, 0x70, 0x30), 2, {}}, {}}, Color::rgb8(0x50, 0x52, 0x58));
    }
    return list;
  };
  render::Renderer renderer([](std::function<void()> f) { f(); }, [] {});
  render::Underlay underlay;
  QImage composed(300, 400, QImage::Format_ARGB32_Premultiplied), beneath, whole(composed);
  CountingSurfaces surfaces(composed, beneath);
  DisplayList shown = frame_with(false);
  underlay.present(surfaces, renderer, shown, damage_everything(shown, window), Color::black(), QSize(300, 400));
  const DisplayList next = frame_with(true);
  underlay.present(surfaces, renderer, next, damage_between(shown, next, window), Color::black(), QSize(300, 400));
  renderer.present(whole, next, Damage::everything(), Color::black());
  EXPECT_EQ(differing(composed, whole), 0);
}

// A picture that arrives from its decoder draws where the same frame drew
// nothing: the window drawn whole again for it no longer shows what the
// picture kept from the last layer shows, and the next layer takes all of it.
TEST(Damage, ALayerAfterAPictureArrivedTakesTheWholeWindow) {
  tk::testing::ensure_application();
  const Image picture = encoded_picture(QImage::Format_RGB32, QColor(0xc0, 0x40, 0x20));
  const auto frame_with = [&](bool dialog) {
    DisplayList list;
    list.fill_quad(Quad{{0, 0, 300, 400}}, Color::rgb8(0x30, 0x34, 0x3a));
    list.draw_image(picture, {20, 300, 40, 30}, ImageDraw{});
    if (dialog) {
      list.fill_quad(Quad{{0, 0, 300, 400}}, Color{0.02f, 0.02f, 0.03f, 0.72f});
      list.fill_quad(Quad{{40, 100, 220, 160}}, Color::rgb8(0x38, 0x3a, 0x40));
    }
    return list;
  };
  const Size window{300, 400};
  // What the decoder hands back waits for this thread, as in a window.
  std::mutex mutex;
  std::vector<std::function<void()>> posted;
  render::Renderer renderer(
      [&](std::function<void()> f) {
        std::lock_guard lock(mutex);
        posted.push_back(std::move(f));
      },
      [] {});
  render::Underlay underlay;
  QImage composed(300, 400, QImage::Format_ARGB32_Premultiplied), beneath, whole(composed);
  CountingSurfaces surfaces(composed, beneath);
  const Color background = Color::black();
  DisplayList shown = frame_with(false);
  const auto step = [&](DisplayList next, bool whole_again) {
    const Damage d = whole_again ? damage_everything(next, window) : damage_between(shown, next, window);
    surfaces.taken = 0;
    underlay.present(surfaces, renderer, next, d, background, QSize(300, 400));
    shown = std::move(next);
  };
  step(frame_with(false), true);  // the picture still decoding
  step(frame_with(true), false);
  step(frame_with(false), false);
  renderer.images().wait_for_decodes();
  for (auto& f : posted) f();
  EXPECT_EQ(qRed(composed.pixel(30, 310)), 0x30) << "nothing drawn yet";
  step(frame_with(false), true);  // drawn whole for the picture that arrived
  EXPECT_EQ(qRed(composed.pixel(30, 310)), 0xc0);
  step(frame_with(true), false);
  EXPECT_EQ(surfaces.taken, 300 * 400);
  renderer.present(whole, shown, Damage::everything(), background);
  EXPECT_EQ(differing(composed, whole), 0);
}

// A change inside a dialog's opaque panel whose rectangle reaches past the
// panel's edge by a pixel (a picture filling the panel): the window is
// drawn from the panel on where the panel hides what lies beneath, and the
// dimmed picture under the layer is laid only on the strip beyond it.
TEST(Damage, AChangeInADialogsPanelComposesThePictureBeneathOnlyBesideThePanel) {
  const Size window{300, 400};
  const Quad panel{{20, 20, 260, 300}, {Color::rgb8(0x70, 0x74, 0x7c), 1, Radius(10)}, {}};
  auto frame_with = [&](bool picture) {
    DisplayList list;
    list.fill_quad(Quad{{0, 0, 300, 400}}, Color::rgb8(0x30, 0x34, 0x3a));
    for (float y = 0; y < 400; y += 40) list.fill_quad(Quad{{8, y + 3, 284, 34}, {Color::rgb8(0x60, 0x66, 0x70), 1, Radius(8)}}, Color::rgb8(0x50, 0x58, 0x60));
    list.fill_quad(Quad{{0, 0, 300, 400}}, Color{0, 0, 0, 0.55f});
    list.fill_quad(panel, Color::rgb8(0x38, 0x3a, 0x40));
    // Drawn from just inside the panel's border to a pixel past its foot.
    if (picture) list.fill_quad(Quad{{40, 60, 220, 261}}, Color::rgb8(0x20, 0x90, 0x60));
    return list;
  };
  const DisplayList before = frame_with(false), after = frame_with(true);
  render::Renderer renderer([](std::function<void()> f) { f(); }, [] {});
  render::Underlay underlay;
  QImage composed(300, 400, QImage::Format_ARGB32_Premultiplied), beneath, whole(composed);
  Color background = Color::black();
  CountingSurfaces surfaces(composed, beneath);
  underlay.present(surfaces, renderer, before, damage_everything(before, window), background, QSize(300, 400));
  surfaces.composed = 0;
  const Damage d = damage_between(before, after, window);
  ASSERT_TRUE(d.beneath);
  ASSERT_FALSE(d.full);
  underlay.present(surfaces, renderer, after, d, background, QSize(300, 400));
  EXPECT_GT(surfaces.composed, 0) << "the pixel row past the panel's plain part";
  EXPECT_LE(surfaces.composed, 222 * 4) << "only beside the panel";
  renderer.present(whole, after, Damage::everything(), background);
  EXPECT_EQ(differing(composed, whole), 0);
}

// Two see-through bars over a dimmed backdrop change and cross each other:
// their rectangles overlap, and the window composed over the picture kept
// under the layer has them once there, as drawn whole.
TEST(Damage, CrossingChangesOverABackdropAreComposedOnceWhereTheyOverlap) {
  const Size window{300, 400};
  auto frame_with = [&](float alpha) {
    DisplayList list;
    list.fill_quad(Quad{{0, 0, 300, 400}}, Color::rgb8(0x30, 0x34, 0x3a));
    for (float y = 0; y < 400; y += 40) list.fill_quad(Quad{{8, y + 3, 284, 34}, {Color::rgb8(0x60, 0x66, 0x70), 1, Radius(8)}}, Color::rgb8(0x50, 0x58, 0x60));
    list.fill_quad(Quad{{0, 0, 300, 400}}, Color{0, 0, 0, 0.55f});
    list.fill_quad(Quad{{10, 100, 280, 12}}, Color{1, 1, 1, alpha});
    list.fill_quad(Quad{{140, 10, 12, 380}}, Color{1, 0.8f, 0.2f, alpha});
    return list;
  };
  const DisplayList before = frame_with(0.3f), after = frame_with(0.45f);
  render::Renderer renderer([](std::function<void()> f) { f(); }, [] {});
  render::ImageFrame frame;
  QImage composed(300, 400, QImage::Format_ARGB32_Premultiplied), whole(composed);
  const Color background = Color::black();
  frame.present(renderer, composed, before, damage_everything(before, window), background);
  const Damage d = damage_between(before, after, window);
  ASSERT_TRUE(d.beneath);
  ASSERT_FALSE(d.full);
  ASSERT_EQ(d.rects.size(), 2u);
  ASSERT_TRUE(d.rects[0].intersects(d.rects[1]));
  frame.present(renderer, composed, after, d, background);
  renderer.present(whole, after, Damage::everything(), background);
  EXPECT_EQ(differing(composed, whole), 0);
}

// A new picture in a dialog's opaque panel, drawn from the picture on where
// it hides the panel: at a fractional place, in a rounded clip, under a
// caption, and a see-through one, which is drawn over the panel; the window
// composed over the picture under the layer matches the window drawn whole.
TEST(Damage, ANewPictureInADialogsPanelMatchesTheWindowDrawnWhole) {
  const auto picture = [](std::uint8_t tint, std::uint8_t alpha) {
    std::vector<std::uint8_t> px(120 * 90 * 4);
    for (std::size_t i = 0; i < px.size(); i += 4) {
      px[i] = std::uint8_t(i / 4 % 120 * 2 + tint), px[i + 1] = std::uint8_t(i / 480 * 2), px[i + 2] = tint;
      px[i + 3] = alpha;
    }
    return Image::from_rgba(120, 90, std::move(px));
  };
  struct Case {
    const char* what;
    std::uint8_t alpha;
    std::optional<Radius> clip;
  };
  for (const Case& c : {Case{"opaque", 0xff, {}}, Case{"in a rounded clip", 0xff, Radius(12)}, Case{"see-through", 0x80, {}}}) {
    SCOPED_TRACE(c.what);
    const auto frame_with = [&](const Image& shown) {
      DisplayList list;
      list.fill_quad(Quad{{0, 0, 300, 400}}, Color::rgb8(0x30, 0x34, 0x3a));
      for (float y = 0; y < 400; y += 40) list.fill_quad(Quad{{8, y + 3, 284, 34}}, Color::rgb8(0x50, 0x58, 0x60));
      list.fill_quad(Quad{{0, 0, 300, 400}}, Color{0, 0, 0, 0.55f});
      list.fill_quad(Quad{{20, 20, 260, 300}, {Color::rgb8(0x70, 0x74, 0x7c), 1, Radius(10)}, {}}, Color::rgb8(0x38, 0x3a, 0x40));
      const Rect at{40.5f, 60.25f, 200, 150};
      if (c.clip) list.with_clip(at, [&] { list.draw_image(shown, at, ImageDraw{}); }, *c.clip);
      else list.draw_image(shown, at, ImageDraw{});
      list.fill_quad(Quad{{60, 180, 80, 20}}, Color{0, 0, 0, 0.5f});  // a caption over it
      return list;
    };
    const Size window_size{300, 400};
    const Image first = picture(0x10, c.alpha), second = picture(0x60, c.alpha);
    const DisplayList before = frame_with(first), after = frame_with(second);
    render::Renderer renderer([](std::function<void()> f) { f(); }, [] {});
    render::ImageFrame frame;
    QImage composed(300, 400, QImage::Format_ARGB32_Premultiplied), whole(composed);
    const Color background = Color::black();
    frame.present(renderer, composed, before, damage_everything(before, window_size), background);
    renderer.present(whole, after, Damage::everything(), background);  // the new picture known to the renderer
    const Damage d = damage_between(before, after, window_size);
    ASSERT_TRUE(d.beneath);
    ASSERT_FALSE(d.full);
    frame.present(renderer, composed, after, d, background);
    EXPECT_EQ(differing(composed, whole), 0);
  }
}

// The passes that take the window into the picture under a layer write
// what the painter writes for a dimmed backdrop painted over a copy of the
// window and for opaque boxes filled beside it: every value of every
// channel under every alpha, at odd places and widths, where the backdrop's
// rectangles overlap; the picture keeps the window's own pixels. The pass
// that dims from the picture kept writes the same.
TEST(Damage, AWindowTakenInOnePassMatchesThePainterOverACopyOfTheWindow) {
  tk::testing::ensure_application();
  QImage window(263, 256, QImage::Format_ARGB32_Premultiplied);
  for (int y = 0; y < 256; ++y)
    for (int x = 0; x < 263; ++x) {
      const uint a = uint(y);
      window.setPixel(x, y, qRgba(uint(x) % (a + 1), uint(x * 7 + 3) % (a + 1), uint(255 - x) % (a + 1), a));
    }
  const std::vector<Rect> rects{{3, 1, 201, 120}, {150, 50, 111, 199}, {0, 200, 7, 56}};
  const std::vector<Rect> filled{{20, 130, 100, 60}, {9, 125, 13, 3}};
  const std::vector<Color> fills{Color::rgb8(0x38, 0x3a, 0x40), Color::rgb8(0xf0, 0x10, 0x80)};
  QRegion region;
  for (const Rect& r : rects) region += QRect(int(r.x), int(r.y), int(r.width), int(r.height));
  for (const Color veil : {Color{0, 0, 0, 0.55f}, Color{0.2f, 0.4f, 0.9f, 0.3f}, Color{1, 1, 1, 0.9f}, Color{0, 0, 0, 0.004f}}) {
    SCOPED_TRACE(veil.a);
    QImage painted = window.copy();
    {
      QPainter p(&painted);
      p.setClipRegion(region);
      p.fillRect(painted.rect(), render::to_qcolor(veil));
      p.setClipping(false);
      for (std::size_t i = 0; i < filled.size(); ++i)
        p.fillRect(QRectF(filled[i].x, filled[i].y, filled[i].width, filled[i].height), render::to_qcolor(fills[i]));
    }
    for (const bool with_fills : {false, true}) {
      SCOPED_TRACE(with_fills ? "with boxes filled" : "dimmed alone");
      QImage taken = window.copy(), picture;
      render::ImageSurfaces one_pass(taken, picture);
      one_pass.make_picture();
      render::Underlay::Surfaces::Taking taking{rects, veil};
      if (with_fills) taking.filled = filled, taking.fills = fills;
      ASSERT_TRUE(one_pass.take_window(taking));
      EXPECT_EQ(differing(picture, window), 0) << "the picture under the layer";
      QImage expected = painted.copy();
      if (!with_fills)
        for (const Rect& f : filled)
          for (int y = int(f.y); y < int(f.bottom()); ++y)
            for (int x = int(f.x); x < int(f.right()); ++x) expected.setPixel(x, y, window.pixel(x, y));
      EXPECT_EQ(differing(taken, expected), 0) << "taken in one pass";
    }

    QImage dimmed(window.size(), window.format()), kept = window.copy();
    dimmed.fill(Qt::red);
    render::ImageSurfaces from_picture(dimmed, kept);
    ASSERT_TRUE(from_picture.veil_into_window(rects, veil));
    int wrong = 0;
    for (const QRect& r : region)
      for (int y = r.top(); y <= r.bottom(); ++y)
        for (int x = r.left(); x <= r.right(); ++x) wrong += dimmed.pixel(x, y) != painted.pixel(x, y);
    EXPECT_EQ(wrong, 0) << "dimmed from the picture kept";
    EXPECT_EQ(dimmed.pixel(262, 0), QColor(Qt::red).rgba()) << "nothing beside the rectangles";
  }
}

// Which command a repaint of a small rectangle starts from: the last box of
// one opaque colour that hides everything under it there.
TEST(Damage, ARepaintStartsAtTheLastOpaqueBoxThatHidesTheRectangle) {
  const Rect small{150, 150, 20, 20};
  const Quad box{{100, 100, 200, 200}, {Color::rgb8(0x80, 0x80, 0x80), 2, Radius(12)}, {}};
  const Color grey = Color::rgb8(0x30, 0x30, 0x30);
  struct Case {
    const char* what;
    std::function<void(DisplayList&)> draw;
    Rect area;
    std::size_t first;  // counted from the gradient under everything
  };
  const std::vector<Case> cases{
      {"an opaque box", [&](DisplayList& l) { l.fill_quad(box, grey); }, small, 1},
      {"its border and rounded corner", [&](DisplayList& l) { l.fill_quad(box, grey); }, {101, 101, 8, 8}, 0},
      {"beside it", [&](DisplayList& l) { l.fill_quad(box, grey); }, {290, 150, 20, 20}, 0},
      {"a see-through box", [&](DisplayList& l) { l.fill_quad(box, Color{0.2f, 0.2f, 0.2f, 0.5f}); }, small, 0},
      {"an opaque box in a layer that blends",
       [&](DisplayList& l) { l.with_layer({0, 0, 400, 400}, [&] { l.fill_quad(box, grey); }, 0.5f); }, small, 0},
      {"an opaque box in a rounded clip",
       [&](DisplayList& l) { l.with_clip({140, 140, 40, 40}, [&] { l.fill_quad(box, grey); }, Radius(20)); }, small, 0},
      {"an opaque box clipped short of it",
       [&](DisplayList& l) { l.with_clip({100, 100, 60, 200}, [&] { l.fill_quad(box, grey); }); }, small, 0},
      {"the later of two boxes",
       [&](DisplayList& l) {
         l.fill_quad(box, grey);
         l.fill_quad(Quad{{120, 120, 100, 100}}, Color::rgb8(0x10, 0x90, 0x10));
       },
       small, 2},
  };
  for (const Case& c : cases) {
    DisplayList list;
    list.fill_quad(Quad{{0, 0, 400, 400}}, Gradient(1).add_stop(0, Color::black()).add_stop(1, Color::white()));
    c.draw(list);
    EXPECT_EQ(first_visible(list, c.area), c.first) << c.what;
  }
}

// Under a page, what the page hides is looked for among the page's own
// commands alone: an opaque picture of the screen beneath cuts the part no
// more, a part no box of the page covers starts at the page, and a box in a
// layer the page blends hides nothing.
TEST(Damage, WhereALayerHidesWhatLiesUnderItIsFoundInTheLayerAlone) {
  const Image photo = Image::from_rgba(100, 100, std::vector<std::uint8_t>(100 * 100 * 4, 0xff));
  const auto opaque = [&](const draw::Picture& d) { return d.image == photo; };
  const Color grey = Color::rgb8(0x30, 0x30, 0x30), green = Color::rgb8(0x10, 0x90, 0x10);
  DisplayList list;
  list.fill_quad(Quad{{0, 0, 400, 400}}, Gradient(1).add_stop(0, Color::black()).add_stop(1, Color::white()));
  list.draw_image(photo, {50, 60, 200, 150}, {});  // the screen beneath: 0 and 1
  list.fill_quad(Quad{{0, 40, 400, 360}}, grey);  // the page, from 2 on
  list.with_layer({0, 0, 400, 400}, [&] { list.fill_quad(Quad{{200, 200, 100, 100}}, green); }, 0.5f);
  const std::size_t page = 2;
  const Rect area{20, 60, 300, 200};
  const std::vector<VisiblePart> parts = visible_parts(list, area, list.commands().size(), opaque, page);
  ASSERT_EQ(parts.size(), 1u) << "not cut by the picture the page hides";
  EXPECT_EQ(parts[0], (VisiblePart{area, page}));
  EXPECT_GT(visible_parts(list, area, list.commands().size(), opaque).size(), 1u) << "cut when the screen counts";
  std::array<VisiblePart, 3> firsts{VisiblePart{area}, VisiblePart{{0, 0, 400, 30}}, VisiblePart{{210, 210, 50, 50}}};
  first_visible(list, firsts, page);
  EXPECT_EQ(firsts[0].first, page) << "under the page";
  EXPECT_EQ(firsts[1].first, page) << "above it, where nothing of it is";
  EXPECT_EQ(firsts[2].first, page) << "the box in the layer that blends";
  EXPECT_EQ(hidden_part(list, area, page), area);
}

// Which commands a repaint draws where an opaque picture lies: from the
// picture on where it hides everything under it, clear of the rounded
// corners of the clip it is drawn in; from the box under it elsewhere.
TEST(Damage, ARepaintUnderAnOpaquePictureStartsAtThePictureClearOfItsRoundedCorners) {
  const Image frame = Image::from_rgba(200, 100, std::vector<std::uint8_t>(200 * 100 * 4, 0xff));
  const Rect tile{50, 50, 200, 100}, area = tile;
  const auto opaque = [&](const draw::Picture& d) { return d.image == frame; };
  struct Case {
    const char* what;
    std::function<void(DisplayList&)> draw;
    std::function<bool(const draw::Picture&)> opaque;
    std::vector<VisiblePart> parts;
    Rect area{50, 50, 200, 100};
  };
  const auto picture = [&](DisplayList& l, ImageDraw how = {}) { l.draw_image(frame, tile, how); };
  const std::vector<Case> cases{
      {"straight", [&](DisplayList& l) { picture(l); }, opaque, {{area, 2}}},
      {"in a rounded clip: the corners' columns from the box",
       [&](DisplayList& l) { l.with_clip(tile, [&] { picture(l); }, Radius(10)); }, opaque,
       {{{61, 50, 178, 100}, 3}, {{50, 50, 11, 100}, 1}, {{239, 50, 11, 100}, 1}}},
      {"between pixels: the pixels it covers whole",
       [&](DisplayList& l) { l.draw_image(frame, {50.4f, 50.6f, 200, 100}, {}); }, opaque,
       {{{51, 51, 199, 99}, 2}, {{50, 50, 201, 1}, 1}, {{50, 150, 201, 1}, 1}, {{50, 51, 1, 99}, 1}, {{250, 51, 1, 99}, 1}},
       {50, 50, 201, 101}},
      {"see-through", [&](DisplayList& l) { picture(l); }, [](const draw::Picture&) { return false; }, {{area, 1}}},
      {"its own rounded corners", [&](DisplayList& l) { picture(l, {.radius = Radius(10)}); }, opaque, {{area, 1}}},
      {"faded", [&](DisplayList& l) { picture(l, {.opacity = 0.5f}); }, opaque, {{area, 1}}},
      {"in a layer that blends", [&](DisplayList& l) { l.with_layer(tile, [&] { picture(l); }, 0.5f); }, opaque,
       {{area, 1}}},
      {"a box over part of it",
       [&](DisplayList& l) {
         picture(l);
         l.fill_quad(Quad{{40, 40, 220, 120}}, Color::rgb8(0x10, 0x90, 0x10));
       },
       opaque, {{area, 3}}},
  };
  for (const Case& c : cases) {
    DisplayList list;
    list.fill_quad(Quad{{0, 0, 400, 400}}, Gradient(1).add_stop(0, Color::black()).add_stop(1, Color::white()));
    list.fill_quad(Quad{{20, 20, 300, 300}}, Color::rgb8(0x30, 0x30, 0x30));
    c.draw(list);
    EXPECT_EQ(visible_parts(list, c.area, std::size_t(-1), c.opaque), c.parts) << c.what;
  }
}

// A part drawn again that an opaque box covers whole starts from the box,
// though it reaches the box's border band or the straight edge of a rounded
// clip the box is drawn in: the box paints every pixel of it over whatever
// lies under it. Pixels the box covers only in part, its rounded corners
// and those of the clip, and a box in a layer that blends do not hide.
TEST(Damage, APartInsideAnOpaqueBoxStartsAtTheBoxItsBorderAndClipEdgesIncluded) {
  const Color grey = Color::rgb8(0x30, 0x30, 0x30);
  const Quad bordered{{100, 100, 200, 200}, {Color::rgb8(0x80, 0x80, 0x80), 2, Radius(12)}, {}};
  const auto box = [&](Rect bounds, bool snap = true) {
    return [=](DisplayList& l) { l.fill_quad(Quad{bounds, {}, {}, snap}, grey); };
  };
  struct Case {
    const char* what;
    std::function<void(DisplayList&)> draw;
    Rect area;
    std::size_t first;  // counted from the gradient under everything
  };
  const std::vector<Case> cases{
      {"across its border band", [&](DisplayList& l) { l.fill_quad(bordered, grey); }, {100, 150, 20, 20}, 1},
      {"across a see-through border band",
       [&](DisplayList& l) {
         Quad q = bordered;
         q.border.color.a = 0.5f;
         l.fill_quad(q, grey);
       },
       {100, 150, 20, 20}, 1},
      {"in its rounded corner", [&](DisplayList& l) { l.fill_quad(bordered, grey); }, {100, 100, 10, 10}, 0},
      {"across a rounded clip's straight edge",
       [&](DisplayList& l) { l.with_clip({100, 100, 200, 200}, [&] { box({80, 80, 240, 240})(l); }, Radius(10)); },
       {100, 150, 20, 20}, 2},
      {"in a rounded clip's corner",
       [&](DisplayList& l) { l.with_clip({100, 100, 200, 200}, [&] { box({80, 80, 240, 240})(l); }, Radius(10)); },
       {100, 100, 8, 8}, 0},
      {"between pixels, the edge pixel half covered", box({100.5f, 100.5f, 100, 100}, false), {100, 150, 10, 10}, 0},
      {"between pixels, the pixels covered whole", box({100.5f, 100.5f, 100, 100}, false), {101, 150, 10, 10}, 1},
      {"snapped out to the pixel's edge", box({100.4f, 100.4f, 100, 100}), {100, 150, 10, 10}, 1},
      {"snapped in past the pixel", box({100.6f, 100.6f, 100, 100}), {100, 150, 10, 10}, 0},
      {"scaled by a transform",
       [&](DisplayList& l) { l.with_transform({2, {}}, [&] { l.fill_quad(bordered, grey); }); },
       {200, 300, 20, 20}, 2},
      {"in a layer that blends",
       [&](DisplayList& l) { l.with_layer({0, 0, 400, 400}, [&] { l.fill_quad(bordered, grey); }, 0.5f); },
       {100, 150, 20, 20}, 0},
  };
  for (const Case& c : cases) {
    DisplayList list;
    list.fill_quad(Quad{{0, 0, 800, 800}}, Gradient(1).add_stop(0, Color::black()).add_stop(1, Color::white()));
    c.draw(list);
    const auto none = [](const draw::Picture&) { return false; };
    EXPECT_EQ(visible_parts(list, c.area, std::size_t(-1), none), (std::vector<VisiblePart>{{c.area, c.first}}))
        << c.what;
  }
}

// Two video tiles at fractional places, each its picture in a clip with
// rounded corners of a bordered box (the second's larger than the tile), a
// caption over the picture, and a dimmed dialog over them when asked. The
// pictures come at the size shown, a frame replaced by the next as a
// call's are.
namespace tiles {
struct Frame {
  int tile;
  std::uint8_t tint;
  std::uint32_t width = 196, height = 146;
  std::uint8_t alpha = 0xff;
};
struct Ring {
  bool on;
};
struct Dim {
  bool on;
};
using Msg = std::variant<Frame, Ring, Dim>;
struct State {
  bool ring = false, dim = false;
};

Image frame(const Frame& f) {
  std::vector<std::uint8_t> px(std::size_t(f.width) * f.height * 4);
  for (std::uint32_t y = 0; y < f.height; ++y)
    for (std::uint32_t x = 0; x < f.width; ++x) {
      std::uint8_t* p = &px[(std::size_t(y) * f.width + x) * 4];
      p[0] = std::uint8_t(f.tint + 90 * x / f.width), p[1] = std::uint8_t(40 + 120 * y / f.height), p[2] = f.tint, p[3] = f.alpha;
    }
  return Image::from_rgba(f.width, f.height, std::move(px));
}

Application<State, Msg> app(std::array<std::shared_ptr<ImageFeed>, 2> feeds) {
  Application<State, Msg> a;
  a.boot = [] { return std::pair{State{}, window::open({.size = {300, 400}}).discard<Msg>()}; };
  a.update = [feeds](State& s, Msg m) -> Task<Msg> {
    if (auto* f = std::get_if<Frame>(&m)) feeds[std::size_t(f->tile)]->show(frame(*f));
    if (auto* r = std::get_if<Ring>(&m)) s.ring = r->on;
    if (auto* d = std::get_if<Dim>(&m)) s.dim = d->on;
    return {};
  };
  a.view = [feeds](State& s, WindowId) -> Element<Msg> {
    auto tile = [&](int i) {
      const bool ring = i == 0 && s.ring;
      auto caption = container<Msg>(text("Pessoa " + std::to_string(i + 1)).size(12)).padding(Padding(3, 6)).style(
          [](const Theme&, ContainerStatus) {
            ContainerStyle c;
            c.background = Color{0, 0, 0, 0.5f};
            c.border.radius = Radius(6);
            return c;
          });
      // The first tile's picture inside its border; the second's larger
      // than the tile, cut by the tile's edges between pixels.
      auto picture = i == 0 ? image(feeds[0]).width(Length::fill()).height(Length::fill())
                            : image(feeds[1]).width(Length::fixed(210)).height(Length::fixed(160));
      auto layers = stack<Msg>({container<Msg>(picture.into<Msg>()).width(Length::fill()).height(Length::fill()).center().into(),
                                container<Msg>(caption).width(Length::fill()).height(Length::fill()).padding(8).align_y(Alignment::End).into()});
      return container<Msg>(layers).width(Length::fixed(200)).height(Length::fixed(150)).padding(i == 0 ? 2 : 0).clip(true).style(
          [ring](const Theme&, ContainerStatus) {
            ContainerStyle c;
            c.background = Color::rgb8(0x2a, 0x2c, 0x30);
            c.border = {ring ? Color::rgb8(0x30, 0xc0, 0x60) : Color::rgb8(0x50, 0x54, 0x5c), 2, Radius(12)};
            c.snap = false;
            return c;
          });
    };
    auto column = container<Msg>(tk::column<Msg>({tile(0).into(), tile(1).into()}).spacing(9.3f))
                      .width(Length::fill())
                      .height(Length::fill())
                      .padding(Padding(12.4f, 0, 0, 10.6f));
    std::vector<Element<Msg>> layers{column.into()};
    if (s.dim) layers.push_back(feed_scene::dialog_layer({feed_scene::Dialog::Kind::dimmed}).map([](feed_scene::Msg) { return Msg{}; }));
    return stack<Msg>(std::move(layers));
  };
  return a;
}
}  // namespace tiles

// A new frame in one tile draws that tile's picture alone again; drawn so
// over the picture before, partly from the picture on, the window matches
// the window drawn whole (straight, and composed over the picture kept
// under a dialog): the rounded corners, the border, the ring and the
// caption over the video as they are. Frames of another size, and one that
// is see-through, are drawn under the same check.
TEST(Damage, ANewFrameInOneTileDrawsThatTileAloneAndMatchesTheWindowDrawnWhole) {
  std::array<std::shared_ptr<ImageFeed>, 2> feeds{std::make_shared<ImageFeed>(tiles::frame({0, 40})),
                                                  std::make_shared<ImageFeed>(tiles::frame({1, 90, 210, 160}))};
  tk::testing::Harness h(tiles::app(feeds));
  ThreeWays drawn;
  h.frame();
  drawn.draw(h);
  // The tiles' boxes: 10.6 .. 210.6 across, 12.4 .. 162.4 and 171.7 .. 321.7 down.
  const Rect boxes[] = {{10.6f, 12.4f, 200, 150}, {10.6f, 171.7f, 200, 150}};
  struct Step {
    const char* what;
    tiles::Msg m;
    int tile = -1;  // the only tile drawn again
  };
  const Step steps[] = {
      {"a frame in the first tile", tiles::Frame{0, 60}, 0},
      {"a frame in the second tile", tiles::Frame{1, 120, 210, 160}, 1},
      {"the first tile's speaking ring", tiles::Ring{true}},
      {"a frame in the ringed tile", tiles::Frame{0, 80}, 0},
      {"a larger frame, scaled to the tile", tiles::Frame{0, 30, 392, 292}, 0},
      {"a see-through frame", tiles::Frame{1, 150, 210, 160, 0x80}, 1},
      {"an opaque frame over it", tiles::Frame{1, 70, 210, 160}, 1},
      {"a dialog over the tiles", tiles::Dim{true}},
      {"a frame under the dialog", tiles::Frame{0, 100}},
      {"the dialog closed", tiles::Dim{false}},
      {"a frame after it", tiles::Frame{1, 110, 210, 160}, 1},
  };
  for (const Step& step : steps) {
    SCOPED_TRACE(step.what);
    h.deliver(step.m);
    h.frame();
    const Damage& d = h.damage(h.main());
    if (step.tile >= 0) {
      const Rect box = boxes[step.tile];
      ASSERT_FALSE(d.full);
      ASSERT_FALSE(d.rects.empty());
      EXPECT_TRUE(d.moves.empty());
      const Rect drawn = bounds_of(d);
      EXPECT_GE(drawn.x, std::floor(box.x));
      EXPECT_GE(drawn.y, std::floor(box.y));
      EXPECT_LE(drawn.right(), std::ceil(box.right()));
      EXPECT_LE(drawn.bottom(), std::ceil(box.bottom()));
    }
    drawn.draw(h);
    EXPECT_EQ(differing(drawn.kept, drawn.whole), 0);
    EXPECT_EQ(differing(drawn.composed, drawn.whole), 0);
  }
}

// The feed in a panel with a border, rounded corners and a shadow, flush
// with the panel's right and bottom edges, as a chat pane holds its feed:
// the list's area takes in part of the border and a rounded corner.
Application<Feed, Msg> panel_app(float border_alpha = 1) {
  Application<Feed, Msg> app = feed_app();
  app.view = [border_alpha](Feed& f, WindowId) -> Element<Msg> {
    auto panel = container<Msg>(feed_list(f)).width(Length::fill()).height(Length::fill()).padding(Padding(6, 0, 0, 8)).style(
        [border_alpha](const Theme& t, ContainerStatus) {
          ContainerStyle s;
          s.background = t.palette().background;
          s.border = {Color{0.8f, 0.25f, 0.25f, border_alpha}, 2, Radius(14)};
          s.shadow = {Color{0, 0, 0, 0.5f}, 0, 3, 10};
          return s;
        });
    return container<Msg>(panel).width(Length::fill()).height(Length::fill()).padding(12).style(
        [](const Theme&, ContainerStatus) {
          ContainerStyle s;
          s.background = Color::rgb8(0x20, 0x60, 0x30);
          return s;
        });
  };
  return app;
}

// Scrolls in the panel, up and down, with what each frame drew kept and
// compared with the frame drawn whole. An opaque border beside the list
// looks the same all along a scroll and moves with it; a see-through one
// shows what lies under it and is drawn again.
TEST(Damage, AScrollInABorderedPanelMovesWhatLooksTheSameAlongItAndMatchesAWholeDrawing) {
  for (const float border_alpha : {1.0f, 0.5f}) {
    SCOPED_TRACE(border_alpha);
    tk::testing::Harness h(panel_app(border_alpha));
    render::Renderer renderer([](std::function<void()> f) { f(); }, [] {});
    QImage kept(300, 400, QImage::Format_ARGB32_Premultiplied), whole(kept);
    const Color background = Theme::dark().palette().background;
    h.frame();
    renderer.present(kept, h.display_list(h.main()), h.damage(h.main()), background);
    h.move_to({150, 300});
    for (const float dy : {70.f, 90.f, -40.f, 120.f, -150.f}) {
      wheel(h, dy);
      const Damage& d = h.damage(h.main());
      SCOPED_TRACE(dy);
      EXPECT_FALSE(d.full);
      ASSERT_EQ(d.moves.size(), 1u);
      EXPECT_EQ(d.moves[0].delta, (Vector{0, dy}));
      // Clear of the panel's rounded corners; of its border too, unless the
      // border is opaque.
      const Rect& moved = d.moves[0].area;
      EXPECT_GE(moved.x, 12 + 8);
      if (border_alpha == 1) EXPECT_EQ(moved.right(), 300 - 12);
      else EXPECT_LE(moved.right(), 300 - 12 - 2);
      EXPECT_LE(moved.bottom(), 400 - 12 - 14);
      // The strip uncovered, the edges left out of the move, the scrollbar and
      // two rows: not the box they span.
      EXPECT_LT(d.repainted_area(h.size(h.main())), 300 * 400 / 2);
      renderer.present(kept, h.display_list(h.main()), d, background);
      renderer.present(whole, h.display_list(h.main()), Damage::everything(), background);
      int differing = 0;
      for (int y = 0; y < 400; ++y)
        for (int x = 0; x < 300; ++x) differing += kept.pixel(x, y) != whole.pixel(x, y);
      EXPECT_EQ(differing, 0);
    }
  }
}

// A wide, low list at the bottom of a card with rounded corners that clips
// it, under a heading in the card, as a table of a settings page: the
// list's area reaches the card's bottom corners and not its top ones.
Application<Feed, Msg> card_table_app() {
  Application<Feed, Msg> app = feed_app();
  app.view = [](Feed& f, WindowId) -> Element<Msg> {
    auto card = container<Msg>(column<Msg>({space(Length::fill(), Length::fixed(250)).into<Msg>(), feed_list(f)}))
                    .width(Length::fill())
                    .height(Length::fill())
                    .clip(true)
                    .style([](const Theme& t, ContainerStatus) {
                      ContainerStyle s;
                      s.background = t.palette().background;
                      s.border = {Color::rgb8(0x60, 0x66, 0x70), 1, Radius(12)};
                      return s;
                    });
    return container<Msg>(card).width(Length::fill()).height(Length::fill()).padding(12).style(opaque_page);
  };
  return app;
}

// Its pixels move across the list's whole breadth: what stays is the rows by the bottom corners, beside the
// strip the move uncovers, not two columns the whole length of the move.
// Drawn from the damage, the window matches the frame drawn whole.
TEST(Damage, AScrollAtTheBottomOfARoundedCardMovesTheListsWholeBreadth) {
  tk::testing::Harness h(card_table_app());
  ThreeWays drawn;
  h.frame();
  drawn.draw(h);
  for (const float dy : {40.f, -40.f, 70.f}) {
    SCOPED_TRACE(dy);
    h.scroll({150, 330}, {ScrollDelta::Unit::Pixels, 0, dy});
    h.frame();
    const Damage& d = h.damage(h.main());
    EXPECT_FALSE(d.full);
    ASSERT_EQ(d.moves.size(), 1u);
    EXPECT_EQ(d.moves[0].delta, (Vector{0, dy}));
    const Rect& moved = d.moves[0].area;
    // The card's border is a pixel wide inside the page's padding.
    EXPECT_EQ(moved.x, 12.f + 1);
    EXPECT_EQ(moved.right(), 300.f - 12 - 1);
    EXPECT_LE(moved.bottom(), 400.f - 12 - 12);
    for (const Rect& r : d.rects) EXPECT_LT(r.height, moved.height) << "a column beside the move";
    drawn.draw(h);
    EXPECT_EQ(differing(drawn.kept, drawn.whole), 0);
    EXPECT_EQ(differing(drawn.composed, drawn.whole), 0);
  }
}

// A list on a page of one opaque colour laid over the feed, as a settings
// page lies over the screen: what the page hides does not keep the list
// from moving its pixels.
Application<Feed, Msg> page_app() {
  Application<Feed, Msg> app = feed_app();
  app.view = [](Feed& f, WindowId) -> Element<Msg> {
    auto rows = virtual_list<Msg>(
                    std::size_t(f.rows), [](std::size_t i) { return ElementKey(i); },
                    [](std::size_t i) { return feed_row(int(i), false, 0, 0); })
                    .id("page list");
    auto page =
        container<Msg>(rows).width(Length::fill()).height(Length::fill()).padding(10).style(opaque_page);
    return stack<Msg>({feed_list(f), page.into()});
  };
  return app;
}

TEST(Damage, AScrollOnAnOpaquePageMovesItsPixelsWhateverThePageHides) {
  tk::testing::Harness h(page_app());
  ThreeWays drawn;
  h.frame();
  drawn.draw(h);
  for (const float dy : {-70.f, -90.f, 40.f}) {
    SCOPED_TRACE(dy);
    wheel(h, dy);
    const Damage& d = h.damage(h.main());
    EXPECT_FALSE(d.full);
    ASSERT_EQ(d.moves.size(), 1u);
    EXPECT_EQ(d.moves[0].delta, (Vector{0, dy}));
    EXPECT_LT(d.repainted_area(h.size(h.main())), 300 * 400 / 2);
    drawn.draw(h);
    EXPECT_EQ(differing(drawn.kept, drawn.whole), 0);
    EXPECT_EQ(differing(drawn.composed, drawn.whole), 0);
  }
}

}  // namespace

// A large panel with a border, rounded corners and a shadow, and a change
// beside one of its corners: each part drawn again is drawn into the
// window's pixels there alone (the painter works a shape out over its
// whole device, the panel as large as the window), and the window then
// matches the frame drawn whole, with what lies in the part as it is: the
// panel's corner, border and shadow, a gradient, a layer that blends, a
// rounded clip, a box between pixels and an opaque picture.
TEST(Damage, APartDrawnAgainBesideALargePanelsCornerMatchesTheWindowDrawnWhole) {
  const Color panel_colour = Color::rgb8(0xf4, 0xf4, 0xf6), edge = Color::rgb8(0x9a, 0x9c, 0xa4);
  const Quad panel{{24.f, 18.f, 560.f, 460.f}, {edge, 2, Radius(16)}, {Color{0, 0, 0, 0.4f}, 0, 4, 12}};
  std::vector<std::uint8_t> px(40 * 30 * 4);
  for (std::size_t i = 0; i < px.size(); i += 4) px[i] = std::uint8_t(i % 251), px[i + 1] = 90, px[i + 2] = 200, px[i + 3] = 0xff;
  const Image picture = Image::from_rgba(40, 30, std::move(px));
  const Color green = Color::rgb8(0x30, 0xa0, 0x50);
  struct Case {
    const char* what;
    std::function<void(DisplayList&)> change;
  };
  const std::vector<Case> cases{
      {"a box in the corner", [&](DisplayList& l) { l.fill_quad(Quad{{560, 22, 20, 14}, {}, {}}, green); }},
      {"a rounded box across the border",
       [&](DisplayList& l) { l.fill_quad(Quad{{566, 30, 30, 30}, {Color::black(), 1, Radius(10)}, {}}, green); }},
      {"a box between pixels",
       [&](DisplayList& l) { l.fill_quad(Quad{{561.3f, 470.6f, 17.2f, 11.5f}, {}, {}, false}, green); }},
      {"a gradient",
       [&](DisplayList& l) {
         l.fill_quad(Quad{{540, 440, 50, 44}, {{}, 0, Radius(8)}, {}},
                     Gradient(1).add_stop(0, Color::black()).add_stop(1, Color::white()));
       }},
      {"a layer that blends",
       [&](DisplayList& l) {
         l.with_layer({520, 10, 80, 60}, [&] {
           l.fill_quad(Quad{{530, 14, 50, 40}, {{}, 0, Radius(6)}, {}}, green);
           l.fill_quad(Quad{{550, 24, 40, 30}}, Color::rgb8(0xc0, 0x30, 0x30));
         }, 0.5f);
       }},
      {"a rounded clip", [&](DisplayList& l) { l.with_clip({20, 440, 40, 40}, [&] { l.fill_quad(Quad{{10, 430, 60, 60}}, green); }, Radius(14)); }},
      {"an opaque picture", [&](DisplayList& l) { l.draw_image(picture, {550, 450, 40, 30}, {}); }},
  };
  render::Renderer renderer([](std::function<void()> f) { f(); }, [] {});
  const Color background = Color::rgb8(0x20, 0x22, 0x28);
  const Size window{640, 500};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    auto frame = [&](bool changed) {
      DisplayList l;
      l.fill_quad(panel, panel_colour);
      l.fill_quad(Quad{{60, 60, 300, 40}, {{}, 0, Radius(6)}, {}}, Color::rgb8(0xdd, 0xde, 0xe4));
      if (changed) c.change(l);
      return l;
    };
    const DisplayList before = frame(false), after = frame(true);
    QImage kept(int(window.width), int(window.height), QImage::Format_ARGB32_Premultiplied), whole(kept);
    // Twice, so that what the renderer keeps of a picture is in use too.
    for (int i = 0; i < 2; ++i) {
      renderer.present(kept, before, Damage::everything(), background);
      const Damage d = damage_between(before, after, window);
      ASSERT_FALSE(d.full);
      ASSERT_FALSE(d.rects.empty());
      EXPECT_LT(d.repainted_area(window), 0.1f * window.width * window.height);
      renderer.present(kept, after, d, background);
      renderer.present(whole, after, Damage::everything(), background);
      EXPECT_EQ(differing(kept, whole), 0);
    }
  }
}

// A box that grows or shrinks between two frames with the same look at the
// same top left corner draws its pixels again only at the edges that move:
// plain, with a rounded border, see-through over stripes, between pixels,
// in a clip that narrows, in a rounded clip. A pill whose rounding follows
// its size, and a box whose left edge moves, are drawn as the frames ask
// too; each window matches the window drawn whole.
TEST(Damage, ABoxThatGrowsOrShrinksIsDrawnAgainOnlyAtTheEdgesThatMove) {
  const Color fill = Color::rgb8(0x3a, 0x6e, 0xa5), edge = Color::rgb8(0xe0, 0xc0, 0x40);
  struct Frame {
    Rect box;
    Rect clip{0, 0, 640, 500};
  };
  struct Case {
    const char* what;
    Frame before, after;
    Border border{};
    Color colour = Color::rgb8(0x3a, 0x6e, 0xa5);
    Radius clip_radius{};
    float most = 0.25f;  // of the boxes' area drawn again; 0: no bound
  };
  const Case cases[] = {
      {"plain, narrower", {{40, 40, 500, 300}}, {{40, 40, 380, 300}}},
      {"plain, wider and taller", {{40, 40, 380, 250}}, {{40, 40, 500, 300}}, {}, fill, {}, 0.3f},
      {"a rounded border, shorter", {{40, 40, 500, 300}}, {{40, 40, 500, 220}}, {edge, 2, Radius(12)}},
      {"see-through with a border over stripes",
       {{40, 40, 500, 300}},
       {{40, 40, 420, 300}},
       {edge, 1, Radius(4)},
       Color{0.2f, 0.4f, 0.9f, 0.4f}},
      {"between pixels", {{40.4f, 40.6f, 500.3f, 300.2f}}, {{40.4f, 40.6f, 377.7f, 300.2f}}, {edge, 1.5f, Radius(6.5f)}},
      {"in a clip that narrows", {{40, 40, 500, 300}, {0, 0, 600, 500}}, {{40, 40, 500, 300}, {0, 0, 470, 500}}},
      {"in a rounded clip", {{40, 40, 500, 300}, {20, 20, 560, 400}}, {{40, 40, 400, 300}, {20, 20, 560, 400}}, {}, fill,
       Radius(16)},
      {"a pill narrower than it is tall", {{40, 40, 400, 60}}, {{40, 40, 50, 60}}, {edge, 1, Radius(999)}, fill, {}, 0},
      {"its left edge moves", {{40, 40, 500, 300}}, {{140, 40, 400, 300}}, {edge, 1, Radius(8)}, fill, {}, 0},
  };
  render::Renderer renderer([](std::function<void()> f) { f(); }, [] {});
  const Color background = Color::rgb8(0x20, 0x22, 0x28);
  const Size window{640, 500};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    auto frame = [&](const Frame& f) {
      DisplayList l;
      for (float y = 52; y < 360; y += 24) l.fill_quad(Quad{{30, y, 560, 10}}, Color::rgb8(0x90, 0x30, 0x50));
      l.with_clip(f.clip, [&] { l.fill_quad(Quad{f.box, c.border, {}}, c.colour); }, c.clip_radius);
      return l;
    };
    const DisplayList before = frame(c.before), after = frame(c.after);
    QImage kept(int(window.width), int(window.height), QImage::Format_ARGB32_Premultiplied), whole(kept);
    renderer.present(kept, before, Damage::everything(), background);
    const Damage d = damage_between(before, after, window);
    if (c.most > 0) {
      ASSERT_FALSE(d.full);
      const float boxes = c.before.box.width * c.before.box.height + c.after.box.width * c.after.box.height;
      EXPECT_LT(d.repainted_area(window), c.most * boxes);
      EXPECT_FALSE(d.repaints({200, 200})) << "the middle of the box";
    }
    renderer.present(kept, after, d, background);
    renderer.present(whole, after, Damage::everything(), background);
    EXPECT_EQ(differing(kept, whole), 0);
  }
}

// A panel opens at the right and the header's icon moves out of its way,
// to just beside it: the icon is drawn again where it went and the panel
// where it opened, but not the band of unchanged rows beside the panel,
// which the small icon merged with the large panel would bring in.
TEST(Damage, AnIconMovedBesideAnOpeningPanelDrawsNotTheBandBesideIt) {
  const Size window{640, 500};
  const Rect panel{420, 0, 200, 500};
  auto frame = [&](bool open) {
    DisplayList l;
    for (float y = 52; y < 480; y += 24) l.fill_quad(Quad{{10, y, 600, 10}}, Color::rgb8(0x90, 0x30, 0x50));
    if (open) l.fill_quad(Quad{panel, {Color::rgb8(0xe0, 0xc0, 0x40), 1, Radius(8)}, {}}, Color::rgb8(0x3a, 0x6e, 0xa5));
    l.fill_quad(Quad{{open ? 394.0f : 594.0f, 20, 20, 20}}, Color::rgb8(0x40, 0xa0, 0x60));
    return l;
  };
  const DisplayList closed = frame(false), opened = frame(true);
  render::Renderer renderer([](std::function<void()> f) { f(); }, [] {});
  const Color background = Color::rgb8(0x20, 0x22, 0x28);
  QImage kept(int(window.width), int(window.height), QImage::Format_ARGB32_Premultiplied), whole(kept);
  renderer.present(kept, closed, Damage::everything(), background);
  const Damage d = damage_between(closed, opened, window);
  ASSERT_FALSE(d.full);
  EXPECT_TRUE(d.repaints({400, 30})) << "the icon where it went";
  EXPECT_TRUE(d.repaints({500, 300})) << "the panel";
  EXPECT_FALSE(d.repaints({404, 57})) << "a row beside the panel, below the icon";
  EXPECT_LE(d.repainted_area(window), panel.width * panel.height + 3000) << "the band beside the panel is 26 × 500";
  renderer.present(kept, opened, d, background);
  renderer.present(whole, opened, Damage::everything(), background);
  EXPECT_EQ(differing(kept, whole), 0);
}

// Rectangles drawn again cover the same pixels once each: a menu's
// rectangle over the strip of the row it opened from draws their overlap
// once, not twice.
TEST(Damage, OverlappingRectanglesGiveWayToThoseBeforeThem) {
  struct Case {
    const char* what;
    std::vector<Rect> rects;
  };
  const std::vector<Case> cases{
      {"apart", {{0, 0, 10, 10}, {20, 0, 10, 10}}},
      {"side by side", {{0, 0, 10, 10}, {10, 0, 10, 10}}},
      {"a strip across a tall one", {{30, 0, 20, 60}, {0, 40, 80, 8}}},
      {"one inside another", {{0, 0, 40, 40}, {10, 10, 5, 5}}},
      {"a larger one after a smaller", {{10, 10, 5, 5}, {0, 0, 40, 40}}},
      {"three over each other", {{0, 0, 30, 30}, {20, 20, 30, 30}, {10, 10, 30, 30}}},
      {"the same twice", {{5, 5, 12, 7}, {5, 5, 12, 7}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::vector<Rect> out = without_overlaps(c.rects);
    ASSERT_FALSE(out.empty());
    EXPECT_EQ(out.front(), c.rects.front());
    for (int y = 0; y < 80; ++y)
      for (int x = 0; x < 80; ++x) {
        const Point at{x + 0.5f, y + 0.5f};
        const bool wanted = std::any_of(c.rects.begin(), c.rects.end(), [&](const Rect& r) { return r.contains(at); });
        const auto times = std::count_if(out.begin(), out.end(), [&](const Rect& r) { return r.contains(at); });
        ASSERT_EQ(times, wanted ? 1 : 0) << x << "," << y;
      }
  }
}

// A move is a copy of device pixels: at a scale where its shift is no whole
// number of them, where it changes pixels is drawn again instead, the
// picture under a layer's moves as well.
TEST(Damage, AMoveByAFractionOfADevicePixelIsDrawnAgainInstead) {
  const Rect area{100, 40, 600, 400};
  const std::vector<Rect> bands{{100, 40, 300, 20}, {100, 60, 500, 30}};
  struct Case {
    float ratio, dy;
    bool bands, moved;
  };
  const std::vector<Case> cases{
      {1, 37, false, true},  {2, 37, false, true},      {1.25f, 120, false, true}, {1.5f, -60, false, true},
      {1.25f, 37, false, false}, {1.5f, 37, true, false}, {1.75f, -37, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << "ratio " << c.ratio << " shift " << c.dy << (c.bands ? " in bands" : ""));
    Damage d;
    d.moves.push_back({area, {0, c.dy}, c.bands ? bands : std::vector<Rect>{}});
    d.rects.push_back({100, 440 - 37, 600, 37});
    d.beneath.emplace().moves = d.moves;
    const Damage out = moves_on_device(d, c.ratio);
    EXPECT_EQ(out.moves.empty(), !c.moved);
    EXPECT_EQ(out.beneath->moves.empty(), !c.moved);
    std::vector<Rect> drawn = d.rects;
    if (!c.moved) {
      if (c.bands) drawn.insert(drawn.end(), bands.begin(), bands.end());
      else drawn.push_back(area);
    }
    EXPECT_EQ(out.rects, drawn);
    EXPECT_EQ(out.beneath->rects, c.moved ? std::vector<Rect>{} : std::vector<Rect>(drawn.begin() + 1, drawn.end()));
  }
  EXPECT_TRUE(moves_on_device(Damage::everything(), 1.25f).full);
  // The window drawn whole over the picture under its layer as that picture
  // moves (rows scrolled under a dialog's backdrop): the picture's move by
  // a fraction of a device pixel is drawn again all the same.
  for (const float dy : {40.f, 37.f}) {
    SCOPED_TRACE(::testing::Message() << "the window drawn whole, the picture under its layer shifted " << dy);
    Damage d = Damage::everything();
    d.beneath.emplace().moves.push_back({area, {0, dy}, {}});
    const Damage out = moves_on_device(d, 1.25f);
    EXPECT_TRUE(out.full);
    EXPECT_EQ(out.beneath->moves.empty(), dy == 37.f);
    EXPECT_EQ(out.beneath->rects, dy == 37.f ? std::vector<Rect>{area} : std::vector<Rect>{});
  }
}
