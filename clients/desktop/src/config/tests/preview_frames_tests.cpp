/*
 * Checks how the preview's frame size is read from text and how its test picture is drawn.
 */
#include <gtest/gtest.h>

#include "env.hpp"
#include "config/preview_frames.hpp"

namespace tegul::config {
namespace {

TEST(PreviewFrames, SizeFromTheVariable) {
  const FrameSize fallback{1920, 1080};
  // Each side has its own inclusive limit, 7680 and 4320. 4294967295 fits 32 bits but exceeds the
  // limit, and 4294967296 does not even fit; both give the fallback.
  const std::pair<std::optional<std::string_view>, FrameSize> cases[] = {
      {std::nullopt, fallback}, {"1920X1080", fallback},  {"1920x", fallback},
      {"x1080", fallback},      {"1920x1080 ", fallback}, {"1920x1080x2", fallback},
      {"640x360", {640, 360}},  {"+640x+360", {640, 360}}, {"0x0", {0, 0}},
      {"7680x4320", {7680, 4320}}, {"7681x4320", fallback}, {"7680x4321", fallback},
      {"4294967295x4294967295", fallback}, {"4294967296x1", fallback},
  };
  for (const auto& [text, want] : cases) EXPECT_EQ(preview_frame_size(text), want) << text.value_or("<unset>");
  testing::ScopedEnv env{{"TEGUL_PREVIEW_STREAM", "320x200"}};
  EXPECT_EQ(preview_frame_size(), (FrameSize{320, 200}));
}

TEST(PreviewFrames, Pattern) {
  const FrameSize size{20, 30};
  const auto pixels = preview_pattern(size, 230);
  ASSERT_EQ(pixels.size(), 20u * 30u * 4u);
  // Reads a pixel's first byte; at four bytes a pixel, (0, 14) starts at byte 1120.
  auto level = [&](std::uint32_t x, std::uint32_t y) { return pixels[(y * size.width + x) * 4]; };
  for (std::uint32_t x = 0; x < 20; ++x) {
    // Columns repeat every nine: 0 to 5 dark, 6 to 8 light.
    const int want = x % 9 >= 6 ? 230 : 30;
    EXPECT_EQ(level(x, 0), want);
    EXPECT_EQ(level(x, 13), want);
    EXPECT_EQ(level(x, 14), 230);  // rows 14 to 27 are light
    EXPECT_EQ(level(x, 28), want);
  }
  EXPECT_EQ(pixels[3], 255);
  EXPECT_EQ(preview_pattern({640, 360}, 200).size(), 921'600u);
  EXPECT_TRUE(preview_pattern({0, 0}, 200).empty());
}

}  // namespace
}  // namespace tegul::config
