/*
 * Checks the crop rectangle calculations, the crop session and the quarter turns and mirrors. The
 * geometry cases stand alone, while each session test changes one CropSession step by step, so its
 * expectations depend on the calls before them. One-colour pictures serve where only sizes and
 * positions matter; a red and blue one shows which way a tool moved the pixels.
 */
#include <gtest/gtest.h>

#include "fixtures.hpp"
#include "media/crop.hpp"
#include "media/turn.hpp"

namespace tegul::media {
namespace {

using namespace test;

CropState state(float zoom, float cx, float cy, float aspect = 1.0f) { return {zoom, cx, cy, aspect}; }

TEST(CropGeometry, RectanglesFromZoomAndCentre) {
  struct Case {
    CropState crop;
    std::uint32_t w, h;
    RectSelection rect;
  };
  // The size is rounded first, and the corner follows from the rounded size. At zoom 2 and aspect
  // 3 on 1280 × 720 the height 213.33 becomes 213, and 360 - 106.5 = 253.5 rounds to 254; the
  // unrounded height would give 253.
  const Case cases[] = {
      {state(1, 500, 250), 1000, 500, {250, 0, 500, 500}},
      {state(4, 500, 250), 1000, 500, {438, 188, 125, 125}},
      {state(1, 500, 250, 3), 1000, 500, {0, 84, 1000, 333}},
      {state(1, 640, 360, 3), 1280, 720, {0, 147, 1280, 427}},
      {state(2, 640, 360, 3), 1280, 720, {320, 254, 640, 213}},
      {state(1, 50, 50), 101, 101, {0, 0, 101, 101}},
      {state(1, 50.5f, 50.5f), 101, 101, {0, 0, 101, 101}},
      {state(4, 5000, -30), 1000, 500, {875, 0, 125, 125}},  // a centre outside: the rectangle stays inside
      {state(1, 0, 0), 1, 1, {0, 0, 1, 1}},
  };
  for (const Case& c : cases) EXPECT_EQ(crop_rect(c.crop, c.w, c.h), c.rect) << c.crop.zoom << " " << c.crop.center_x;

  // At zoom 4 the square has a side of 500 / 4 = 125, so its centre can come no nearer to an edge
  // than 62.5.
  CropState far = state(4, 0, 0);
  crop_clamp_center(far, 1000, 500);
  EXPECT_FLOAT_EQ(far.center_x, 62.5f);
  EXPECT_FLOAT_EQ(far.center_y, 62.5f);
}

TEST(CropSession, StartsCentredWithItsPreviews) {
  CropSession photo = crop_session_new(to_handle(solid(1000, 500, {9, 9, 9, 255})), {CropKind::profile_photo, {}});
  EXPECT_EQ(photo.crop, (CropState{1, 500, 250, 1}));
  EXPECT_EQ(photo.image, photo.picked) << "the same object until a tool changes it";
  ASSERT_EQ(photo.preview->width, 260u);
  EXPECT_EQ(pixel(*photo.preview, 0, 0).a, 0) << "rounded by 0.22 of 260";
  EXPECT_EQ(pixel(*photo.preview, 130, 1).a, 255);
  ASSERT_EQ(photo.small_previews.size(), 3u);
  EXPECT_EQ(photo.small_previews[0].width, 52u);
  EXPECT_EQ(photo.small_previews[1].image->width, 34u);
  EXPECT_EQ(photo.small_previews[2].height, 22u);
  EXPECT_EQ(crop_square(photo), (SquareSelection{250, 0, 500}));

  CropSession banner = crop_session_new(to_handle(solid(1280, 720, {9, 9, 9, 255})), {CropKind::banner, {}});
  EXPECT_FLOAT_EQ(banner.crop.aspect, 3.0f);
  EXPECT_EQ(banner.preview->width, 480u);
  EXPECT_EQ(banner.preview->height, 160u);
  EXPECT_EQ(pixel(*banner.preview, 0, 0).a, 255) << "the banner is not rounded";
  ASSERT_EQ(banner.small_previews.size(), 1u);
  EXPECT_EQ(banner.small_previews[0].width, 300u);
  EXPECT_EQ(banner.small_previews[0].height, 100u);
}

TEST(CropSession, DraggingZoomingAndEveryRenderMakesNewPictures) {
  CropSession s = crop_session_new(to_handle(solid(1000, 500, {9, 9, 9, 255})), {CropKind::server_icon, {}});
  // Previews of a one-colour picture look alike, so the id is what tells a new render from the old
  // one.
  const auto first = s.preview->id;
  crop_drag_to(s, 10, 10);
  EXPECT_EQ(s.crop.center_x, 500.0f) << "a move while the button is up changes nothing";
  EXPECT_FALSE(s.last_cursor);
  s.pressed = true;
  crop_drag_to(s, 100, 100);
  EXPECT_EQ(s.preview->id, first) << "the first move after a press only stores the position";
  crop_drag_to(s, 110, 100);
  // The preview shows 500 picture pixels across 260, so moving the cursor 10 to the right moves
  // the centre left by 10 × 500 / 260 = 19.23.
  EXPECT_NEAR(s.crop.center_x, 480.77f, 0.01f);
  EXPECT_NE(s.preview->id, first);

  crop_set_zoom(s, 9);
  EXPECT_FLOAT_EQ(s.crop.zoom, 4.0f);
  crop_set_zoom(s, 0.2f);
  EXPECT_FLOAT_EQ(s.crop.zoom, 1.0f);
  EXPECT_NEAR(s.crop.center_x, 480.77f, 0.01f) << "still inside at zoom 1";
  crop_set_zoom(s, 4);
  // With no stored position the move to (0, 0) only sets the start. The next one asks for 5000 ×
  // 125 / 260, about 2400 pixels, and is stopped at the edge.
  s.last_cursor.reset();
  crop_drag_to(s, 0, 0);
  crop_drag_to(s, 5000, 5000);
  EXPECT_FLOAT_EQ(s.crop.center_x, 62.5f);
  EXPECT_FLOAT_EQ(s.crop.center_y, 62.5f);
}

TEST(CropSession, ToolsTurnMirrorAndReset) {
  RgbaImage picture = halves(1000, 500, {255, 0, 0, 255}, {0, 0, 255, 255});
  CropSession s = crop_session_new(to_handle(picture), {CropKind::group_photo, {}});
  crop_set_zoom(s, 2);
  crop_apply_tool(s, CropTool::rotate_right);
  EXPECT_EQ(s.image->width, 500u);
  EXPECT_EQ(s.image->height, 1000u);
  // A quarter turn starts the crop afresh: zoom 2 is back to 1 and the centre is the middle of the
  // 500 × 1000 picture.
  EXPECT_EQ(s.crop, (CropState{1, 250, 500, 1}));
  EXPECT_EQ(pixel(*s.image, 0, 0).r, 255) << "red, once on the left, is now on top";
  EXPECT_EQ(pixel(*s.image, 0, 999).b, 255);
  // Zoom 3 differs from the starting state, so the comparison fails if mirroring resets the crop
  // as a turn does.
  crop_set_zoom(s, 3);
  const CropState before = s.crop;
  crop_apply_tool(s, CropTool::mirror);
  EXPECT_EQ(s.crop, before);
  crop_apply_tool(s, CropTool::flip);
  EXPECT_EQ(pixel(*s.image, 0, 0).b, 255);
  EXPECT_EQ(s.picked->width, 1000u) << "the picked picture is never changed";
  crop_apply_tool(s, CropTool::reset);
  EXPECT_EQ(s.image, s.picked) << "the picked object itself";
  EXPECT_EQ(s.crop, (CropState{1, 500, 250, 1}));

  crop_apply_tool(s, CropTool::rotate_left);
  EXPECT_EQ(pixel(*s.image, 0, 0).b, 255) << "a quarter to the left puts the right side on top";
}

TEST(Turn, QuarterTurnsAndMirrors) {
  RgbaImage cells = blank_rgba(2, 1, 0);
  // Two pixels side by side. One turn to the right stacks them with 1 on top, which keeps the byte
  // order, so only the width shows that turn.
  cells.pixels = {1, 1, 1, 1, 2, 2, 2, 2};
  EXPECT_EQ(turn_rgba(cells, 1).pixels, cells.pixels);
  EXPECT_EQ(turn_rgba(cells, 1).width, 1u);
  EXPECT_EQ(turn_rgba(cells, 2).pixels, (std::vector<std::uint8_t>{2, 2, 2, 2, 1, 1, 1, 1}));
  EXPECT_EQ(turn_rgba(cells, 3).pixels, (std::vector<std::uint8_t>{2, 2, 2, 2, 1, 1, 1, 1}));
  EXPECT_EQ(turn_rgba(cells, 4).pixels, cells.pixels);
  EXPECT_EQ(mirror_rgba(cells).pixels, (std::vector<std::uint8_t>{2, 2, 2, 2, 1, 1, 1, 1}));
  EXPECT_EQ(flip_rgba(turn_rgba(cells, 1)).pixels, (std::vector<std::uint8_t>{2, 2, 2, 2, 1, 1, 1, 1}));
}

}  // namespace
}  // namespace tegul::media
