/*
 * Checks how picture bytes are recognised, measured, decoded within limits and encoded again. The
 * files come from the fixtures, built in memory, and most tests pass them straight to decode_rgba,
 * then look at either the pixels or the error. The header size is also checked alone, since it
 * must be readable without decoding the picture.
 */
#include <gtest/gtest.h>

#include <cstdlib>

#include "fixtures.hpp"
#include "media/decode.hpp"

namespace tegul::media {
namespace {

using namespace test;

const Rgba red{200, 40, 40, 255};

// The channels are promoted to int before subtracting, so a difference below zero does not wrap.
// Alpha has no tolerance.
void expect_near(Rgba got, Rgba want, int tolerance, const std::string& what) {
  EXPECT_LE(std::abs(got.r - want.r), tolerance) << what;
  EXPECT_LE(std::abs(got.g - want.g), tolerance) << what;
  EXPECT_LE(std::abs(got.b - want.b), tolerance) << what;
  EXPECT_EQ(got.a, want.a) << what;
}

TEST(Decode, EveryKnownFormatIsToldFromItsBytesAndDecodes) {
  struct Case {
    const char* name;
    File file;
    ImageFormat format;
    // JPEG and WebP may shift a colour slightly, so they get 4 steps per channel; the others must
    // match exactly.
    int tolerance;
  };
  const Case cases[] = {
      {"png", png(7, 5, red), ImageFormat::png, 0},
      {"jpeg", jpeg(7, 5, red), ImageFormat::jpeg, 4},
      {"gif", gif(7, 5, {{red}}), ImageFormat::gif, 0},
      {"webp", encode(solid(7, 5, red), "webp", 100), ImageFormat::webp, 4},
      {"bmp", encode(solid(7, 5, red), "bmp"), ImageFormat::bmp, 0},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(image_format_of(bytes_of(c.file)), c.format) << c.name;
    EXPECT_EQ(image_header_size(bytes_of(c.file)), (PixelSize{7, 5})) << c.name;
    auto image = decode_rgba(bytes_of(c.file), {});
    ASSERT_TRUE(image) << c.name;
    EXPECT_EQ(image->width, 7u) << c.name;
    EXPECT_EQ(image->height, 5u) << c.name;
    EXPECT_EQ(image->pixels.size(), 7u * 5 * 4) << c.name;
    expect_near(pixel(*image, 3, 2), red, c.tolerance, c.name);
  }
}

TEST(Decode, OnlyTheFiveFormatsAreEverDecoded) {
  // Qt could read these, but untrusted bytes only ever reach five decoders.
  const std::string svg = R"(<svg xmlns="http://www.w3.org/2000/svg" width="4" height="4"/>)";
  const File tiff = encode(solid(4, 4, red), "tiff");
  const File ico = encode(solid(4, 4, red), "ico");
  for (Bytes b : {bytes_of(svg), bytes_of(tiff), bytes_of(ico), bytes_of(std::string("hello"))}) {
    EXPECT_FALSE(image_format_of(b));
    EXPECT_EQ(decode_rgba(b, {}).error(), DecodeError::unrecognised);
    EXPECT_FALSE(image_header_size(b));
  }
}

TEST(Decode, LimitsRefuseBeforeDecoding) {
  const File bomb = png_bomb(60'000, 60'000);
  EXPECT_EQ(image_header_size(bytes_of(bomb)), (PixelSize{60'000, 60'000}));
  EXPECT_EQ(decode_rgba(bytes_of(bomb), {65'535, 65'535, 268'435'456, {}}).error(), DecodeError::too_large)
      << "sides allowed, but 14 GB of pixels are not";
  EXPECT_EQ(decode_rgba(bytes_of(bomb), {}).error(), DecodeError::too_large);

  // The default limits refuse a side of 5000 although the picture has only 200,000 bytes of
  // pixels, so sides and bytes are limited separately.
  const File wide = png(5000, 10);
  EXPECT_EQ(decode_rgba(bytes_of(wide), {}).error(), DecodeError::too_large);
  EXPECT_TRUE(decode_rgba(bytes_of(wide), {8192, 8192, 268'435'456, {}}));
  // 100 × 100 × 4 is 40,000 bytes: a limit one byte lower refuses the picture, and the exact size
  // is still allowed.
  EXPECT_EQ(decode_rgba(bytes_of(png(100, 100)), {4096, 4096, 39'999, {}}).error(), DecodeError::too_large);
  EXPECT_TRUE(decode_rgba(bytes_of(png(100, 100)), {4096, 4096, 40'000, {}}));
}

TEST(Decode, TheSmallestAndLargestPictures) {
  // With alpha this low, a detour through premultiplied colour would lose the values 1, 2 and 3.
  auto one = decode_rgba(bytes_of(png(1, 1, {1, 2, 3, 4})), {});
  ASSERT_TRUE(one);
  EXPECT_EQ(one->pixels, (std::vector<std::uint8_t>{1, 2, 3, 4}));

  const File huge = encode(solid(8192, 8192, {9, 9, 9, 255}), "png");
  EXPECT_EQ(decode_rgba(bytes_of(huge), {}).error(), DecodeError::too_large);
  auto full = decode_rgba(bytes_of(huge), {8192, 8192, 268'435'456, {}});
  ASSERT_TRUE(full);
  EXPECT_EQ(full->width, 8192u);
  EXPECT_EQ(full->pixels.size(), 268'435'456u);
}

TEST(Decode, DamagedFilesAreUnreadable) {
  const File whole = png(64, 64);
  // 8 bytes are the PNG signature alone, and 20 end inside the header chunk, after the width and
  // before the height.
  for (std::size_t keep : {std::size_t(8), std::size_t(20), whole.size() / 2}) {
    auto image = decode_rgba(bytes_of(cut(whole, keep)), {});
    EXPECT_FALSE(image) << keep;
  }
  File damaged = jpeg(32, 32);
  // The first four bytes stay, so the file still starts like a JPEG and the damage lies behind its
  // opening marker.
  for (std::size_t i = 4; i < 40; ++i) damaged[i] = 0xFF;
  EXPECT_FALSE(decode_rgba(bytes_of(damaged), {}));
}

TEST(Decode, AReducedJpegStillCoversWhatWasAsked) {
  const File photo = jpeg(4000, 3000);
  DecodeLimits limits;
  // An eighth of 4000 × 3000 is 500 × 375, which still covers 300 × 300. For a width of 1500 a
  // quarter gives only 1000, so the half, 2000, is used.
  limits.at_least = PixelSize{300, 300};
  auto image = decode_rgba(bytes_of(photo), limits);
  ASSERT_TRUE(image);
  EXPECT_EQ(image->width, 500u);
  EXPECT_EQ(image->height, 375u);
  limits.at_least = PixelSize{1500, 10};
  EXPECT_EQ(decode_rgba(bytes_of(photo), limits)->width, 2000u);
}

TEST(Encode, PngKeepsEveryByteAndJpegDropsAlpha) {
  // The right half is fully transparent yet has a colour, which must survive the round trip too.
  RgbaImage image = halves(6, 4, {10, 20, 30, 40}, {250, 240, 230, 0});
  auto encoded = encode_png(image);
  ASSERT_TRUE(encoded);
  auto back = decode_rgba(bytes_of(*encoded), {});
  ASSERT_TRUE(back);
  EXPECT_EQ(back->pixels, image.pixels);

  auto jpg = encode_jpeg(solid(16, 16, {100, 150, 200, 0}), 95);
  ASSERT_TRUE(jpg);
  auto opaque = decode_rgba(bytes_of(*jpg), {});
  ASSERT_TRUE(opaque);
  expect_near(pixel(*opaque, 8, 8), {100, 150, 200, 255}, 3, "alpha dropped, colour kept");
  EXPECT_FALSE(encode_png(RgbaImage{}));
}

}  // namespace
}  // namespace tegul::media
