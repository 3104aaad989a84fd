// Canvases: programs drawing in their own coordinates, dashed strokes,
// texts and pictures, and caches that draw again only when asked.

#include <gtest/gtest.h>

#include "tk/testing.hpp"
#include "tk/widgets.hpp"

namespace {

using namespace tk;

const Color red{1, 0, 0, 1};
const Color blue{0, 0, 1, 1};

bool near(Color a, Color b) {
  return std::abs(a.r - b.r) < 0.05f && std::abs(a.g - b.g) < 0.05f && std::abs(a.b - b.b) < 0.05f;
}

// A 24-unit line icon scaled to the canvas: a disc, and a dashed line 4 on
// and 3 off along its top edge.
void icon(paint::Frame& f, const Theme&) {
  const float k = f.width() / 24;
  f.with_transform(Transformation{k, {}}, [&] {
    Path disc;
    disc.circle({12, 14}, 6);
    f.fill(disc, red);
    Path line;
    line.move_to({0, 2}).line_to({24, 2});
    Stroke dashed;
    dashed.color = blue;
    dashed.width = 2;
    dashed.dash = {4, 3};
    f.stroke(line, dashed);
  });
}

TEST(Canvas, AProgramDrawsInItsOwnBoundsScaledFromItsViewBox) {
  // A 48 px canvas at (30, 20): twice the view box.
  auto h = tk::testing::for_view<int>(
      [] {
        return container<int>(canvas(&icon).width(48).height(48)).padding(Padding(20, 0, 0, 30)).into();
      },
      {200, 120}, Theme::light());
  WindowId w = h.main();
  EXPECT_TRUE(near(h.pixel(w, {30 + 24, 20 + 28}), red));    // the disc's centre
  EXPECT_FALSE(near(h.pixel(w, {30 + 24, 20 + 42}), red));   // below it
  // Along the dashed line (y = 4 px): dashes at 0-8, 14-22, 28-36 px.
  for (float x : {2.f, 6.f, 16.f, 20.f, 30.f}) EXPECT_TRUE(near(h.pixel(w, {30 + x, 20 + 4}), blue)) << x;
  for (float x : {11.f, 25.f, 39.f}) EXPECT_FALSE(near(h.pixel(w, {30 + x, 20 + 4}), blue)) << x;
  EXPECT_FALSE(near(h.pixel(w, {30 + 6, 20 + 8}), blue));  // the line is 4 px thick
}

TEST(Canvas, TextsArePlacedByTheirAlignmentAndPicturesAndGroupsKeepTheirPlace) {
  Image dot = Image::from_rgba(2, 2, std::vector<std::uint8_t>(16, 255));
  auto h = tk::testing::for_view<int>(
      [dot] {
        return container<int>(canvas([dot](paint::Frame& f, const Theme&) {
                                paint::Text t;
                                t.content = "42";
                                t.position = f.center();
                                t.align_x = t.align_y = Alignment::Center;
                                f.fill_text(t);
                                f.with_opacity(0.35f, [&] { f.draw_image(dot, {4, 4, 8, 8}); });
                              }).width(100).height(60))
            .padding(Padding(10, 0, 0, 40))
            .into();
      },
      {200, 100});
  h.frame();
  std::optional<Rect> text, picture, layer;
  std::vector<Transformation> moves;
  for (auto& c : h.display_list(h.main()).commands()) {
    if (auto* t = std::get_if<draw::Text>(&c)) text = Rect::from(t->at, t->paragraph.size());
    if (auto* p = std::get_if<draw::Picture>(&c)) picture = p->bounds;
    if (auto* l = std::get_if<draw::PushLayer>(&c)) layer = l->bounds;
    if (auto* m = std::get_if<draw::PushTransform>(&c)) moves.push_back(m->t);
  }
  ASSERT_TRUE(text && picture && layer);
  ASSERT_EQ(moves.size(), 1u);
  EXPECT_EQ(moves[0].translation, (Vector{40, 10}));
  // In the canvas's coordinates: centred on (50, 30).
  EXPECT_NEAR(text->center().x, 50, 0.5f);
  EXPECT_NEAR(text->center().y, 30, 0.5f);
  EXPECT_EQ(*picture, (Rect{4, 4, 8, 8}));
  EXPECT_EQ(*layer, (Rect{0, 0, 100, 60}));
}

TEST(Canvas, ACacheDrawsAgainOnlyWhenClearedOrResized) {
  auto draws = std::make_shared<int>(0);
  paint::Cache cache;
  auto h = tk::testing::for_view<int>(
      [cache, draws] {
        return canvas([cache, draws](paint::Frame& f, const Theme&) {
                 f.draw(cache.draw(f.size(), [&](paint::Frame& g) {
                   ++*draws;
                   Path p;
                   p.rectangle({0, 0, g.width(), 10});
                   g.fill(p, red);
                 }));
               })
            .height(40)
            .into<int>();
      },
      {200, 100}, Theme::light());
  for (int i = 0; i < 3; ++i) h.frame();
  EXPECT_EQ(*draws, 1);
  EXPECT_TRUE(near(h.pixel(h.main(), {190, 5}), red));  // the kept drawing still shows
  cache.clear();
  h.frame();
  EXPECT_EQ(*draws, 2);
  h.resize(h.main(), {300, 100});  // the canvas fills the width: a new size
  h.frame();
  h.frame();
  EXPECT_EQ(*draws, 3);
  EXPECT_TRUE(near(h.pixel(h.main(), {290, 5}), red));
}

// A kept drawing shown in a frame tells the frame what it would have told
// drawn there anew: what each command draws and the pixels it touches,
// under the frame's transforms and clips, so damage stays exact.
TEST(Canvas, AKeptDrawingShownSomewhereIsKnownAsIfDrawnThere) {
  auto drawing = [](Painter& p) {
    p.fill_quad({{1, 1, 20, 10}}, red);
    p.push_clip({0, 0, 30, 30}, Radius(4));
    Path line;
    line.move_to({0, 5}).line_to({60, 25});
    p.stroke_path(line, Stroke{blue, 3});
    p.push_scroll({0, 0, 30, 30}, {0, -12});
    p.fill_quad({{2, 20, 6, 6}}, blue);
    p.pop_scroll();
    p.pop_clip();
  };
  auto frame_with = [](const std::function<void(Painter&)>& inside) {
    DisplayList frame;
    frame.push_transform(Transformation{2, {30, 40}});
    frame.push_clip({0, 0, 40, 20}, {});
    inside(frame);
    frame.pop_clip();
    frame.pop_transform();
    return frame;
  };
  DisplayList kept;
  drawing(kept);
  const DisplayList shown = frame_with([&](Painter& p) { replay(kept, p); });
  const DisplayList fresh = frame_with(drawing);
  EXPECT_EQ(shown.fingerprint(), fresh.fingerprint());
  ASSERT_EQ(shown.extents().size(), fresh.extents().size());
  for (std::size_t i = 0; i < shown.extents().size(); ++i) {
    const draw::Extent &a = shown.extents()[i], &b = fresh.extents()[i];
    EXPECT_EQ(a.hash, b.hash) << i;
    EXPECT_EQ(a.bounds, b.bounds) << i;
    EXPECT_EQ(a.scope, b.scope) << i;
    EXPECT_EQ(a.end, b.end) << i;
  }
  ASSERT_EQ(shown.scopes().size(), 2u);
  EXPECT_EQ(shown.scopes()[1].offset, fresh.scopes()[1].offset);
}

TEST(Canvas, AKeptDrawingNeverLeavesAClipOrTransformOpenWhereItIsShown) {
  DisplayList kept;
  kept.push_clip({0, 0, 10, 10}, {});
  kept.fill_quad({{1, 1, 2, 2}}, red);
  kept.pop_clip();
  DisplayList open = kept;
  open.push_transform(Transformation::translate({5, 5}));  // never closed

  for (const DisplayList* shown : {&kept, &open}) {
    DisplayList frame;
    frame.push_clip({0, 0, 100, 100}, {});
    replay(*shown, frame);
    frame.fill_quad({{50, 50, 5, 5}}, blue);  // drawn after: outside whatever the kept drawing opened
    frame.pop_clip();
    int depth = 0, deepest_after_blue = -1;
    for (auto& c : frame.commands()) {
      if (std::holds_alternative<draw::Pop>(c)) --depth;
      else if (std::holds_alternative<draw::PushClip>(c) || std::holds_alternative<draw::PushTransform>(c)) ++depth;
      if (auto* q = std::get_if<draw::FillQuad>(&c); q && std::get<Color>(q->background) == blue) deepest_after_blue = depth;
    }
    EXPECT_EQ(depth, 0);
    EXPECT_EQ(deepest_after_blue, 1);  // only inside the frame's own clip
  }
}

}  // namespace
