/*
 * Checks the zoom and pan arithmetic with plain numbers and no window. Each test sets up a
 * ZoomPan, feeds it drags or wheel steps, and compares its centre and zoom or the rectangle to
 * draw. The last one sweeps zooms, centres and odd image sizes for rounding that would pass the
 * image's edge.
 */
#include <gtest/gtest.h>

#include "media/zoom_pan.hpp"

namespace tegul::media {
namespace {

// A 2000 × 1000 image in an 800 × 600 view: fit 0.4.
constexpr float W = 2000, H = 1000, VW = 800, VH = 600;

TEST(ZoomPan, AtZoomOneTheWholeImageIsDrawnWhateverTheDrags) {
  ZoomPan z;
  z.dragging = true;
  zoom_pan_drag(z, {100, 100}, W, H, VW, VH);
  zoom_pan_drag(z, {400, 300}, W, H, VW, VH);
  EXPECT_EQ(z.center, (ViewPoint{0.5f, 0.5f}));
  const ZoomPanRect r = zoom_pan_visible(z, W, H, VW, VH);
  EXPECT_EQ(r, (ZoomPanRect{0, 0, 2000, 1000, 800, 400}));
}

TEST(ZoomPan, ASmallImageIsDrawnAtItsOwnSize) {
  const ZoomPanRect r = zoom_pan_visible(ZoomPan{}, 300, 200, VW, VH);
  EXPECT_EQ(r, (ZoomPanRect{0, 0, 300, 200, 300, 200}));
}

// Two steps give 1.25 × 1.25 = 1.5625; ten would give about 9.3 and are held at 8.
TEST(ZoomPan, WheelStepsMultiplyTheZoomWithinItsLimits) {
  ZoomPan z;
  zoom_pan_wheel(z, 2, W, H, VW, VH);
  EXPECT_FLOAT_EQ(z.zoom, 1.5625f);
  ZoomPan far;
  zoom_pan_wheel(far, 10, W, H, VW, VH);
  EXPECT_FLOAT_EQ(far.zoom, 8.0f);
  const ViewPoint centre = far.center;
  zoom_pan_wheel(far, 1, W, H, VW, VH);  // at the limit: nothing changes
  EXPECT_EQ(far.center, centre);
  ZoomPan out;
  // A centre that clamping at zoom 1 would pull back to 0.5, so its staying shows that an
  // unchanged zoom returns before the clamp.
  out.center = {0.7f, 0.7f};
  zoom_pan_wheel(out, -1, W, H, VW, VH);
  EXPECT_EQ(out.center, (ViewPoint{0.7f, 0.7f})) << "zooming out at zoom 1 changes nothing";
}

TEST(ZoomPan, ZoomKeepsThePointUnderTheCursorOrTheMiddle) {
  ZoomPan middle;
  zoom_pan_wheel(middle, 3, W, H, VW, VH);
  EXPECT_FLOAT_EQ(middle.center.x, 0.5f);
  EXPECT_FLOAT_EQ(middle.center.y, 0.5f);

  // Zoomed in once already, so the point under the cursor can stay in place.
  ZoomPan z;
  z.zoom = 2;
  z.cursor = ViewPoint{600, 300};
  // Works out the image column under view x 600 apart from the tested code. At zoom 2 the scale is
  // 0.8: 1000 + 200 / 0.8 = 1250. At zoom 2.5 the scale is 1 and the centre must move to 1050 to
  // keep it.
  auto image_x_under_cursor = [&](const ZoomPan& s) {
    const float scale = 0.4f * s.zoom;
    return s.center.x * W + (600 - VW / 2) / scale;
  };
  const float before = image_x_under_cursor(z);
  zoom_pan_wheel(z, 1, W, H, VW, VH);
  EXPECT_NEAR(image_x_under_cursor(z), before, 0.01f);
}

TEST(ZoomPan, DraggingMovesTheImageWithTheCursor) {
  ZoomPan z;
  z.zoom = 4;  // scale 1.6: 500 × 375 image pixels visible
  zoom_pan_drag(z, {100, 100}, W, H, VW, VH);  // no button: only recorded
  EXPECT_EQ(z.center, (ViewPoint{0.5f, 0.5f}));
  z.dragging = true;
  // Without a last position there is no distance to move by, so the next drag only records one.
  z.cursor.reset();
  zoom_pan_drag(z, {100, 100}, W, H, VW, VH);  // first move after a press without a position
  EXPECT_EQ(z.center, (ViewPoint{0.5f, 0.5f}));
  zoom_pan_drag(z, {260, 100}, W, H, VW, VH);  // 160 view pixels = 100 image pixels right
  EXPECT_FLOAT_EQ(z.center.x, 0.45f);
  zoom_pan_drag(z, {5000, 5000}, W, H, VW, VH);  // far away: held at the image's edge
  // The centre stops half the visible part from the edge: 500 / 2000 / 2 = 0.125, and 375 / 1000 /
  // 2 = 0.1875.
  EXPECT_FLOAT_EQ(z.center.x, 0.125f);
  EXPECT_FLOAT_EQ(z.center.y, 0.1875f);
}

TEST(ZoomPan, TheRectangleNeverReachesBeyondTheImage) {
  for (float zoom : {1.0f, 1.37f, 2.9f, 8.0f}) {
    for (float cx : {0.0f, 0.33f, 0.999f, 1.0f}) {
      ZoomPan z;
      z.zoom = zoom;
      z.center = {cx, 1 - cx};
      for (auto [w, h] : {std::pair{2001.f, 999.f}, {7.f, 3.f}, {1.f, 1.f}}) {
        const ZoomPanRect r = zoom_pan_visible(z, w, h, VW, VH);
        EXPECT_LE(r.x + r.width, static_cast<std::uint32_t>(w)) << zoom << " " << cx << " " << w;
        EXPECT_LE(r.y + r.height, static_cast<std::uint32_t>(h)) << zoom << " " << cx << " " << h;
        EXPECT_GE(r.width, 1u);
      }
    }
  }
}

}  // namespace
}  // namespace tegul::media
