#include <gtest/gtest.h>

#include "ui/icons.hpp"

namespace tegul::ui {
namespace {

TEST(WindowIcon, EveryCollectionGivesItsSquareLogo) {
  std::vector<std::vector<std::uint8_t>> pixels;
  for (std::uint8_t collection = 0; collection <= 6; ++collection) {
    const auto icon = window_icon_for_collection(collection);
    ASSERT_TRUE(icon) << int(collection);
    EXPECT_EQ(icon->width, 256u);
    EXPECT_EQ(icon->height, 256u);
    ASSERT_EQ(icon->rgba->size(), 256u * 256u * 4u);
    pixels.push_back(*icon->rgba);
  }
  // Each collection has its own picture.
  for (std::size_t i = 1; i < pixels.size(); ++i) EXPECT_NE(pixels[i], pixels[0]) << i;
  // A stored value beyond the collections is the built-in icon.
  const auto beyond = window_icon_for_collection(9);
  ASSERT_TRUE(beyond);
  EXPECT_EQ(*beyond->rgba, pixels[0]);
  // The small icons ride along for the title bar, task bar and switcher.
  const auto mare = window_icon_for_collection(2);
  ASSERT_TRUE(mare);
  std::vector<std::uint32_t> sizes;
  for (const auto& other : mare->other_sizes) sizes.push_back(other.width);
  EXPECT_EQ(sizes, (std::vector<std::uint32_t>{16, 20, 24, 32, 40, 48}));
}

TEST(BrandIcons, TheSmallFileIsTheFirstLargeEnough) {
  struct Case {
    std::uint32_t wanted, file;
  };
  for (const Case& c : {Case{0, 16}, Case{16, 16}, Case{17, 20}, Case{18, 20}, Case{32, 32}, Case{36, 40}, Case{40, 40},
                        Case{41, 48}, Case{64, 48}})
    EXPECT_EQ(brand_icon_size(c.wanted), c.file) << c.wanted;
  const auto icon = brand_icon_image(3, 36);
  ASSERT_TRUE(icon);
  EXPECT_EQ(icon->width, 40u);
  EXPECT_EQ(icon->rgba.size(), 40u * 40u * 4u);
  EXPECT_NE(brand_icon_image(4, 36)->rgba, icon->rgba);
  EXPECT_EQ(brand_icon_image(9, 24)->rgba, brand_icon_image(0, 24)->rgba);  // beyond 6: the built-in icon
}

TEST(BrandIcons, NativeBitsAreBgraWithAWordAlignedEmptyMask) {
  for (std::uint32_t size : {16u, 20u, 32u, 48u}) {
    const auto rgba = brand_icon_image(0, size);
    const auto bits = native_icon_bits(0, size);
    ASSERT_TRUE(rgba && bits);
    ASSERT_EQ(bits->bgra.size(), rgba->rgba.size());
    // A pixel of the face's middle: red and blue swapped, green and alpha kept.
    const std::size_t p = (std::size_t(size / 2) * size + size / 2) * 4;
    EXPECT_EQ(bits->bgra[p], rgba->rgba[p + 2]);
    EXPECT_EQ(bits->bgra[p + 1], rgba->rgba[p + 1]);
    EXPECT_EQ(bits->bgra[p + 2], rgba->rgba[p]);
    EXPECT_EQ(bits->bgra[p + 3], rgba->rgba[p + 3]);
    const std::size_t row = (size + 15) / 16 * 2;  // 2 bytes for 16, 4 for 20 and 32, 6 for 48
    EXPECT_EQ(bits->mask, std::vector<std::uint8_t>(row * size, 0)) << size;
  }
}

}  // namespace
}  // namespace tegul::ui
