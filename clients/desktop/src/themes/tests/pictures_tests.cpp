#include <gtest/gtest.h>

#include <QImage>

#include "themes/avatar_cache.hpp"
#include "themes/flags.hpp"

namespace tegul::themes {
namespace {

std::array<std::uint8_t, 4> pixel(const std::vector<std::uint8_t>& px, int col, int row) {
  const std::uint8_t* p = &px[(row * flag_width + col) * 4];
  return {p[0], p[1], p[2], p[3]};
}

TEST(LanguageFlags, CornersFadeAndTheMiddleKeepsItsColour) {
  auto japan = language_flag_build(3);
  ASSERT_EQ(japan.size(), 1536u);
  EXPECT_EQ(pixel(japan, 0, 0), (std::array<std::uint8_t, 4>{191, 191, 191, 43}));  // 17 % of the alpha, darkened
  EXPECT_EQ(pixel(japan, 12, 8), (std::array<std::uint8_t, 4>{0xBC, 0x00, 0x2D, 255}));
  EXPECT_EQ(pixel(japan, 5, 8), (std::array<std::uint8_t, 4>{255, 255, 255, 255}));
  EXPECT_EQ(pixel(japan, 23, 8), (std::array<std::uint8_t, 4>{191, 191, 191, 255}));  // the rim
  auto brazil = language_flag_build(0);
  EXPECT_EQ(pixel(brazil, 12, 8), (std::array<std::uint8_t, 4>{0x00, 0x27, 0x76, 255}));
  EXPECT_EQ(pixel(brazil, 3, 3), (std::array<std::uint8_t, 4>{0x00, 0x9C, 0x3B, 255}));
  auto france = language_flag_build(6);
  EXPECT_EQ(pixel(france, 4, 8), (std::array<std::uint8_t, 4>{0x00, 0x23, 0x95, 255}));
  EXPECT_EQ(pixel(france, 12, 8), (std::array<std::uint8_t, 4>{255, 255, 255, 255}));
  EXPECT_EQ(pixel(france, 20, 8), (std::array<std::uint8_t, 4>{0xED, 0x29, 0x39, 255}));
  EXPECT_EQ(language_flag_build(9), brazil);

  // For people to look at: all seven side by side.
  QImage sheet(int(flag_width) * 7, int(flag_height), QImage::Format_RGBA8888);
  sheet.fill(Qt::transparent);
  for (std::uint8_t l = 0; l < 7; ++l) {
    auto px = language_flag_build(l);
    QImage flag(px.data(), int(flag_width), int(flag_height), QImage::Format_RGBA8888);
    for (int y = 0; y < int(flag_height); ++y) {
      for (int x = 0; x < int(flag_width); ++x) sheet.setPixelColor(l * int(flag_width) + x, y, flag.pixelColor(x, y));
    }
  }
  sheet.scaled(sheet.width() * 8, sheet.height() * 8).save("language_flags.png");
}

TEST(LanguageFlags, StoredHandlesKeepTheirIds) {
  EXPECT_EQ(language_flag_cached(5)->id, language_flag_cached(5)->id);
  EXPECT_NE(language_flag_cached(5)->id, language_flag_cached(6)->id);
  auto a = language_flag_cached(9), b = language_flag_cached(9);
  EXPECT_NE(a->id, b->id);
  EXPECT_NE(a->id, language_flag_cached(0)->id);
  EXPECT_EQ(a->pixels, language_flag_cached(0)->pixels);
}

FlagCanvas canvas_with(void (*draw)(FlagCanvas&)) {
  FlagCanvas c;
  draw(c);
  return c;
}

TEST(FlagCanvas, EmptyShapesDrawNothing) {
  auto px = canvas_with([](FlagCanvas& c) {
              c.fill_flag_rect(3, 3, 0, 5, 0xFF0000);
              c.fill_flag_rect(3, 3, 5, -1, 0xFF0000);
              c.fill_flag_disc(5, 5, 0, 0xFF0000);
            }).pixels();
  EXPECT_TRUE(std::all_of(px.begin(), px.end(), [](std::uint8_t b) { return b == 0; }));
  auto half = canvas_with([](FlagCanvas& c) { c.fill_flag_rect(0, 0, 0.5f, 1, 0x102030); }).pixels();
  EXPECT_EQ(pixel(half, 0, 0), (std::array<std::uint8_t, 4>{0x10, 0x20, 0x30, 128}));  // straight colour
}

AvatarKey key(int n) {
  AvatarKey k{};
  k[14] = static_cast<std::uint8_t>(n >> 8);
  k[15] = static_cast<std::uint8_t>(n);
  return k;
}

AvatarPictures pictures() { return {make_image_handle(1, 1, {0, 0, 0, 255}), make_image_handle(1, 1, {0, 0, 0, 255})}; }

class AvatarCacheTest : public ::testing::Test {
 protected:
  void SetUp() override { avatar_cache_clear(); }
  void TearDown() override { avatar_cache_clear(); }
};

TEST_F(AvatarCacheTest, PutGetUrlEvict) {
  EXPECT_EQ(avatar_cache_get(key(1)), std::nullopt);
  AvatarPictures p = pictures();
  avatar_cache_put(key(1), "https://cdn/a.png", p);
  auto got = avatar_cache_get(key(1));
  ASSERT_TRUE(got);
  EXPECT_EQ(got->small->id, p.small->id);
  EXPECT_EQ(avatar_cache_url(key(1)), "https://cdn/a.png");
  avatar_cache_put(key(1), "https://cdn/b.png", pictures());
  EXPECT_EQ(avatar_cache_url(key(1)), "https://cdn/b.png");
  avatar_cache_evict(key(1));
  avatar_cache_evict(key(1));
  EXPECT_EQ(avatar_cache_url(key(1)), std::nullopt);
}

TEST_F(AvatarCacheTest, TrimRemovesTheOldestOutsideTheScreen) {
  for (int i = 0; i < 273; ++i) avatar_cache_put(key(i), "u", pictures());
  avatar_cache_touch_and_trim({});  // every entry now older than the next one
  avatar_cache_put(key(1000), "u", pictures());
  std::uint64_t removed_before = avatar_cache_stats().removed.load();
  avatar_cache_touch_and_trim({});
  EXPECT_EQ(avatar_cache_size(), 273u);
  EXPECT_EQ(avatar_cache_stats().size_bytes.load(), 12'579'840u);
  EXPECT_EQ(avatar_cache_stats().removed.load() - removed_before, 1u);
  // Equal stamps: the smallest key goes first.
  EXPECT_EQ(avatar_cache_get(key(0)), std::nullopt);
  EXPECT_TRUE(avatar_cache_get(key(1)));
  EXPECT_TRUE(avatar_cache_get(key(1000)));
}

TEST_F(AvatarCacheTest, VisibleEntriesStayOverTheBudget) {
  std::set<AvatarKey> visible;
  for (int i = 0; i < 300; ++i) {
    avatar_cache_put(key(i), "u", pictures());
    if (i >= 20) visible.insert(key(i));
  }
  avatar_cache_touch_and_trim(visible);
  EXPECT_EQ(avatar_cache_size(), 280u);
  EXPECT_EQ(avatar_cache_stats().size_bytes.load(), 12'902'400u);
  for (int i = 0; i < 20; ++i) EXPECT_EQ(avatar_cache_get(key(i)), std::nullopt);
  avatar_cache_clear();
  EXPECT_EQ(avatar_cache_stats().size_bytes.load(), 0u);
  EXPECT_EQ(avatar_cache_get(key(25)), std::nullopt);
}

}  // namespace
}  // namespace tegul::themes
