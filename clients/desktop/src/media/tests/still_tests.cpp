// Video stills, covers, QR codes and the animated background's clock.

#include <gtest/gtest.h>

#include <zbar.h>

#include "fixtures.hpp"
#include "media/animation_clock.hpp"
#include "media/cover.hpp"
#include "media/preview.hpp"
#include "media/qr.hpp"

namespace tegul::media {
namespace {

using namespace test;
using namespace std::chrono_literals;
using namespace zbar;

TEST(VideoPreview, StretchedToTheSquareWithABadgeAndCorners) {
  struct Case {
    std::uint32_t w, h;
  };
  // Each shape is stretched to the same 340 × 340, so one set of pixel checks serves them all.
  // 4096 is the longest side accepted; 4097 is refused below.
  for (Case c : {Case{340, 191}, Case{480, 480}, Case{100, 100}, Case{4096, 2}}) {
    auto still = video_preview_from(solid(c.w, c.h, {200, 100, 50, 255}));
    ASSERT_TRUE(still) << c.w << "x" << c.h;
    const RgbaImage& p = **still;
    ASSERT_EQ(p.width, 340u);
    ASSERT_EQ(p.pixels.size(), 462'400u);
    EXPECT_EQ(pixel(p, 170, 170).r, 255) << "inside the triangle: white";
    // The disc darkens the picture under it: 200 × 0.4 = 80 for red and 100 × 0.4 = 40 for green.
    EXPECT_EQ(pixel(p, 150, 170).r, 80) << "on the disc, outside the triangle: 40 %";
    EXPECT_EQ(pixel(p, 150, 170).g, 40);
    EXPECT_EQ(pixel(p, 120, 170).r, 200) << "off the badge: unchanged";
    EXPECT_EQ(pixel(p, 0, 0).a, 0) << "rounded corner";
    // The middle of the right edge stays opaque, so only the corners are cut.
    EXPECT_EQ(pixel(p, 339, 170).a, 255);
  }
  EXPECT_FALSE(video_preview_from(solid(4097, 10, {})));
  EXPECT_EQ(video_preview_from(RgbaImage{}).error(), "Não consegui gerar a prévia do vídeo.");
}

TEST(VideoPreview, AlphaAndAreaAveraging) {
  auto opaque = video_preview_from(solid(200, 200, {10, 20, 30, 0}));
  // (60, 60) lies clear of both badge and corners, so it shows the alpha of the picture itself.
  EXPECT_EQ(pixel(**opaque, 60, 60).a, 255) << "alpha all zero: opaque";
  auto half = video_preview_from(solid(200, 200, {10, 20, 30, 128}));
  EXPECT_EQ(pixel(**half, 60, 60).a, 128) << "a real alpha channel is kept";

  // Halves of 480 px averaged down: the column straddling the middle mixes.
  RgbaImage down = stretch_area(halves(480, 2, {0, 0, 0, 255}, {255, 255, 255, 255}), 340, 1);
  EXPECT_EQ(pixel(down, 0, 0).r, 0);
  EXPECT_EQ(pixel(down, 339, 0).r, 255);
  // The seam at source column 240 lands on 240 × 340 / 480 = 170 exactly, so columns 169 and 170
  // each stay pure.
  EXPECT_EQ(pixel(down, 169, 0).r, 0);
  EXPECT_EQ(pixel(down, 170, 0).r, 255);
  // Two pixels blended up: a quarter of the way along is half of each.
  RgbaImage up = stretch_area(halves(2, 1, {0, 0, 0, 255}, {200, 200, 200, 255}), 340, 1);
  EXPECT_EQ(pixel(up, 0, 0).r, 0);
  // Column 85 maps to 85 × 2 / 340 = 0.5, halfway between the two source pixels, hence about 100.
  // At the far end there is no further pixel to blend with, and the value is 200.
  EXPECT_NEAR(pixel(up, 85, 0).r, 100, 2);
  EXPECT_EQ(pixel(up, 339, 0).r, 200);
}

TEST(VideoPreview, FromAClipAndFromWhatIsNoVideo) {
  const std::string path =
      clip("preview.mp4", "-f lavfi -i color=c=0x3060C0:size=320x180:duration=0.2 -c:v libx264 -pix_fmt yuv420p");
  auto still = video_preview_frame(path);
  ASSERT_TRUE(still) << still.error();
  EXPECT_EQ((*still)->width, 340u);
  // The colour passes through lossy yuv420p video and back, so blue may be off by a few steps.
  EXPECT_NEAR(pixel(**still, 60, 60).b, 0xC0, 6);
  EXPECT_EQ(video_preview_frame("/nenhum/video.mp4").error(), "Não consegui gerar a prévia do vídeo.");
}

TEST(Cover, WindowSizesRoundUpTo32AndShareOneCover) {
  EXPECT_EQ(round_up32(1000), 1024u);
  EXPECT_EQ(round_up32(704), 704u);
  EXPECT_EQ(round_up32(0), 32u);
  // The next multiple of 32 would be 2^32, which does not fit in 32 bits, so the result stops at
  // the largest value instead of wrapping to 0.
  EXPECT_EQ(round_up32(4'294'967'265u), 4'294'967'295u);
  CoverSource source;
  // Without a picture the slot counts as current, so no render is asked for.
  EXPECT_TRUE(cover_slot_is_current(source, 1000, 700)) << "nothing to render yet";
  EXPECT_FALSE(cover_image_for_size(source, 1000, 700));
  source.image = to_handle(solid(4000, 1000, {1, 2, 3, 255}));
  EXPECT_FALSE(cover_slot_is_current(source, 1000, 700));
  auto first = cover_image_for_size(source, 1000, 700);
  ASSERT_TRUE(first);
  // 1010 × 704 rounds to the same 1024 × 704 as 1000 × 700 and keeps its cover; a width of 1025
  // rounds to 1056 and needs a new one.
  EXPECT_TRUE(cover_slot_is_current(source, 1010, 704));
  EXPECT_EQ(cover_image_for_size(source, 1010, 704)->image, first->image) << "the same cover";
  EXPECT_EQ(image_slot_get(source), first->image);
  EXPECT_FALSE(cover_slot_is_current(source, 1025, 704));
}

TEST(Cover, CutsOrFitsWithoutEverEnlarging) {
  struct Case {
    std::uint32_t sw, sh;
    theme::BackgroundFit fit;
    std::uint32_t w, h;
  };
  // The 1000 × 700 window counts as 1024 × 704. The 400 × 300 picture is too small to fill it, so
  // it is only cut to that shape: 400 × 704 / 1024 = 275 rows. To contain the wide picture, 1000
  // rows shrink by 1024 / 4000 to 256.
  const Case cases[] = {
      {4000, 1000, theme::BackgroundFit::cover, 1024, 704},
      {400, 300, theme::BackgroundFit::cover, 400, 275},
      {4000, 1000, theme::BackgroundFit::contain, 1024, 256},
  };
  for (const Case& c : cases) {
    CoverSource source;
    source.fit = c.fit;
    source.image = to_handle(halves(c.sw, c.sh, {255, 0, 0, 255}, {0, 0, 255, 255}));
    auto cover = cover_image_for_size(source, 1000, 700);
    ASSERT_TRUE(cover);
    EXPECT_EQ(cover->width, c.w) << c.sw << "x" << c.sh;
    EXPECT_EQ(cover->height, c.h) << c.sw << "x" << c.sh;
    EXPECT_EQ(cover->image->pixels.size(), std::size_t(c.w) * c.h * 4);
    EXPECT_EQ(pixel(*cover->image, 0, 0).r, 255) << "the left stays left";
    // With red on the left and blue on the right, a cut has to span the middle of the picture to
    // show both.
    EXPECT_EQ(pixel(*cover->image, c.w - 1, c.h - 1).b, 255);
  }
}

TEST(Cover, AvatarSizes) {
  themes::AvatarPictures photo{to_handle(solid(48, 48, {})), to_handle(solid(96, 96, {}))};
  // The small picture is used up to 56, beyond its own 48 pixels.
  EXPECT_EQ(avatar_image_pick(photo, 56), photo.small);
  EXPECT_EQ(avatar_image_pick(photo, 57), photo.large);
}

// The text a QR image reads as, by a decoder of its own.
std::optional<std::string> scan(const QrImage& qr) {
  std::vector<std::uint8_t> grey(std::size_t(qr.side) * qr.side);
  // The red channel serves as grey, since dark and light modules are far apart in it (22 and 255).
  for (std::size_t i = 0; i < grey.size(); ++i) grey[i] = qr.rgba[i * 4];
  zbar_image_scanner_t* scanner = zbar_image_scanner_create();
  // Switches every symbology off first, then only QR on, so nothing else can be read from the
  // image.
  zbar_image_scanner_set_config(scanner, ZBAR_NONE, ZBAR_CFG_ENABLE, 0);
  zbar_image_scanner_set_config(scanner, ZBAR_QRCODE, ZBAR_CFG_ENABLE, 1);
  // Asks for the raw bytes, so zbar does not convert the character set and UTF-8 such as "@joão"
  // can be compared as it is.
  zbar_image_scanner_set_config(scanner, ZBAR_QRCODE, ZBAR_CFG_BINARY, 1);
  zbar_image_t* image = zbar_image_create();
  zbar_image_set_format(image, zbar_fourcc('Y', '8', '0', '0'));
  zbar_image_set_size(image, qr.side, qr.side);
  // No cleanup handler is given: grey keeps its memory and has to outlive the image.
  zbar_image_set_data(image, grey.data(), grey.size(), nullptr);
  std::optional<std::string> text;
  if (zbar_scan_image(scanner, image) > 0) {
    const zbar_symbol_t* symbol = zbar_image_first_symbol(image);
    // Copied out here because the symbol's data goes away with the image destroyed below.
    text = std::string(zbar_symbol_get_data(symbol), zbar_symbol_get_data_length(symbol));
  }
  zbar_image_destroy(image);
  zbar_image_scanner_destroy(scanner);
  return text;
}

TEST(QrCode, DecodesBackToItsText) {
  const std::vector<std::string> texts{"@fulana", "12345678901234567890", "@joão.da_silva", std::string(600, 'x')};
  for (const std::string& text : texts) {
    auto qr = qr_image(text, 5, QrLevel::high);
    ASSERT_TRUE(qr) << text;
    EXPECT_EQ(qr->rgba.size(), std::size_t(qr->side) * qr->side * 4);
    EXPECT_EQ(scan(*qr), text);
  }
  // Version 40 holds 1273 bytes at level H but 2953 at level L, so the same 1300 fit below.
  EXPECT_FALSE(qr_image(std::string(1300, 'x'), 5, QrLevel::high)) << "more than version 40 holds at level H";
  EXPECT_TRUE(qr_image(std::string(1300, 'x'), 1, QrLevel::low));
}

TEST(QrCode, QuietZoneColoursAndSizes) {
  auto qr = qr_image("@abcdef", 5, QrLevel::high);  // 7 bytes: version 1, 21 modules
  ASSERT_TRUE(qr);
  // (21 modules + 2 × 4 of quiet zone) × 5 pixels = 145, and the margin is 4 × 5 = 20 pixels wide.
  EXPECT_EQ(qr->side, 145u);
  for (std::uint32_t i = 0; i < 20; ++i) {
    for (std::uint32_t j = 0; j < 145; ++j) {
      ASSERT_EQ(qr->rgba[(std::size_t(i) * 145 + j) * 4], 255) << "quiet rows";
      ASSERT_EQ(qr->rgba[(std::size_t(j) * 145 + i) * 4], 255) << "quiet columns";
    }
  }
  const std::uint8_t* corner = &qr->rgba[(std::size_t(20) * 145 + 20) * 4];  // a finder pattern's corner
  EXPECT_EQ((std::array<std::uint8_t, 4>{corner[0], corner[1], corner[2], corner[3]}),
            (std::array<std::uint8_t, 4>{22, 25, 29, 255}));
  EXPECT_EQ(qr_image("", 5, QrLevel::high)->side, 145u) << "no text: still a version-1 symbol";
  EXPECT_EQ(qr_image("@abcdef", 1, QrLevel::high)->side, 29u);
}

TEST(AnimationClock, StepsOfAtMost200Milliseconds) {
  // Well away from the epoch: a clock that measured its first tick from a default time point would
  // add 200, not 0.
  const auto t0 = std::chrono::steady_clock::time_point{} + 100s;
  AnimationClock clock;
  EXPECT_EQ(animation_clock_tick(clock, t0), 0u) << "the first tick starts the clock";
  EXPECT_EQ(animation_clock_tick(clock, t0 + 16ms), 16u);
  EXPECT_EQ(animation_clock_tick(clock, t0 + 32ms), 32u);
  EXPECT_EQ(animation_clock_tick(clock, t0 + 5032ms), 232u) << "a gap of 5 s counts 200 ms";
  EXPECT_EQ(animation_clock_tick(clock, t0 + 1s), 232u) << "an earlier tick adds nothing";
  EXPECT_EQ(clock.last, t0 + 5032ms) << "and keeps the later instant";
  clock.total_ms = ~0ull - 5;
  // The step is 5100 − 5032 = 68 ms with only 5 left before the maximum, so the total stops there
  // instead of wrapping round.
  EXPECT_EQ(animation_clock_tick(clock, t0 + 5100ms), ~0ull);
}

}  // namespace
}  // namespace tegul::media
