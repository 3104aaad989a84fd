/*
 * Runs the media library's picture preparation on generated fixtures and checks sizes, single
 * pixels and the Portuguese error texts. The cases follow a picture from its file bytes through
 * decoding, cropping or scaling, corner rounding and, for uploads, encoding again. Failures come
 * back as text inside the result, so the refusal checks compare the exact message. The rounding
 * functions change their image in place, which is why those tests build a fresh image or copy it
 * before each call. JPEG results are compared within a small tolerance because that format is
 * lossy.
 */
#include <gtest/gtest.h>

#include <cstdlib>

#include "fixtures.hpp"
#include "media/icon.hpp"

namespace tegul::media {
namespace {

using namespace test;

const std::string too_big = "A imagem é grande demais (máximo de 8 MB).";
const std::string unreadable = "Não consegui abrir essa imagem. Use um arquivo PNG, JPEG, GIF ou WebP.";
const std::string icon_unreadable = "Não consegui abrir essa imagem. Use um arquivo PNG ou JPEG.";

// A file of exactly `size` bytes that is still a valid PNG: padding after its end.
File padded_png(std::size_t size) {
  File f = png(64, 64);
  // Sizes below the encoded length of the 64 x 64 picture would cut the PNG instead of padding it,
  // so callers must ask for more than that.
  f.resize(size, 0);
  return f;
}

TEST(PrepareUpload, SizesAndRefusals) {
  struct Case {
    const char* what;
    File file;
    std::uint32_t width, height;
    std::string error;
  };
  // Accepted pictures get a longer side of 1024 with the ratio kept: 4000 x 3000 becomes 1024 x
  // 768 and 40 x 80 becomes 512 x 1024. The size limit is inclusive, so 8,388,608 bytes pass and
  // one more is refused. Refused rows carry 0 x 0 merely as filler.
  const Case cases[] = {
      {"16 x 16 enlarged", png(16, 16), 1024, 1024, ""},
      {"4000 x 3000 photo", jpeg(4000, 3000), 1024, 768, ""},
      {"100 x 50", png(100, 50), 1024, 512, ""},
      {"an animated GIF's first frame", gif(40, 80, {{{1, 2, 3}}, {{4, 5, 6}}}), 512, 1024, ""},
      {"exactly 8 MiB", padded_png(8'388'608), 1024, 1024, ""},
      {"one byte over 8 MiB", padded_png(8'388'609), 0, 0, too_big},
      {"15 px wide", png(15, 200), 0, 0, "A imagem é pequena demais."},
      {"9000 px wide", png(9000, 100), 0, 0, unreadable},
      {"not a picture", File{'h', 'e', 'l', 'l', 'o'}, 0, 0, unreadable},
      {"cut short", cut(png(64, 64), 50), 0, 0, unreadable},
  };
  for (const Case& c : cases) {
    auto image = image_prepare_upload(bytes_of(c.file));
    if (!c.error.empty()) {
      ASSERT_FALSE(image) << c.what;
      EXPECT_EQ(image.error(), c.error) << c.what;
      // A refused picture has no value to read, so the size checks below must be skipped.
      continue;
    }
    ASSERT_TRUE(image) << c.what << ": " << image.error();
    EXPECT_EQ(image->width, c.width) << c.what;
    EXPECT_EQ(image->height, c.height) << c.what;
    EXPECT_EQ(image->pixels.size(), std::size_t(c.width) * c.height * 4) << c.what;
  }
}

TEST(JpegOnDark, TransparencyIsLaidOverTheDarkColour) {
  // Samples the middle of the decoded JPEG, far from the borders. Callers must pass a successful
  // result, since it is dereferenced without a check.
  auto decode_centre = [](const Outcome<EncodedBytes>& jpg) {
    auto back = decode_rgba(bytes_of(*jpg), {});
    return pixel(*back, back->width / 2, back->height / 2);
  };
  // Fully transparent magenta: if the alpha were ignored, the strong red and blue would show up in
  // the result instead of the dark colour.
  auto clear = encode_jpeg_on_dark(solid(32, 32, {255, 0, 255, 0}), "x");
  ASSERT_TRUE(clear);
  const Rgba dark = decode_centre(clear);
  EXPECT_NEAR(dark.r, 23, 2);
  EXPECT_NEAR(dark.g, 27, 2);
  EXPECT_NEAR(dark.b, 30, 2);
  // Alpha 128 mixes about half white with half dark. For red that is 255 * 128/255 + 23 * 127/255,
  // or about 139; green and blue come to 141 and 143 in the same way.
  const Rgba half = decode_centre(encode_jpeg_on_dark(solid(32, 32, {255, 255, 255, 128}), "x"));
  EXPECT_NEAR(half.r, 139, 2);
  EXPECT_NEAR(half.g, 141, 2);
  EXPECT_NEAR(half.b, 143, 2);
  // An empty image cannot be encoded, and the caller's own text comes back as the error.
  EXPECT_EQ(encode_jpeg_on_dark(RgbaImage{}, "sem foto").error(), "sem foto");
}

TEST(PhotoAndBannerUploads, CutStretchAndEncode) {
  RgbaImage picture = halves(100, 50, {250, 0, 0, 255}, {0, 0, 250, 255});
  // The square reaches past the right edge: only 20 px of it lie inside,
  // all of them blue, stretched over the whole square.
  auto square = crop_scale_square(picture, {80, 0, 50}, 10);
  ASSERT_TRUE(square);
  EXPECT_EQ(square->width, 10u);
  EXPECT_EQ(pixel(*square, 0, 0).b, 250);
  EXPECT_EQ(pixel(*square, 9, 9).b, 250);
  EXPECT_EQ(pixel(*square, 0, 0).r, 0);

  auto photo = avatar_photo_prepare(picture, {0, 0, 50});
  ASSERT_TRUE(photo);
  EXPECT_EQ(image_header_size(bytes_of(*photo)), (PixelSize{256, 256}));
  EXPECT_EQ(image_format_of(bytes_of(*photo)), ImageFormat::jpeg);
  // The 90 x 30 selection already has the 3:1 shape of the 1200 x 400 banner. The call below
  // passes no selection, yet its 2:1 picture ends at the same size.
  auto banner = banner_prepare(picture, {0, 0, 90, 30});
  ASSERT_TRUE(banner);
  EXPECT_EQ(image_header_size(bytes_of(*banner)), (PixelSize{1200, 400}));
  auto server = banner_from_image(picture);
  ASSERT_TRUE(server);
  EXPECT_EQ(image_header_size(bytes_of(*server)), (PixelSize{1200, 400}));

  // A selection wholly outside the picture leaves nothing to scale.
  EXPECT_FALSE(crop_scale_square(picture, {100, 0, 50}, 10));
  // The picture is 100 x 50, so x = 100 is the first column past it and, below, y = 50 the first
  // row. Both wrappers answer with their own text for the same empty crop.
  EXPECT_EQ(avatar_photo_prepare(picture, {100, 0, 50}).error(), "Não consegui preparar a foto.");
  EXPECT_EQ(banner_prepare(picture, {0, 50, 30, 10}).error(), "Não consegui preparar o banner.");
}

TEST(IconFamily, SizesCornersAndSmallestAccepted) {
  // The radius is 0.22 * 48, about 10.6 px, so the corner pixel is cut away while the centre stays
  // opaque.
  auto icon = icon_image_prepare(bytes_of(png(300, 200)), 48, CornerRadius::fraction_of_side(0.22f));
  ASSERT_TRUE(icon);
  EXPECT_EQ(icon->width, 48u);
  EXPECT_EQ(icon->image->width, 48u);
  EXPECT_EQ(pixel(*icon->image, 0, 0).a, 0) << "rounded corner";
  EXPECT_EQ(pixel(*icon->image, 24, 24).a, 255);
  // The same bytes and settings give a new id, so an id cannot be used to tell whether two icons
  // have equal content.
  auto again = icon_image_prepare(bytes_of(png(300, 200)), 48, CornerRadius::fraction_of_side(0.22f));
  EXPECT_NE(again->image->id, icon->image->id) << "every handle has its own id";

  auto card = banner_card_prepare(bytes_of(jpeg(1000, 400)), 32);
  ASSERT_TRUE(card);
  EXPECT_EQ(card->image->width, 600u);
  EXPECT_EQ(card->image->height, 236u);
  EXPECT_EQ(pixel(*card->image, 0, 0).a, 0);
  // The bottom left corner stays opaque because a card is rounded at the top two corners alone.
  EXPECT_EQ(pixel(*card->image, 0, 235).a, 255);
  // 16 x 9 is scaled by 15 to 240 x 135. Its height of 9 is accepted here, while the icon path
  // below refuses 15 x 15.
  auto preview = store_preview_prepare(bytes_of(png(16, 9)), 12);
  ASSERT_TRUE(preview);
  EXPECT_EQ(preview->image->width, 240u);
  EXPECT_EQ(preview->image->height, 135u);

  EXPECT_EQ(icon_image_prepare(bytes_of(png(15, 15)), 48, CornerRadius{}).error(), icon_unreadable);
  EXPECT_EQ(banner_card_prepare(bytes_of(png(29, 100)), 32).error(), icon_unreadable);
  EXPECT_EQ(icon_image_prepare(bytes_of(png(513, 100)), 48, CornerRadius{}).error(), icon_unreadable)
      << "larger than the icon decoder allows";
  EXPECT_EQ(icon_decode(bytes_of(std::string("GIF89a")), 512).error(), icon_unreadable);
}

TEST(RoundCorners, AntiAliasedOnAllFourCorners) {
  RgbaImage disc = solid(20, 20, {1, 2, 3, 255});
  // Half of a 20 px side is a radius of 10, which turns the square into a full disc.
  round_image_corners(disc, CornerRadius::fraction_of_side(0.5f));
  EXPECT_EQ(pixel(disc, 0, 0).a, 0);
  EXPECT_EQ(pixel(disc, 19, 19).a, 0);
  EXPECT_EQ(pixel(disc, 10, 10).a, 255);
  RgbaImage rounded = solid(20, 20, {1, 2, 3, 255});
  round_image_corners(rounded, CornerRadius::pixels(5));
  // With a radius of 5 on a side of 20, positions 5 to 14 of an edge lie outside the corner
  // squares and must stay opaque.
  for (auto [x, y] : {std::pair{10u, 0u}, {0u, 10u}, {19u, 10u}, {10u, 19u}}) {
    EXPECT_EQ(pixel(rounded, x, y).a, 255) << "middle of an edge " << x << "," << y;
  }
  EXPECT_EQ(pixel(rounded, 0, 0).a, 0);
  // The pixel's centre (3.5, 2.5) is about 9.92 px from the disc's centre (10, 10). That is within
  // half a pixel of the radius 10, so the circle covers the pixel partly and its alpha lies
  // between the extremes.
  const std::uint8_t rim = pixel(disc, 3, 2).a;  // on the circle's edge
  EXPECT_GT(rim, 0);
  EXPECT_LT(rim, 255);
  EXPECT_EQ(pixel(disc, 3, 2).r, 1) << "colours untouched";

  RgbaImage big = solid(20, 10, {0, 0, 0, 255});
  RgbaImage half = big;
  // The shorter side is 10, so 80 is cut down to 5 and both images must match byte for byte.
  round_image_corners(big, CornerRadius::pixels(80));
  round_image_corners(half, CornerRadius::pixels(5));
  EXPECT_EQ(big.pixels, half.pixels) << "a radius over half the shorter side is limited to it";
  // An alpha of 200 shows that a zero radius leaves existing transparency alone instead of setting
  // it to opaque.
  RgbaImage same = solid(20, 10, {0, 0, 0, 200});
  round_image_corners(same, CornerRadius::pixels(0));
  EXPECT_EQ(same.pixels, solid(20, 10, {0, 0, 0, 200}).pixels);
}

TEST(RoundCorners, HardEdgedOnTheTopTwo) {
  RgbaImage card = solid(600, 236, {5, 5, 5, 255});
  round_top_corners(card, 32);
  EXPECT_EQ(pixel(card, 0, 0).a, 0);
  EXPECT_EQ(pixel(card, 599, 0).a, 0);
  EXPECT_EQ(pixel(card, 0, 235).a, 255);
  // This pixel sits right beside the arc's centre at (32, 32), the innermost part of the corner
  // square, so it must be kept.
  EXPECT_EQ(pixel(card, 31, 31).a, 255);
  EXPECT_EQ(pixel(card, 300, 0).a, 255);

  RgbaImage narrow = solid(10, 40, {5, 5, 5, 255});
  // Half the width of 10 limits the radius to 5, which ends the rounding above row 5. With the
  // full 30, the pixel at (0, 6) checked below would be cut away.
  round_top_corners(narrow, 30);
  EXPECT_EQ(pixel(narrow, 0, 0).a, 0);
  EXPECT_EQ(pixel(narrow, 4, 5).a, 255) << "radius limited to half the width";
  EXPECT_EQ(pixel(narrow, 0, 6).a, 255);
}

}  // namespace
}  // namespace tegul::media
