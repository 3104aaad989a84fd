#include <gtest/gtest.h>

#include <algorithm>
#include <array>

#include "media/player/convert.hpp"

namespace tegul::media {
namespace {

using Pixel = std::array<std::uint8_t, 4>;

// An NV12 buffer of w × h with every luma sample `y` and every chroma pair (u, v).
std::vector<std::uint8_t> nv12(std::size_t pitch, std::size_t h, std::uint8_t y, std::uint8_t u, std::uint8_t v) {
  std::vector<std::uint8_t> b(pitch * (h + (h + 1) / 2), y);
  for (std::size_t i = pitch * h; i + 1 < b.size(); i += 2) {
    b[i] = u;
    b[i + 1] = v;
  }
  return b;
}

VideoGeometry whole(std::uint32_t w, std::uint32_t h, std::int32_t stride) { return {w, h, stride, 0, 0, w, h}; }

Pixel at(const std::vector<std::uint8_t>& rgba, std::size_t width, std::size_t x, std::size_t y) {
  const std::size_t i = (y * width + x) * 4;
  return {rgba[i], rgba[i + 1], rgba[i + 2], rgba[i + 3]};
}

TEST(Nv12, BlackWhiteAndTheTwoColourStandards) {
  struct Case {
    std::uint32_t w, h;
    std::uint8_t y, u, v;
    Pixel want;
  };
  const Case cases[] = {
      {64, 48, 16, 128, 128, {0, 0, 0, 255}},
      {64, 48, 235, 128, 128, {255, 255, 255, 255}},
      {1280, 719, 100, 128, 160, {149, 72, 98, 255}},  // BT.601
      {1280, 720, 100, 128, 160, {155, 81, 98, 255}},  // BT.709 from 720 rows
      {64, 48, 100, 160, 128, {98, 85, 162, 255}},
  };
  for (const Case& c : cases) {
    auto bytes = nv12(c.w, c.h, c.y, c.u, c.v);
    auto out = convert_nv12(nv12_layout(whole(c.w, c.h, std::int32_t(c.w)), bytes));
    ASSERT_EQ(out.size(), std::size_t(c.w) * c.h * 4);
    EXPECT_EQ(at(out, c.w, c.w / 2, c.h / 2), c.want) << c.w << "x" << c.h;
    EXPECT_EQ(at(out, c.w, c.w - 1, c.h - 1), c.want) << c.w << "x" << c.h;
  }
}

TEST(Nv12, DisplayAreaPitchAndChromaPlacement) {
  // 1920 × 1088 decoded, 1920 × 1080 shown: chroma starts after 1088 rows.
  auto bytes = nv12(1920, 1088, 16, 128, 128);
  for (std::size_t i = 1920 * 1080; i < 1920 * 1088; ++i) bytes[i] = 235;  // rows never shown
  const VideoGeometry g{1920, 1088, 1920, 0, 0, 1920, 1080};
  auto out = convert_nv12(nv12_layout(g, bytes));
  ASSERT_EQ(out.size(), 1920u * 1080 * 4);
  EXPECT_EQ(at(out, 1920, 5, 1079), (Pixel{0, 0, 0, 255}));

  // An odd first column takes U from the even column to its left and V from
  // the one after it; a stride wider than the picture is the row pitch.
  std::vector<std::uint8_t> small(8 * 2 + 8, 16);
  small[16] = 100, small[17] = 200, small[18] = 10, small[19] = 20;
  const VideoGeometry odd{4, 2, 8, 1, 0, 2, 2};
  auto shown = convert_nv12(nv12_layout(odd, small));
  ASSERT_EQ(shown.size(), 2u * 2 * 4);
  // Column 1 pairs (U 100, V 200); column 2 pairs (U 10, V 20).
  const int c = 298 * 0 + 128;
  auto expect = [&](int u, int v) {
    u -= 128, v -= 128;
    auto clamp = [](int x) { return static_cast<std::uint8_t>(std::clamp(x >> 8, 0, 255)); };
    return Pixel{clamp(c + 409 * v), clamp(c - 100 * u - 208 * v), clamp(c + 516 * u), 255};
  };
  EXPECT_EQ(at(shown, 2, 0, 0), expect(100, 200));
  EXPECT_EQ(at(shown, 2, 1, 1), expect(10, 20));
}

TEST(Nv12, AShortBufferIsNeverReadPastItsEnd) {
  auto bytes = nv12(64, 48, 235, 128, 128);
  bytes.resize(64 * 40);  // luma rows 40 to 47 and the chroma plane are missing
  auto out = convert_nv12(nv12_layout(whole(64, 48, 64), bytes));
  EXPECT_EQ(at(out, 64, 3, 10), (Pixel{255, 255, 255, 255})) << "luma with neutral chroma";
  EXPECT_EQ(at(out, 64, 3, 44), (Pixel{0, 0, 0, 255})) << "missing luma is black";
  EXPECT_EQ(convert_nv12(nv12_layout(whole(64, 48, 64), {})).size(), 64u * 48 * 4);
}

TEST(Nv12, BandsGiveTheSamePixelsWhateverTheProcessors) {
  std::vector<std::uint8_t> bytes(1000 * 1500);
  for (std::size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<std::uint8_t>(i * 31 + i / 1000);
  const auto layout = nv12_layout(whole(1000, 1000, 1000), bytes);
  const auto alone = convert_nv12(layout, 1);
  EXPECT_EQ(convert_nv12(layout, 2), alone);
  EXPECT_EQ(convert_nv12(layout, 16), alone);
  std::vector<std::uint8_t> odd(alone.size(), 0xFF);
  convert_nv12_parallel(layout, 333, odd);
  EXPECT_EQ(odd, alone);
}

TEST(Rgb32, ChannelsReorderedBottomUpRowsAndShortBuffers) {
  // Two rows: blue then red, stored as B, G, R, X.
  const std::vector<std::uint8_t> rows{255, 0, 0, 9, 255, 0, 0, 9, 0, 0, 255, 9, 0, 0, 255, 9};
  auto top_down = copy_rgb32(whole(2, 2, 8), rows);
  EXPECT_EQ(at(top_down, 2, 1, 0), (Pixel{0, 0, 255, 255}));
  EXPECT_EQ(at(top_down, 2, 0, 1), (Pixel{255, 0, 0, 255}));
  auto bottom_up = copy_rgb32(whole(2, 2, -8), rows);
  EXPECT_EQ(at(bottom_up, 2, 0, 0), (Pixel{255, 0, 0, 255}));
  EXPECT_EQ(at(bottom_up, 2, 0, 1), (Pixel{0, 0, 255, 255}));

  std::vector<std::uint8_t> cut(rows.begin(), rows.begin() + 12);  // ends inside row 1
  auto partial = copy_rgb32(whole(2, 2, 8), cut);
  EXPECT_EQ(at(partial, 2, 0, 0), (Pixel{0, 0, 255, 255}));
  EXPECT_EQ(at(partial, 2, 0, 1), (Pixel{255, 255, 255, 255}));
}

}  // namespace
}  // namespace tegul::media
