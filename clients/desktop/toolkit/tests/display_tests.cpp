// The real run loop on an X display (Xvfb in the test run).

#include <QGuiApplication>
#include <QScreen>
#include <QOffscreenSurface>
#include <QOpenGLContext>
#include <QThread>
#include <QWindow>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <utility>
#include <variant>

#include "feed_scene.hpp"
#include "frames.hpp"
#include "display.hpp"
#include "run_app.hpp"
#include "tk/damage.hpp"

namespace {

TEST(Display, LightRendererRunsOnX) {
  NEEDS_X_DISPLAY();
  auto counts = std::make_shared<run_app::Counts>();
  auto result = tk::run(run_app::make(counts), {.renderer = tk::Renderer::Light});
  ASSERT_TRUE(result) << result.error().detail;
  EXPECT_GE(counts->frames, 3);
}

TEST(Display, RichRendererRunsOrReportsAGraphicsError) {
  NEEDS_X_DISPLAY();
  auto counts = std::make_shared<run_app::Counts>();
  // Two windows drawing with the one shared context.
  auto result = tk::run(run_app::make(counts, 2), {.renderer = tk::Renderer::Rich});
  if (result) {
    RecordProperty("rich", "started");
    EXPECT_GE(counts->frames, 3);
  } else {
    RecordProperty("rich", result.error().detail);
    // Where OpenGL is missing the program must be told, so it can fall back.
    EXPECT_EQ(result.error().kind, tk::RunError::Kind::Graphics);
  }
}

// A window asked larger than the screen opens within the screen's room.
TEST(Display, AWindowAskedLargerThanItsScreenOpensWithinIt) {
  NEEDS_X_DISPLAY();
  auto counts = std::make_shared<run_app::Counts>();
  QSize room;
  auto app = run_app::make(counts, 1, {8000, 6000});
  auto update = app.update;
  app.update = [&room, update](int& state, run_app::Msg m) {
    if (QGuiApplication::primaryScreen()) room = QGuiApplication::primaryScreen()->availableGeometry().size();
    return update(state, m);
  };
  auto result = tk::run(std::move(app), {.renderer = tk::Renderer::Light});
  ASSERT_TRUE(result) << result.error().detail;
  ASSERT_FALSE(room.isEmpty());
  EXPECT_GT(counts->shown.width, 0);
  EXPECT_LE(counts->shown.width, float(room.width()));
  EXPECT_LE(counts->shown.height, float(room.height()));
}

void ensure_gui() {
  if (QCoreApplication::instance()) return;
  static int argc = 1;
  static char name[] = "tk-display-test";
  static char* argv[] = {name, nullptr};
  new QGuiApplication(argc, argv);
}

// Pixels that differ between two pictures of the same size.
int differing(const QImage& a, const QImage& b) {
  int n = 0;
  for (int y = 0; y < a.height(); ++y)
    for (int x = 0; x < a.width(); ++x) n += qRgb(qRed(a.pixel(x, y)), qGreen(a.pixel(x, y)), qBlue(a.pixel(x, y))) !=
                                              qRgb(qRed(b.pixel(x, y)), qGreen(b.pixel(x, y)), qBlue(b.pixel(x, y)));
  return n;
}

// The light renderer's backing store keeps its pixels: a window drawn
// frame by frame from the damage shows what a window drawn whole shows. The
// store's own picture is compared, not the screen: other test programs'
// windows on the same display may cover this one.
TEST(Display, TheLightRendererDrawsOnlyWhatChangedOverTheWindowsPixels) {
  NEEDS_X_DISPLAY();
  ensure_gui();
  QWindow window;
  window.setSurfaceType(QSurface::RasterSurface);
  window.resize(300, 400);
  window.show();
  for (int i = 0; i < 200 && !window.isExposed(); ++i) {
    QCoreApplication::processEvents();
    QThread::msleep(5);
  }
  ASSERT_TRUE(window.isExposed());
  tk::render::StoreFrame frame(&window);
  tk::testing::Harness h(feed_scene::feed_app());
  tk::render::Renderer renderer([](std::function<void()> f) { f(); }, [] {});
  const tk::Color background = tk::Theme::dark().palette().background;
  feed_scene::play(h, [&](const char* what) {
    const tk::DisplayList& list = h.display_list(h.main());
    frame.present(renderer, list, h.damage(h.main()), background, QSize(300, 400));
    QImage shown = frame.image();
    QImage whole(300, 400, QImage::Format_ARGB32_Premultiplied);
    renderer.present(whole, list, tk::Damage::everything(), background);
    ASSERT_EQ(shown.size(), whole.size());
    EXPECT_EQ(differing(shown, whole), 0) << "after " << what;
  });
}

// An OpenGL context made current on an offscreen surface, for the rich
// renderer's framebuffers.
struct OpenGl {
  QOffscreenSurface surface;
  QOpenGLContext context;
  bool current() {
    surface.create();
    return context.create() && context.makeCurrent(&surface) && tk::render::GlFrame::supported();
  }
  ~OpenGl() { context.doneCurrent(); }
};

// The rich renderer keeps its picture in a framebuffer: drawn frame by
// frame from the damage it matches the picture drawn whole.
TEST(Display, TheRichRendererDrawsOnlyWhatChangedOverItsKeptPicture) {
  NEEDS_X_DISPLAY();
  ensure_gui();
  OpenGl gl;
  ASSERT_TRUE(gl.current());

  tk::testing::Harness h(feed_scene::feed_app());
  tk::render::Renderer renderer([](std::function<void()> f) { f(); }, [] {});
  tk::render::GlFrame kept, whole;
  const QSize size(300, 400);
  const tk::Color background = tk::Theme::dark().palette().background;
  feed_scene::play(h, [&](const char* what) {
    const tk::DisplayList& list = h.display_list(h.main());
    kept.present(renderer, list, h.damage(h.main()), background, size, 1);
    whole.present(renderer, list, tk::Damage::everything(), background, size, 1);
    QImage a = kept.image(), b = whole.image();
    ASSERT_EQ(a.size(), size);
    EXPECT_EQ(differing(a, b), 0) << "after " << what;
  });
}

// At a fractional scale the edges of the parts under a layer fall between
// device pixels: where a part of the picture is drawn again under the
// dialog's backdrop (a row that changes colour, a row that comes in), the
// parts copied back from the picture and those drawn over meet with no line
// of device pixels copied and left undimmed, or dimmed twice; rows scrolled
// under it by no whole device pixel are drawn again, not moved a device
// pixel off; and the window still matches the picture drawn whole once the
// dialog or the page closes.
TEST(Display, TheRichRendererDrawsUnderALayerAtAFractionalScaleAsItDrawsWhole) {
  NEEDS_X_DISPLAY();
  ensure_gui();
  OpenGl gl;
  ASSERT_TRUE(gl.current());

  const tk::Color background = tk::Theme::dark().palette().background;
  using feed_scene::Dialog;
  struct Wheel {
    float dy;
  };
  const std::pair<std::variant<feed_scene::Msg, Wheel>, const char*> steps[] = {
      {Dialog{Dialog::Kind::dimmed}, "a dialog over the rows"},
      {feed_scene::Pulse{4}, "a row's colour under the dialog"},
      {feed_scene::Hover{58}, "a row hovered under the dialog"},
      {feed_scene::Append{}, "a new row under the dialog"},
      {feed_scene::Pulse{7}, "the new row's colour under the dialog"},
      {Wheel{50}, "the rows scrolled under the dialog"},
      {Wheel{-37}, "the rows scrolled back under the dialog"},
      {Dialog{Dialog::Kind::none}, "the dialog closed"},
      {Dialog{Dialog::Kind::page}, "a page over the rows"},
      {feed_scene::Pulse{2}, "a row's colour under the page"},
      {Dialog{Dialog::Kind::none}, "the page closed"},
  };
  for (const qreal ratio : {1.25, 1.5, 1.75}) {
    SCOPED_TRACE(::testing::Message() << "scale " << ratio);
    tk::testing::Harness h(feed_scene::feed_app());
    tk::render::Renderer renderer([](std::function<void()> f) { f(); }, [] {});
    tk::render::GlFrame kept, whole;
    const QSize size(int(std::lround(300 * ratio)), int(std::lround(400 * ratio)));
    const auto check = [&](const char* what) {
      const tk::DisplayList& list = h.display_list(h.main());
      // A move by no whole device pixel is drawn again, as the window does.
      kept.present(renderer, list, tk::moves_on_device(h.damage(h.main()), float(ratio)), background, size, ratio);
      whole.present(renderer, list, tk::Damage::everything(), background, size, ratio);
      const QImage a = kept.image(), b = whole.image();
      ASSERT_EQ(a.size(), size);
      EXPECT_EQ(differing(a, b), 0) << "after " << what;
    };
    h.frame();
    check("the first frame");
    for (const auto& [act, what] : steps) {
      if (const auto* w = std::get_if<Wheel>(&act)) {
        feed_scene::wheel(h, w->dy);
      } else {
        h.deliver(std::get<feed_scene::Msg>(act));
        h.frame();
      }
      check(what);
    }
  }
}

// A part drawn again at the edge of a clip between pixels inside a rounded
// clip (a section scrolled in a dialog's panel), or at the edge of a
// rounded clip between pixels, matches the picture drawn whole.
TEST(Display, TheRichRendererDrawsAPartAtTheEdgeOfAClipBetweenPixelsAsItDrawsWhole) {
  NEEDS_X_DISPLAY();
  ensure_gui();
  OpenGl gl;
  ASSERT_TRUE(gl.current());
  const tk::Color white{1, 1, 1, 1};
  const tk::Rect fields[] = {{40, 60.05f, 200, 100.3f}, {40.3f, 60.05f, 199.4f, 100.3f}};
  const tk::Rect parts[] = {{60, 150, 100, 20}, {60, 50, 100, 20}, {60, 186, 100, 14}, {30, 100, 20, 70},
                            {16, 150, 40, 44}};
  tk::render::Renderer renderer([](std::function<void()> f) { f(); }, [] {});
  for (const qreal ratio : {1.0, 1.25, 1.5})
    for (const float below : {0.f, 0.35f})
      for (const tk::Rect& field : fields) {
        tk::DisplayList list;
        list.fill_quad(tk::Quad{{0, 0, 300, 220}}, white);
        list.with_clip(tk::Rect{20, 16, 240, 180 + below}, [&] {
          list.with_clip(field, [&] { list.fill_quad(tk::Quad{{30, 40, 220, 170}}, tk::Color::rgb8(0x20, 0x40, 0x90)); });
          list.fill_quad(tk::Quad{{30, 170, 220, 40}}, tk::Color::rgb8(0x90, 0x40, 0x20));
        }, tk::Radius(12));
        const QSize size(int(std::lround(300 * ratio)), int(std::lround(220 * ratio)));
        tk::render::GlFrame whole;
        whole.present(renderer, list, tk::Damage::everything(), white, size, ratio);
        const QImage b = whole.image();
        for (const tk::Rect& part : parts) {
          SCOPED_TRACE(::testing::Message() << "scale " << ratio << " panel's bottom " << 196 + below << " field from "
                                            << field.x << " part at " << part.x << "," << part.y);
          // Painted red there first, then drawn again.
          tk::render::GlFrame kept;
          tk::DisplayList red;
          red.fill_quad(tk::Quad{{0, 0, 300, 220}}, tk::Color::rgb8(0xff, 0, 0));
          tk::Damage damage;
          damage.rects = {part};
          kept.present(renderer, list, tk::Damage::everything(), white, size, ratio);
          kept.present(renderer, red, damage, white, size, ratio);
          kept.present(renderer, list, damage, white, size, ratio);
          EXPECT_EQ(differing(kept.image(), b), 0);
        }
      }
}

// Qt's OpenGL painter blends the edges of shapes only when multisampling,
// which the rich renderer's framebuffers do without: its rounded boxes and
// their borders still show their edges blended as the light renderer's do,
// whatever the corners, border, colours and pixels per unit.
TEST(Display, TheRichRendererBlendsRoundedEdgesAsTheLightRendererDoes) {
  NEEDS_X_DISPLAY();
  ensure_gui();
  OpenGl gl;
  ASSERT_TRUE(gl.current());

  const tk::Color background = tk::Color::rgb8(0x1e, 0x1f, 0x22), fill = tk::Color::rgb8(0xf2, 0xf3, 0xf5);
  const tk::Color edge = tk::Color::rgb8(0x5a, 0x8c, 0xf4);
  struct Case {
    const char* what;
    tk::Rect bounds;
    tk::Radius radius;
    float border;
    tk::Color fill;
    qreal ratio;
  };
  const Case cases[] = {
      {"a filled box", {10, 10, 120, 40}, tk::Radius(12), 0, fill, 1},
      {"a ring", {10, 10, 120, 40}, tk::Radius(8), 1, tk::Color::transparent(), 1},
      {"a wide border, corners of their own", {10, 10, 120, 40}, tk::Radius{4, 16, 0, 9}, 3, fill, 1},
      {"a pill", {10, 10, 90, 24}, tk::Radius(999), 1, fill, 1},
      {"a round dot", {10, 10, 32, 32}, tk::Radius(16), 0, fill, 1},
      {"see-through", {10, 10, 120, 40}, tk::Radius(10), 2, tk::Color{0.2f, 0.4f, 0.9f, 0.5f}, 1},
      {"twice the pixels", {10, 10, 120, 40}, tk::Radius(12), 1, fill, 2},
      {"one and a half the pixels", {10, 10, 120, 40}, tk::Radius(7), 1, fill, 1.5},
  };
  tk::render::Renderer renderer([](std::function<void()> f) { f(); }, [] {});
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    tk::DisplayList list;
    list.fill_quad(tk::Quad{c.bounds, {edge, c.border, c.radius}, {}}, c.fill);
    const QSize size(int(std::lround(150 * c.ratio)), int(std::lround(70 * c.ratio)));
    tk::render::GlFrame rich;
    rich.present(renderer, list, tk::Damage::everything(), background, size, c.ratio);
    QImage light(size, QImage::Format_ARGB32_Premultiplied);
    light.setDevicePixelRatio(c.ratio);
    renderer.present(light, list, tk::Damage::everything(), background);
    const QImage drawn = rich.image();
    ASSERT_EQ(drawn.size(), size);
    // Pixels whose colours lie further apart than blending rounds them.
    int apart = 0, covered = 0;
    const QRgb plain = light.pixel(0, 0);
    for (int y = 0; y < size.height(); ++y)
      for (int x = 0; x < size.width(); ++x) {
        const QRgb a = drawn.pixel(x, y), b = light.pixel(x, y);
        apart += std::max({std::abs(qRed(a) - qRed(b)), std::abs(qGreen(a) - qGreen(b)),
                           std::abs(qBlue(a) - qBlue(b))}) > 6;
        covered += b != plain;
      }
    EXPECT_GT(covered, 0);
    EXPECT_EQ(apart, 0);
  }
}

}  // namespace
