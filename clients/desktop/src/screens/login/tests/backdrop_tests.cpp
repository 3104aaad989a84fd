/*
 * Checks how the login backdrop is sized, cropped, blurred, darkened and cached.
 * backdrop_target_size and backdrop_picture get small made-up inputs whose results can be worked
 * out by hand. login_backdrop_image is followed through image ids, since equal dimensions would
 * not show whether a render was reused. Its cache outlives a single call and is tied to the life
 * of the login forms, so the tests compare ids they fetched themselves.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <optional>

#include "screens/login/backdrop.hpp"

namespace tegul::login {
namespace {

using Rgb = std::array<std::uint8_t, 3>;

// Calls at once per pixel, row by row from the top left, so a callback that keeps state, like the
// noise below, gives the same picture on each run.
themes::RgbaImage picture(std::uint32_t w, std::uint32_t h,
                          const std::function<Rgb(std::uint32_t, std::uint32_t)>& at) {
  themes::RgbaImage image{w, h, std::vector<std::uint8_t>(std::size_t(w) * h * 4), 0};
  for (std::uint32_t y = 0; y < h; ++y)
    for (std::uint32_t x = 0; x < w; ++x) {
      const Rgb c = at(x, y);
      std::uint8_t* p = &image.pixels[(std::size_t(y) * w + x) * 4];
      p[0] = c[0], p[1] = c[1], p[2] = c[2], p[3] = 255;
    }
  return image;
}

Rgb pixel(const themes::RgbaImage& image, std::uint32_t x, std::uint32_t y) {
  const std::uint8_t* p = &image.pixels[(std::size_t(y) * image.width + x) * 4];
  return {p[0], p[1], p[2]};
}

TEST(LoginBackdrop, WindowSidesRoundUpToEightPixels) {
  constexpr std::uint32_t most = std::numeric_limits<std::uint32_t>::max();
  struct Case {
    float in;
    std::uint32_t out;
  };
  // 1000.3 / 8 is just over 125, so 126 steps make 1008. Zero, negatives and NaN end at the
  // smallest side, 8. The last literal becomes the largest float below 2^32, already a multiple of
  // 8, and must not tip over into the maximum.
  for (const Case& c : {Case{1000.3f, 1008},
                        {1008, 1008},
                        {1009, 1016},
                        {1, 8},
                        {0, 8},
                        {-20, 8},
                        {std::nanf(""), 8},
                        {1e12f, most},
                        {4294967000.0f, 4294967040u}}) {
    EXPECT_EQ(backdrop_target_size(c.in, 16).width, c.out) << c.in;
    EXPECT_EQ(backdrop_target_size(16, c.in).height, c.out) << c.in;
  }
}

TEST(LoginBackdrop, TheLeftStaysSharpAndTheRightIsBlurredAndDarkened) {
  // A flat colour blurs to itself, so the darkening is exact.
  const themes::RgbaImage flat = picture(200, 100, [](auto, auto) { return Rgb{200, 100, 50}; });
  const themes::RgbaImage out = backdrop_picture(flat, {400, 200});  // the picture's own aspect
  ASSERT_EQ(out.width, 200u);                                        // never enlarged
  ASSERT_EQ(out.height, 100u);
  for (std::uint32_t y : {0u, 50u, 99u}) {
    // Of 200 columns, 46 % is 92 and 58 % is 116. The right side keeps 55 % of the light: 200,
    // 100, 50 become 110, 55 and 27.5, which rounds to 28. In between, no column may be lighter
    // than the one before it.
    for (std::uint32_t x = 0; x < 92; ++x) EXPECT_EQ(pixel(out, x, y), (Rgb{200, 100, 50})) << x;    // left of 46 %
    for (std::uint32_t x = 116; x < 200; ++x) EXPECT_EQ(pixel(out, x, y), (Rgb{110, 55, 28})) << x;  // right of 58 %
    for (std::uint32_t x = 93; x < 116; ++x) EXPECT_LE(pixel(out, x, y)[0], pixel(out, x - 1, y)[0]) << x;
  }
}

TEST(LoginBackdrop, ANarrowWindowKeepsTheLeftAndAWideOneTheBottom) {
  // Green in the left quarter, red above and blue below elsewhere.
  const themes::RgbaImage source = picture(200, 100, [](std::uint32_t x, std::uint32_t y) {
    if (x < 50) return Rgb{0, 255, 0};
    return y < 50 ? Rgb{255, 0, 0} : Rgb{0, 0, 255};
  });
  // At 1:2 the full height of 100 needs 50 columns, exactly the green ones. A crop from the centre
  // would bring in red and blue.
  const themes::RgbaImage narrow = backdrop_picture(source, {48, 96});
  EXPECT_EQ(narrow.width, 48u);
  EXPECT_EQ(narrow.height, 96u);  // the 50 left columns scaled to 48
  EXPECT_EQ(pixel(narrow, 5, 10), (Rgb{0, 255, 0}));
  EXPECT_EQ(pixel(narrow, 5, 90), (Rgb{0, 255, 0}));

  const themes::RgbaImage wide = backdrop_picture(source, {800, 200});
  EXPECT_EQ(wide.width, 200u);
  EXPECT_EQ(wide.height, 50u);
  // Column 80 lies right of the green quarter and left of 92, where the darkening starts, so the
  // blue must be exact.
  EXPECT_EQ(pixel(wide, 80, 2), (Rgb{0, 0, 255}));  // the bottom half only
  EXPECT_EQ(pixel(wide, 80, 47), (Rgb{0, 0, 255}));
}

TEST(LoginBackdrop, TwoThreadsMakeTheSameBytesAsOne) {
  std::uint32_t seed = 77;
  const auto noise = [&](std::uint32_t, std::uint32_t) {
    seed = seed * 1664525u + 1013904223u;
    return Rgb{static_cast<std::uint8_t>(seed >> 24), static_cast<std::uint8_t>(seed >> 16),
               static_cast<std::uint8_t>(seed >> 8)};
  };
  const themes::RgbaImage source = picture(301, 167, noise);
  // Scaled down with an odd and an even height, wider, narrower, and at the
  // picture's own size (no scale, the blur alone).
  for (const BackdropSize size : {BackdropSize{240, 136}, {200, 112}, {304, 96}, {96, 200}, {304, 168}, {8, 8}}) {
    // Both renders read the same source: calling noise again would go on from the changed seed and
    // give another picture.
    const themes::RgbaImage one = backdrop_picture(source, size, 1), two = backdrop_picture(source, size, 2);
    EXPECT_EQ(two.width, one.width);
    EXPECT_EQ(two.height, one.height);
    EXPECT_EQ(two.pixels, one.pixels) << size.width << "x" << size.height;
  }
}

TEST(LoginBackdrop, OneRenderServesEverySizeThatRoundsAlike) {
  const auto first = login_backdrop_image(1001, 700);
  ASSERT_TRUE(first);
  const auto same = login_backdrop_image(1007, 697);  // both 1008 × 704
  ASSERT_TRUE(same);
  EXPECT_EQ(same->id(), first->id());
  const auto wider = login_backdrop_image(1009, 700);
  ASSERT_TRUE(wider);
  EXPECT_NE(wider->id(), first->id());
  EXPECT_EQ(wider->dimensions(), (tk::Size{1016, 704}));
  // A window wider than the picture still gets at most its width, stretched.
  EXPECT_EQ(login_backdrop_image(2000, 800)->dimensions(), (tk::Size{1672, 668}));
}

TEST(LoginBackdrop, TheWindowPictureGoesWithTheLastLoginFormAndComesBack) {
  auto form = std::make_optional(login_state_fresh());
  const auto first = login_backdrop_image(1001, 700);
  ASSERT_TRUE(first);
  auto copy = std::make_optional(*form);
  // A copied form counts as a form of its own, so the picture must outlast both the replacement
  // and the reset of the first one.
  form = login_state_fresh();  // a fresh form in place of the old one
  form.reset();
  EXPECT_EQ(login_backdrop_image(1001, 700)->id(), first->id()) << "a form is still there";
  copy.reset();  // the login screen is left
  const auto again = login_backdrop_image(1001, 700);  // and comes back
  ASSERT_TRUE(again);
  // first still holds the old image here, so a handle kept outside does not keep the cache filled.
  EXPECT_NE(again->id(), first->id()) << "the picture was let go with the last form";
  EXPECT_EQ(again->dimensions(), first->dimensions());
  EXPECT_TRUE(std::ranges::equal(again->bytes(), first->bytes()));
}

}  // namespace
}  // namespace tegul::login
