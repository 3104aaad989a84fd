/*
 * Checks that a new tile carries over its track's fields, and that both size functions fit frames
 * correctly, through tables of frame sizes with the expected result or none.
 */
#include <gtest/gtest.h>

#include "calls/tile.hpp"

namespace tegul::calls {
namespace {

TEST(CallTile, ANewTileCopiesTheTrackAndHasNoMirror) {
  const TrackInfo info{"TR_1", "user-7", "Você", false, true};
  tk::Image picture = tk::Image::from_rgba(2, 2, std::vector<std::uint8_t>(16, 9));
  VideoFrameEntry tile = call_tile_new(info, picture);
  EXPECT_EQ(tile.image, picture);
  EXPECT_FALSE(tile.mirrored);
  EXPECT_EQ(tile.key, "TR_1");
  EXPECT_EQ(tile.identity, "user-7");
  EXPECT_EQ(tile.name, "Você");
  EXPECT_FALSE(tile.is_screen);
  EXPECT_TRUE(tile.is_local);
}

TEST(CallTile, FramesFitTheirBoxEvenAndNeverEnlarged) {
  using Size = std::optional<std::pair<std::uint32_t, std::uint32_t>>;
  struct Case {
    std::uint32_t w, h;
    bool screen;
    Size size;
  };
  // For 1366 × 768 the width limits the scale, 640 / 1366 = 0.4685; the height comes to 359.8, is
  // cut to 359 and lowered to the even 358. For 1 × 4320 the width would be 0.08 and is raised to
  // 2.
  const Case cases[] = {
      {3840, 2160, true, std::pair{1920u, 1080u}}, {320, 240, false, std::pair{320u, 240u}},
      {1366, 768, false, std::pair{640u, 358u}},   {1, 4320, false, std::pair{2u, 360u}},
      {7680, 1, true, std::pair{1920u, 2u}},      {0, 100, false, std::nullopt},
      {100, 4321, false, std::nullopt},            {7681, 100, true, std::nullopt},
      {641, 361, false, std::pair{638u, 360u}},
  };
  for (const Case& c : cases) EXPECT_EQ(call_tile_size(c.w, c.h, c.screen), c.size) << c.w << "x" << c.h;
}

// The light graphics draw a frame as it comes: it is fitted to its tile's box.
TEST(CallTile, FramesFitTheBoxTheirTileShowsThemInEnlargedOrNot) {
  using Size = std::optional<std::pair<std::uint32_t, std::uint32_t>>;
  struct Case {
    std::uint32_t w, h, box_w, box_h;
    Size size;
  };
  // For 360 × 640 in 301 × 169 the scale is 169 / 640 = 0.264, giving 95.06 × 169 and, made even,
  // 94 × 168. The 8000 × 8000 box counts as 3840 × 2160, so a 1920 × 1080 frame is only doubled.
  const Case cases[] = {
      {640, 360, 300, 300, std::pair{300u, 168u}},   {640, 360, 1280, 1000, std::pair{1280u, 720u}},
      {1920, 1080, 8000, 8000, std::pair{3840u, 2160u}}, {360, 640, 301, 169, std::pair{94u, 168u}},
      {640, 360, 1, 300, std::nullopt},              {0, 360, 300, 300, std::nullopt},
      {7681, 10, 300, 300, std::nullopt},
  };
  for (const Case& c : cases)
    EXPECT_EQ(call_tile_size_within(c.w, c.h, c.box_w, c.box_h), c.size) << c.w << "x" << c.h << " in " << c.box_w;
}

}  // namespace
}  // namespace tegul::calls
