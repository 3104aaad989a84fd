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
  const Case cases[] = {
      {3840, 2160, true, std::pair{1920u, 1080u}}, {320, 240, false, std::pair{320u, 240u}},
      {1366, 768, false, std::pair{640u, 358u}},   {1, 4320, false, std::pair{2u, 360u}},
      {7680, 1, true, std::pair{1920u, 2u}},      {0, 100, false, std::nullopt},
      {100, 4321, false, std::nullopt},            {7681, 100, true, std::nullopt},
      {641, 361, false, std::pair{638u, 360u}},
  };
  for (const Case& c : cases) EXPECT_EQ(call_tile_size(c.w, c.h, c.screen), c.size) << c.w << "x" << c.h;
}

}  // namespace
}  // namespace tegul::calls
