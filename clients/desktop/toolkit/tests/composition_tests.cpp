// Composing a window's top layer over what lies under it: the passes that
// dim the window into the picture kept beneath, wherever the two images'
// rows lie in memory, and the layer drawn over several rectangles.

#include <QImage>
#include <QPainter>
#include <QRegion>
#include <cstring>
#include <gtest/gtest.h>
#include <memory>
#include <vector>

#include "render.hpp"
#include "tk/testing.hpp"
#include "underlay.hpp"

namespace {

using namespace tk;

int differing(const QImage& a, const QImage& b, const QRect& within) {
  int n = 0;
  for (int y = within.top(); y <= within.bottom(); ++y)
    for (int x = within.left(); x <= within.right(); ++x) n += a.pixel(x, y) != b.pixel(x, y);
  return n;
}

// An image whose pixels start `offset` bytes past a 64-byte boundary, in
// memory of its own.
struct PlacedImage {
  PlacedImage(int width, int height, int offset)
      : memory(new uchar[std::size_t(width) * 4 * std::size_t(height) + 128]),
        image(memory.get() + (64 - reinterpret_cast<std::uintptr_t>(memory.get()) % 64) + offset, width, height,
              width * 4, QImage::Format_ARGB32_Premultiplied) {}
  std::unique_ptr<uchar[]> memory;
  QImage image;
};

// The window dimmed as it is taken into the picture under the layer,
// dimmed again from that picture, and dimmed in place, at every place of
// both images' rows
// within the processor's widest blocks: the same pixels as the painter
// laying the backdrop over a copy of the window, and the picture the
// window's own. The width is odd and the rectangles start at odd columns,
// so each row has a head and a tail outside the blocks.
TEST(Composition, AWindowDimmedAtAnyPlaceInMemoryMatchesThePainter) {
  tk::testing::ensure_application();
  constexpr int width = 75, height = 6;
  const std::vector<Rect> rects{{1, 0, 70, 4}, {9, 2, 66, 4}};
  QRegion region;
  for (const Rect& r : rects) region += QRect(int(r.x), int(r.y), int(r.width), int(r.height));
  const auto pixel = [](int x, int y) {
    const uint a = uint(x * 37 + y * 11) % 256;
    return qRgba(uint(x * 5) % (a + 1), uint(y * 41 + x) % (a + 1), uint(255 - x) % (a + 1), a);
  };
  for (const Color veil : {Color{0, 0, 0, 0.38f}, Color{0.02f, 0.02f, 0.03f, 0.72f}, Color{0.9f, 0.3f, 0.1f, 0.5f}}) {
    PlacedImage original(width, height, 0);
    for (int y = 0; y < height; ++y)
      for (int x = 0; x < width; ++x) original.image.setPixel(x, y, pixel(x, y));
    QImage painted = original.image.copy();
    {
      QPainter p(&painted);
      p.setClipRegion(region);
      p.fillRect(painted.rect(), render::to_qcolor(veil));
    }
    for (int window_at = 0; window_at < 64; window_at += 4)
      for (int picture_at = 0; picture_at < 32; picture_at += 4) {
        SCOPED_TRACE(::testing::Message() << "alpha " << veil.a << ", window at " << window_at << ", picture at "
                                          << picture_at);
        PlacedImage window(width, height, window_at), picture(width, height, picture_at);
        for (int y = 0; y < height; ++y)
          std::memcpy(window.image.scanLine(y), original.image.constScanLine(y), std::size_t(width) * 4);
        picture.image.fill(Qt::red);
        render::ImageSurfaces surfaces(window.image, picture.image);
        ASSERT_TRUE(surfaces.take_window({rects, veil}));
        EXPECT_EQ(differing(picture.image, original.image, original.image.rect()), 0) << "the picture kept";
        EXPECT_EQ(differing(window.image, painted, painted.rect()), 0) << "the window taken";

        window.image.fill(Qt::red);
        ASSERT_TRUE(surfaces.veil_into_window(rects, veil));
        int wrong = 0;
        for (const QRect& r : region) wrong += differing(window.image, painted, r);
        EXPECT_EQ(wrong, 0) << "the window dimmed from the picture";

        // In place, over the rectangles that overlap: each pixel once, the
        // rest as it was.
        for (int y = 0; y < height; ++y)
          std::memcpy(window.image.scanLine(y), original.image.constScanLine(y), std::size_t(width) * 4);
        picture.image.fill(Qt::red);
        ASSERT_TRUE(surfaces.veil_window(rects, veil));
        EXPECT_EQ(differing(window.image, painted, painted.rect()), 0) << "the window dimmed in place";
      }
  }
}

// At a fractional scale the window is dimmed partly from the picture (where
// it was drawn again under the layer) and partly in place, in strips that
// meet between device pixels: each device pixel is dimmed once, as the
// painter laying the backdrop over the whole window does, with no line
// dimmed twice or left bright where two strips meet.
TEST(Composition, StripsDimmedFromThePictureAndInPlaceAtAFractionalScaleDimEachPixelOnce) {
  tk::testing::ensure_application();
  constexpr int size = 30;
  const Color veil{0.02f, 0.02f, 0.03f, 0.6f};
  for (const qreal ratio : {1.25, 1.5, 1.75}) {
    for (const bool across : {true, false}) {
      SCOPED_TRACE(::testing::Message() << "scale " << ratio << (across ? ", strips across" : ", strips down"));
      const int device = int(size * ratio);
      QImage window(device, device, QImage::Format_ARGB32_Premultiplied);
      window.setDevicePixelRatio(ratio);
      for (int y = 0; y < device; ++y)
        for (int x = 0; x < device; ++x) window.setPixel(x, y, qRgba(uint(x * 7) % 256, uint(y * 5) % 256, 200, 255));
      QImage picture = window.copy(), painted = window.copy();
      {
        QPainter p(&painted);
        p.fillRect(QRectF(0, 0, size, size), render::to_qcolor(veil));
      }
      // Strips three window pixels wide: their edges fall on, a quarter
      // and a half past device pixels.
      std::vector<Rect> from_picture, in_place;
      for (int at = 0; at < size; at += 3) {
        const Rect strip = across ? Rect{0, float(at), size, 3} : Rect{float(at), 0, 3, size};
        (at / 3 % 2 ? in_place : from_picture).push_back(strip);
      }
      render::ImageSurfaces surfaces(window, picture);
      ASSERT_TRUE(surfaces.veil_into_window(from_picture, veil));
      ASSERT_TRUE(surfaces.veil_window(in_place, veil));
      EXPECT_EQ(differing(window, painted, window.rect()), 0);
    }
  }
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
