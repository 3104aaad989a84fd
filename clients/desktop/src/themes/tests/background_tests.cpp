/*
 * Checks how a picture becomes a background: its parameters are normalised, its pixels blurred and
 * faded, and the frames of an animation grouped and sized. The separate steps are tested on small
 * inputs first, then prepare_background takes encoded pictures through them as a whole. Most
 * expected values are worked out by hand; the blur is compared with a slow reference that lives in
 * its test.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>

#include <QBuffer>
#include <QImage>

#include "images.hpp"
#include "theme_outcome.hpp"
#include "themes/background.hpp"

namespace tegul::themes {
namespace {

using theme::testing::outcome;

std::string encoded(const QImage& image, const char* format) {
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  image.save(&buffer, format);
  return bytes.toStdString();
}

// One colour over the whole picture means that scaling cannot change the pixel values, so a test
// can expect exact bytes after a resize.
std::string solid_png(int width, int height, QColor colour) {
  QImage image(width, height, QImage::Format_RGBA8888);
  image.fill(colour);
  return encoded(image, "PNG");
}

TEST(BackgroundParams, Normalised) {
  struct Case {
    float in, want;
  };
  // The two non-finite inputs fall back to 0.3, while finite ones are clamped to 0 to 0.5: 0.9
  // gives 0.5 and -1 gives 0.
  const Case cases[] = {{std::nanf(""), 0.3f}, {std::numeric_limits<float>::infinity(), 0.3f}, {0.9f, 0.5f},
                        {-1.0f, 0.0f},         {0.35f, 0.35f}};
  for (const Case& c : cases) EXPECT_FLOAT_EQ(normalise_background_params({c.in, 0, {}}).opacity, c.want) << c.in;
  EXPECT_EQ(normalise_background_params({0.3f, 40, {}}).blur, 20);
}

TEST(DimBackground, FadesAlphaOnly) {
  // Alpha is multiplied and rounded: 255 × 0.3 = 76.5 becomes 77, and 1 × 0.3 becomes 0. The
  // colour bytes keep their values even where alpha ends at 0.
  RgbaImage image{3, 1, {10, 20, 30, 255, 40, 50, 60, 1, 70, 80, 90, 0}, 1};
  dim_background_image(image, {0.3f, 0, {}}, true);
  EXPECT_EQ(image.pixels, (std::vector<std::uint8_t>{10, 20, 30, 77, 40, 50, 60, 0, 70, 80, 90, 0}));
  RgbaImage again{3, 1, {10, 20, 30, 255, 40, 50, 60, 1, 70, 80, 90, 0}, 1};
  dim_background_image(again, {0.3f, 8, {}}, false);  // no blur unless allowed
  EXPECT_EQ(again.pixels, image.pixels);
}

TEST(DimBackground, BlurSpreadsAndIsCapped) {
  auto make = [] {
    // With 41 pixels the lit one at index 20 has 20 neighbours on either side, so both ends are
    // equally far and the spread can be compared left against right.
    RgbaImage image{41, 1, std::vector<std::uint8_t>(41 * 4, 0), 1};
    for (int c = 0; c < 4; ++c) image.pixels[20 * 4 + c] = 255;
    return image;
  };
  RgbaImage blurred = make();
  dim_background_image(blurred, {0.5f, 4, {}}, true);
  // These are red bytes, which fading leaves alone, so a drop from 255 can come from the blur and
  // from nothing else.
  EXPECT_LT(blurred.pixels[20 * 4], 255);
  EXPECT_GT(blurred.pixels[18 * 4], 0);
  EXPECT_EQ(blurred.pixels[19 * 4], blurred.pixels[21 * 4]);  // symmetric
  RgbaImage at30 = make(), at20 = make();
  dim_background_image(at30, {0.5f, 30, {}}, true);
  dim_background_image(at20, {0.5f, 20, {}}, true);
  EXPECT_EQ(at30.pixels, at20.pixels);
}

// Each box pass of the blur gives the mean of its window rounded to the
// nearest byte, edges clamped, whichever way the mean is worked out.
TEST(DimBackground, BlurBoxesAverageToTheNearestByte) {
  // Picks three odd box widths whose repeated averaging comes close to a Gaussian. For sigma 10
  // the ideal width is √401 ≈ 20.02; 20 is even, so lower is 19, and m = -120 / -80 = 1.5 rounds
  // to 2, giving 19, 19 and 21.
  auto box_sizes = [](float sigma) {
    const float ideal = std::sqrt(4.0f * sigma * sigma + 1.0f);
    int lower = static_cast<int>(std::floor(ideal));
    // A box needs an odd width to have a middle pixel; the radius is later taken as (size - 1) /
    // 2.
    if (lower % 2 == 0) --lower;
    const int m = static_cast<int>(
        std::lround((12.0f * sigma * sigma - 3.0f * lower * lower - 12.0f * lower - 9.0f) / (-4.0f * lower - 4.0f)));
    return std::array<int, 3>{0 < m ? lower : lower + 2, 1 < m ? lower : lower + 2, 2 < m ? lower : lower + 2};
  };
  // Sums the whole window anew for each pixel and channel. That is slow but plain, which makes it
  // fit to judge a faster way of working out the same mean.
  auto pass = [](const std::vector<std::uint8_t>& from, int w, int h, int radius, bool along_rows) {
    std::vector<std::uint8_t> to(from.size());
    const long box = 2 * radius + 1;
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x)
        for (int c = 0; c < 4; ++c) {
          long sum = 0;
          for (int k = -radius; k <= radius; ++k) {
            // Positions beyond the edge repeat the edge pixel, so the window has the same number
            // of samples everywhere and the divisor stays constant.
            const int sx = along_rows ? std::clamp(x + k, 0, w - 1) : x;
            const int sy = along_rows ? y : std::clamp(y + k, 0, h - 1);
            sum += from[(std::size_t(sy) * w + sx) * 4 + c];
          }
          // Adding half the divisor rounds to the nearest: with box 3 a sum of 5 gives 13 / 6 = 2
          // and a sum of 4 gives 11 / 6 = 1. The box is odd, so a mean never falls exactly
          // halfway.
          to[(std::size_t(y) * w + x) * 4 + c] = static_cast<std::uint8_t>((2 * sum + box) / (2 * box));
        }
    return to;
  };
  // Shared by two threads, each pass gives the same bytes as on one.
  for (const auto [w, h] : {std::pair{37, 23}, {2, 2}, {3, 40}, {40, 3}, {1, 5}, {5, 1}}) {
    std::vector<std::uint8_t> noise(std::size_t(w) * h * 4);
    // A fixed seed gives the same noise on every run. The unsigned product wraps at 32 bits by
    // definition, and the top byte is taken because the low bits of such a generator repeat soon.
    std::uint32_t seed = 12345;
    for (auto& v : noise) v = static_cast<std::uint8_t>((seed = seed * 1664525u + 1013904223u) >> 24);
    // Sigma 0.8 gives widths 1, 1 and 3, so two rounds drop out; sigma 700 gives a radius of 699
    // or more, far wider than any of the pictures.
    for (const float sigma : {0.8f, 2.5f, 10.0f, 41.0f, 700.0f}) {
      std::vector<std::uint8_t> want = noise;
      for (const int size : box_sizes(sigma)) {
        const int radius = (size - 1) / 2;
        if (radius <= 0) continue;
        want = pass(pass(want, w, h, radius, true), w, h, radius, false);
      }
      for (const unsigned threads : {1u, 2u}) {
        RgbaImage image{static_cast<std::uint32_t>(w), static_cast<std::uint32_t>(h), noise, 1};
        gaussian_blur(image, sigma, threads);
        EXPECT_EQ(image.pixels, want) << w << "x" << h << " sigma " << sigma << " threads " << threads;
      }
    }
  }
}

TEST(AnimatedBackground, GroupsFramesAndChoosesTheirSize) {
  // Groups are pairs of first frame and total delay. Eleven frames of 20 ms fill 100 ms twice, and
  // the last 20 ms, too short to stand alone, join the second group as 120.
  std::vector<std::uint32_t> five(5, 20), eleven(11, 20);
  using Groups = std::vector<std::pair<std::size_t, std::uint32_t>>;
  EXPECT_EQ(group_background_frames(five), (Groups{{0, 100}}));
  EXPECT_EQ(group_background_frames(eleven), (Groups{{0, 100}, {5, 120}}));
  EXPECT_EQ(group_background_frames(std::vector<std::uint32_t>{30, 40}), (Groups{{0, 70}}));
  // Two of these delays together would exceed 32 bits, so they must stay apart with their values
  // intact.
  EXPECT_EQ(group_background_frames(std::vector<std::uint32_t>{150, 4000000000u, 4000000000u}),
            (Groups{{0, 150}, {1, 4000000000u}, {2, 4000000000u}}));
  EXPECT_EQ(animated_frame_side(1000, 500, 10), 640u);
  EXPECT_EQ(animated_frame_side(100, 50, 10), 100u);  // never enlarged
  // At 600 frames of 4 bytes a pixel the budget allows a side of 204: 600 × 204² × 4 = 99,878,400,
  // whereas 205 would need 100,860,000. The two bounds below pin the result to the largest side
  // that fits.
  auto side = animated_frame_side(2000, 2000, 600);
  ASSERT_TRUE(side);
  EXPECT_LE(600ull * *side * *side * 4, 100'663'296ull);
  EXPECT_GT(600ull * (*side + 1) * (*side + 1) * 4, 100'663'296ull);
  // A thousand frames would leave a side of 158, and the answer is none instead of so small a
  // size.
  EXPECT_EQ(animated_frame_side(2000, 2000, 1000), std::nullopt);
}

TEST(PrepareBackground, StillPictureIsBoundedAndFaded) {
  std::string png = solid_png(4000, 3000, QColor(200, 100, 50, 255));
  auto prepared = prepare_background(as_bytes(png), ImageKind::png, {0.9f, 0, theme::BackgroundFit::contain}, true);
  ASSERT_TRUE(prepared) << outcome(prepared);
  auto* still = std::get_if<StillBackground>(&*prepared);
  ASSERT_TRUE(still);
  // The longer side is brought to 2560, a factor of 0.64, and 3000 × 0.64 = 1920 keeps the
  // proportions.
  EXPECT_EQ(still->image->width, 2560u);
  EXPECT_EQ(still->image->height, 1920u);
  EXPECT_EQ(still->fit, theme::BackgroundFit::contain);
  EXPECT_EQ(still->image->pixels[0], 200);
  EXPECT_EQ(still->image->pixels[3], 128);  // 255 × 0.5
  EXPECT_FALSE(still->cover->entry);
}

TEST(PrepareBackground, AnimationsKeepGroupedFrames) {
  std::string gif = testing::gif_frames(40, 20, std::vector<std::uint16_t>(11, 2));  // 20 ms each
  auto prepared = prepare_background(as_bytes(gif), ImageKind::gif, {0.3f, 2, {}}, true);
  ASSERT_TRUE(prepared) << outcome(prepared);
  auto* animated = std::get_if<AnimatedBackground>(&*prepared);
  ASSERT_TRUE(animated);
  // Eleven frames of 20 ms become groups of five and six, hence the delays of 100 and 120 and the
  // total of 220.
  ASSERT_EQ(animated->frames.size(), 2u);
  EXPECT_EQ(animated->frames[0].delay_ms, 100u);
  EXPECT_EQ(animated->frames[1].delay_ms, 120u);
  EXPECT_EQ(animated->total_ms, 220u);
  EXPECT_EQ(animated->width, 40u);
  EXPECT_EQ(animated->height, 20u);
  EXPECT_NE(animated->frames[0].image.id, animated->frames[1].image.id);
  EXPECT_EQ(animated->frames[0].image.pixels.size(), 40u * 20u * 4u);

  // With the last argument false the same animation gives a still picture, not a refusal.
  auto still = prepare_background(as_bytes(gif), ImageKind::gif, {0.3f, 2, {}}, false);
  ASSERT_TRUE(still) << outcome(still);
  EXPECT_TRUE(std::holds_alternative<StillBackground>(*still));
}

TEST(PrepareBackground, Refusals) {
  EXPECT_EQ(outcome(prepare_background(as_bytes(std::string("nada")), ImageKind::png, {}, true)), "image_unreadable");
  EXPECT_EQ(outcome(prepare_background(as_bytes(testing::png_header(64, 64)), ImageKind::png, {}, true)),
            "image_unreadable");  // a header without picture data
  // This PNG is complete but measures just 8 × 8, so image_too_large does not by itself mean a big
  // picture.
  EXPECT_EQ(outcome(prepare_background(as_bytes(solid_png(8, 8, Qt::red)), ImageKind::png, {}, true)), "image_too_large");
}

}  // namespace
}  // namespace tegul::themes
