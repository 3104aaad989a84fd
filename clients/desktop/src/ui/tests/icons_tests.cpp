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
}

}  // namespace
}  // namespace tegul::ui
