/*
 * Makes pictures in memory, runs them through both viewer decodes and compares sizes and the
 * middle pixel. The fitted decode must report the upright size of the whole picture, which the
 * whole decode must then really give. Input that cannot be shown must fail in both.
 */
#include <gtest/gtest.h>

#include "fixtures.hpp"
#include "media/viewer_picture.hpp"

namespace tegul::media {
namespace {

using namespace test;

// The JPEG with an orientation tag that turns it a quarter clockwise.
File turned_quarter(File jpeg) {
  static const std::uint8_t app1[] = {0xFF, 0xE1, 0x00, 0x22, 'E',  'x',  'i',  'f',  0x00, 0x00, 'M',  'M',
                                      0x00, 0x2A, 0x00, 0x00, 0x00, 0x08, 0x00, 0x01, 0x01, 0x12, 0x00, 0x03,
                                      0x00, 0x00, 0x00, 0x01, 0x00, 0x06, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00};
  // A JPEG opens with a two-byte start marker, so the segment goes straight after it.
  jpeg.insert(jpeg.begin() + 2, std::begin(app1), std::end(app1));
  return jpeg;
}

// A copy inside 1920 × 1200 comes first, with the whole size it stands for
// (upright when the file turns it); a picture that fits is its own whole.
TEST(ViewerPicture, FitsACopyFirstAndKnowsTheWholeSize) {
  struct Case {
    const char* name;
    File file;
    PixelSize copy, whole;
  };
  // The smaller ratio to the box decides: 4000 × 3000 gives min(0.48, 0.4) = 0.4, so 1600 × 1200.
  // The turned one is measured upright: 2000 × 4000 gives min(0.96, 0.3) = 0.3, so 600 × 1200.
  const Case cases[] = {
      {"a large JPEG", jpeg(4000, 3000), {1600, 1200}, {4000, 3000}},
      {"a wide PNG", png(4000, 1000), {1920, 480}, {4000, 1000}},
      {"a picture more than 4096 wide", png(6000, 1000), {1920, 320}, {6000, 1000}},
      {"a see-through PNG", png(4000, 1000, {200, 40, 40, 128}), {1920, 480}, {4000, 1000}},
      {"a JPEG turned upright", turned_quarter(jpeg(4000, 2000)), {600, 1200}, {2000, 4000}},
      {"a small picture", png(300, 200), {300, 200}, {300, 200}},
  };
  for (const Case& c : cases) {
    const auto fitted = viewer_picture_fitted(bytes_of(c.file));
    ASSERT_TRUE(fitted) << c.name << ": " << fitted.error();
    EXPECT_EQ((PixelSize{fitted->image.width, fitted->image.height}), c.copy) << c.name;
    EXPECT_EQ(fitted->whole, c.whole) << c.name;
    EXPECT_EQ(fitted->is_whole(), c.copy == c.whole) << c.name;
    // The tolerance of 3 leaves room for JPEG loss and for rounding while the picture is reduced.
    const Rgba middle = pixel(fitted->image, fitted->image.width / 2, fitted->image.height / 2);
    EXPECT_NEAR(middle.r, 200, 3) << c.name;
    EXPECT_NEAR(middle.a, c.name == std::string("a see-through PNG") ? 128 : 255, 3) << c.name;
    const auto whole = viewer_picture_whole(bytes_of(c.file));
    ASSERT_TRUE(whole) << c.name;
    EXPECT_EQ((PixelSize{whole->width, whole->height}), c.whole) << c.name;
  }
}

TEST(ViewerPicture, RefusesWhatItCannotShow) {
  // Bytes that are no image, a shortened JPEG, and a PNG whose 20000-pixel sides exceed
  // viewer_max_side (16384).
  for (const File& file : {File{'n', 'a', 'o'}, cut(jpeg(400, 300), 60), png_bomb(20000, 20000)}) {
    const auto fitted = viewer_picture_fitted(bytes_of(file));
    ASSERT_FALSE(fitted);
    EXPECT_EQ(fitted.error(), "Não consegui abrir essa imagem.");
    EXPECT_FALSE(viewer_picture_whole(bytes_of(file)));
  }
}

}  // namespace
}  // namespace tegul::media
