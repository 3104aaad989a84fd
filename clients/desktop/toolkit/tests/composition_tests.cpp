// Composing a window's top layer over what lies under it: the layer drawn
// over several rectangles.

#include <QImage>
#include <QPainter>
#include <QRegion>
#include <gtest/gtest.h>
#include <vector>

#include "render.hpp"
#include "tk/testing.hpp"

namespace {

using namespace tk;

int differing(const QImage& a, const QImage& b, const QRect& within) {
  int n = 0;
  for (int y = within.top(); y <= within.bottom(); ++y)
    for (int x = within.left(); x <= within.right(); ++x) n += a.pixel(x, y) != b.pixel(x, y);
  return n;
}

// A layer drawn over rectangles that overlap, as the picture under a layer
// is composed where several changes met: a see-through box and a rounded
// card that reach across them are drawn over each pixel once, as the whole
// layer drawn over the window draws them; pixels outside the rectangles
// stay. On whole pixels the rectangles are drawn as one; between device
// pixels (a window at one and a half times) one at a time.
TEST(Composition, ALayerOverRectanglesThatOverlapIsDrawnOverEachPixelOnce) {
  tk::testing::ensure_application();
  DisplayList list;
  list.fill_quad(Quad{{0, 0, 120, 90}}, Color::rgb8(0x30, 0x60, 0x90));
  list.fill_quad(Quad{{10.5f, 20.25f, 90, 50}, {Color::rgb8(0xe0, 0xe0, 0xe0), 1, Radius(12)}, {}},
                 Color{1, 1, 1, 0.6f});
  list.fill_quad(Quad{{0, 30, 120, 20}}, Color{0, 0, 0, 0.3f});
  // An L of two strips that cross, and a box inside the first: the union
  // of each pair draws much that neither holds, so damage keeps them apart.
  const std::vector<Rect> rects{{0, 16, 120, 20}, {40, 0, 16, 90}, {44, 18, 8, 8}};
  QRegion region;
  for (const Rect& r : rects) region += QRect(int(r.x), int(r.y), int(r.width), int(r.height));
  render::Renderer renderer([](std::function<void()> f) { f(); }, [] {});
  for (const qreal ratio : {1.0, 1.5}) {
    SCOPED_TRACE(ratio);
    const auto image = [&] {
      QImage i(int(120 * ratio), int(90 * ratio), QImage::Format_ARGB32_Premultiplied);
      i.setDevicePixelRatio(ratio);
      i.fill(Qt::black);
      return i;
    };
    const auto paint = [&](QImage& on, const std::vector<Rect>& where) {
      QPainter p(&on);
      p.setRenderHint(QPainter::Antialiasing);
      renderer.paint_over(list, p, where, 1);
    };
    QImage over = image(), whole = image();
    paint(over, rects);
    paint(whole, {{0, 0, 120, 90}});
    if (ratio == 1) {
      int wrong = 0;
      for (int y = 0; y < over.height(); ++y)
        for (int x = 0; x < over.width(); ++x)
          wrong += over.pixel(x, y) != (region.contains(QPoint(x, y)) ? whole.pixel(x, y) : qRgb(0, 0, 0));
      EXPECT_EQ(wrong, 0);
    } else {
      // Inside each rectangle, clear of the device pixels its edges cut.
      for (const Rect& r : rects) {
        const QRect inside(int(r.x * ratio) + 2, int(r.y * ratio) + 2, int(r.width * ratio) - 4, int(r.height * ratio) - 4);
        EXPECT_EQ(differing(over, whole, inside), 0) << r.x << "," << r.y;
      }
    }
  }
}

}  // namespace
