/*
 * Checks image scaling and resampling on small generated pictures whose result can be worked out
 * by hand, and the JPEG header scan on byte strings built in place. Exact comparisons pin the
 * rounding as well as the choice of source pixels. Scaling in bands is held against a single pass,
 * and a resampled window against the same part of the full picture, so those paths cannot drift
 * from the plain one. The header scan gets well-formed input first, then input that is cut short,
 * contradictory or no JPEG.
 */
#include <gtest/gtest.h>

#include <numeric>

#include "fixtures.hpp"
#include "media/scale.hpp"

namespace tegul::media {
namespace {

using namespace test;

// A source whose every pixel differs, so a wrong box shows.
RgbaImage gradient(std::uint32_t w, std::uint32_t h) {
  RgbaImage out = blank_rgba(w, h, 0);
  for (std::uint32_t y = 0; y < h; ++y) {
    for (std::uint32_t x = 0; x < w; ++x) {
      std::uint8_t* p = &out.pixels[(std::size_t(y) * w + x) * 4];
      p[0] = static_cast<std::uint8_t>(x * 7 + y);
      p[1] = static_cast<std::uint8_t>(y * 5);
      p[2] = static_cast<std::uint8_t>(x ^ y);
      // Alpha varies from 0 on the left, so copying it instead of writing 255 would show.
      p[3] = static_cast<std::uint8_t>(x);
    }
  }
  return out;
}

TEST(ScaleRgba, OneTargetPixelAveragesEverythingAndAlphaIsOpaque) {
  RgbaImage src = halves(4, 2, {0, 100, 255, 0}, {100, 0, 2, 10});
  auto out = scale_rgba_image(src.pixels, 4, 2, 1, 1);
  // Blue averages (255 + 2) / 2 = 128.5 and must come out as 128, so the mean is cut, not rounded
  // up. The source alphas 0 and 10 play no part.
  EXPECT_EQ(out, (std::vector<std::uint8_t>{50, 50, 128, 255}));
}

TEST(ScaleRgba, SameSizeCopiesColoursAndEnlargingSharesBoxes) {
  RgbaImage src = gradient(9, 7);
  auto same = scale_rgba_image(src.pixels, 9, 7, 9, 7);
  for (std::size_t i = 0; i < same.size(); ++i) EXPECT_EQ(same[i], i % 4 == 3 ? 255 : src.pixels[i]) << i;

  RgbaImage two = halves(2, 1, {10, 20, 30, 255}, {20, 40, 61, 255});
  // The middle target pixel spans source columns 0.67 to 1.33, so its box holds both pixels: (30 +
  // 61) / 2 = 45.5 gives 45.
  EXPECT_EQ(scale_rgba_image(two.pixels, 2, 1, 3, 1),
            (std::vector<std::uint8_t>{10, 20, 30, 255, 15, 30, 45, 255, 20, 40, 61, 255}));
}

TEST(ScaleRgba, AShortSourceOrAnEmptyTargetGivesWhite) {
  // One byte less than the 64 that 4 × 4 needs; the result still has the full size of the target.
  std::vector<std::uint8_t> short_source(4 * 4 * 4 - 1, 0);
  auto out = scale_rgba_image(short_source, 4, 4, 2, 3);
  EXPECT_EQ(out, std::vector<std::uint8_t>(2 * 3 * 4, 0xFF));
  EXPECT_TRUE(scale_rgba_image(gradient(4, 4).pixels, 4, 4, 0, 5).empty());
}

TEST(ScaleRgba, BandsAreCutByProcessorsAndGiveTheSamePixels) {
  struct Case {
    std::size_t width, height;
    std::optional<std::size_t> processors;
    std::optional<std::size_t> rows;
  };
  const Case cases[] = {
      {500, 500, 8, 125},      {499, 500, 8, std::nullopt}, {1000, 1000, 2, 500},
      {1000, 1000, 8, 250},    {1000, 1001, 4, 251},        {1000, 1000, 1, std::nullopt},
      {1000, 1000, std::nullopt, std::nullopt},
  };
  for (const Case& c : cases) {
    // 500 × 500 = 250,000 pixels are split, 499 × 500 = 249,500 are not. Eight processors still
    // give four bands, and the rows round up: 1001 over 4 is 251.
    EXPECT_EQ(rows_per_band(c.width * c.height, c.height, c.processors), c.rows) << c.width << "x" << c.height;
  }

  // Neither side is a multiple of 500, so the boxes differ in size and a band that miscounts its
  // first row would pick other pixels.
  RgbaImage src = gradient(1003, 877);
  const ScaleJob job{src.pixels, 1003, 877, 500, 500};
  std::vector<std::uint8_t> alone(500 * 500 * 4, 0xFF), banded(500 * 500 * 4, 0xFF), odd(500 * 500 * 4, 0xFF);
  scale_rgba_rows(job, 0, alone);
  scale_rgba_parallel(job, 125, banded);
  // 500 rows in bands of 251 leave a shorter last band of 249.
  scale_rgba_parallel(job, 251, odd);
  EXPECT_EQ(alone, banded);
  EXPECT_EQ(alone, odd);
  EXPECT_EQ(scale_rgba_image(src.pixels, 1003, 877, 500, 500), alone);
  EXPECT_EQ(scale_rgba_image(src.pixels, 1003, 877, 499, 500).size(), 499u * 500 * 4);
}

TEST(Resample, ExactSizesWithAlphaWeightedColours) {
  // Transparent pixels are black here; weighting by alpha keeps them from
  // darkening the edge they share with opaque white.
  RgbaImage src = halves(8, 8, {255, 255, 255, 255}, {0, 0, 0, 0});
  for (auto filter : {ResampleFilter::triangle, ResampleFilter::area}) {
    RgbaImage out = resample_rgba(src, 3, 5, filter);
    ASSERT_EQ(out.width, 3u);
    ASSERT_EQ(out.height, 5u);
    // Target column 1 covers source columns 2.67 to 5.33 and so straddles the edge at 4: partly
    // transparent, yet still pure white.
    const Rgba edge = pixel(out, 1, 2);
    EXPECT_EQ(edge.r, 255);
    EXPECT_GT(edge.a, 0);
    EXPECT_LT(edge.a, 255);
    EXPECT_EQ(pixel(out, 0, 0).a, 255);
    EXPECT_EQ(pixel(out, 2, 4).a, 0);
  }
  RgbaImage flat = solid(5, 3, {12, 34, 56, 255});
  EXPECT_EQ(resample_rgba(flat, 40, 1).pixels, solid(40, 1, {12, 34, 56, 255}).pixels);
  // A zero size is raised to 1 × 1 here, while scale_rgba_image returns an empty buffer for it.
  EXPECT_EQ(resample_rgba(flat, 0, 0).pixels.size(), 4u) << "at least one pixel";
}

TEST(Resample, AWindowIsThatPartOfTheWholeResult) {
  RgbaImage src = gradient(64, 40);
  for (auto filter : {ResampleFilter::triangle, ResampleFilter::area}) {
    RgbaImage whole = resample_rgba(src, 30, 20, filter);
    // The window starts at column 7, row 5 and is 10 × 9. Its border pixels must draw on the same
    // source pixels as in the whole picture, not stop at the window.
    RgbaImage part = resample_rgba_window(src, 30, 20, 7, 5, 10, 9, filter);
    for (std::uint32_t y = 0; y < 9; ++y) {
      for (std::uint32_t x = 0; x < 10; ++x) {
        const Rgba a = pixel(whole, x + 7, y + 5), b = pixel(part, x, y);
        EXPECT_TRUE(a.r == b.r && a.g == b.g && a.b == b.b && a.a == b.a) << x << "," << y;
      }
    }
  }
}

TEST(ScanJpegFrames, FrameHeadersBeforeTheScan) {
  auto frames = scan_jpeg_frames(bytes_of(jpeg(33, 17)));
  ASSERT_TRUE(frames);
  ASSERT_EQ(frames->size(), 1u);
  EXPECT_EQ((*frames)[0].width, 33u);
  EXPECT_EQ((*frames)[0].height, 17u);
  EXPECT_FALSE((*frames)[0].progressive);
  EXPECT_EQ((*frames)[0].sampling,
            (std::vector<std::pair<std::uint8_t, std::uint8_t>>{{2, 2}, {1, 1}, {1, 1}}));

  // A progressive frame header written by hand, then a scan.
  std::vector<std::uint8_t> progressive{0xFF, 0xD8, 0xFF, 0xC2, 0x00, 0x0B, 0x08, 0x00, 0x10, 0x00, 0x20,
                                        0x01, 0x01, 0x11, 0x00, 0xFF, 0xDA, 0x00, 0x02};
  auto one = scan_jpeg_frames(progressive);
  ASSERT_TRUE(one);
  // A JPEG frame header stores the height before the width, so 0x0010 then 0x0020 means 32 wide
  // and 16 high.
  EXPECT_EQ(one->at(0), (JpegFrameInfo{{{1, 1}}, 32, 16, true}));
}

TEST(ScanJpegFrames, WhatIsNoJpegOrEndsEarly) {
  const std::vector<std::uint8_t> frame{0xFF, 0xC0, 0x00, 0x0B, 0x08, 0x00, 0x10, 0x00, 0x20, 0x01, 0x01, 0x11, 0x00};
  auto with = [&](int frames, std::vector<std::uint8_t> tail) {
    std::vector<std::uint8_t> b;
    b.reserve(2 + frame.size() * 9 + tail.size());
    b.push_back(0xFF);
    b.push_back(0xD8);
    for (int i = 0; i < frames; ++i) b.insert(b.end(), frame.begin(), frame.end());
    b.insert(b.end(), tail.begin(), tail.end());
    return b;
  };
  // Eight frame headers are the most the scan accepts.
  EXPECT_TRUE(scan_jpeg_frames(with(8, {0xFF, 0xDA})));
  EXPECT_FALSE(scan_jpeg_frames(with(9, {0xFF, 0xDA}))) << "a ninth frame header";
  EXPECT_FALSE(scan_jpeg_frames(with(1, {}))) << "no start of scan";
  EXPECT_FALSE(scan_jpeg_frames(with(1, {0xFF, 0xD9, 0xFF, 0xDA}))) << "end of image first";
  EXPECT_FALSE(scan_jpeg_frames(bytes_of(png(4, 4))));
  EXPECT_FALSE(scan_jpeg_frames(std::vector<std::uint8_t>{0xFF}));
  // Fill bytes and stuffed zeros between markers are passed over.
  EXPECT_EQ(scan_jpeg_frames(with(1, {0xFF, 0xFF, 0xFF, 0xDA}))->size(), 1u);
  EXPECT_FALSE(scan_jpeg_frames(with(1, {0xFF, 0xFF, 0x00}))) << "the data end inside a fill run";
  // A frame header whose length disagrees with its component count.
  std::vector<std::uint8_t> bad{0xFF, 0xD8, 0xFF, 0xC0, 0x00, 0x0C, 0x08, 0x00, 0x10, 0x00, 0x20, 0x01, 0x01, 0x11,
                                0x00, 0x00, 0xFF, 0xDA};
  // One component needs a length of 8 + 3 × 1 = 11. This header says 12 and does carry the extra
  // byte, so the data itself does not run short.
  EXPECT_FALSE(scan_jpeg_frames(bad));
}

}  // namespace
}  // namespace tegul::media
