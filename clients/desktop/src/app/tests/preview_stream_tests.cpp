/*
 * Checks the preview stream's contract: ticks count up by one, a frame's pixels follow from
 * whether its tick is even or odd, and each frame made here is an image of its own even when its
 * pixels repeat.
 */
#include <algorithm>

#include <gtest/gtest.h>

#include "app/preview_stream.hpp"
#include "env.hpp"

namespace tegul::app {
namespace {

TEST(PreviewStream, TicksAlternateTheTwoPatternsWithFreshImages) {
  testing::ScopedEnv env({{"TEGUL_PREVIEW_STREAM", "+64x+36"}});
  const std::uint64_t first = preview_stream_tick();
  EXPECT_EQ(preview_stream_tick(), first + 1);

  const tk::Image even = preview_stream_frame(0);
  const tk::Image odd = preview_stream_frame(1);
  const tk::Image again = preview_stream_frame(2);
  ASSERT_TRUE(even.dimensions().has_value());
  EXPECT_EQ(even.dimensions()->width, 64);
  EXPECT_EQ(even.dimensions()->height, 36);
  EXPECT_NE(even.id(), again.id()) << "every frame is a new image";
  // 64 × 36 pixels at four bytes each, 9,216 bytes.
  ASSERT_EQ(even.bytes().size(), 64u * 36u * 4u);
  // Row 14 is light throughout: grey 230 in the even pattern, 200 in the odd one.
  const std::size_t row14 = 14u * 64u * 4u;
  EXPECT_EQ(even.bytes()[row14], 230);
  EXPECT_EQ(odd.bytes()[row14], 200);
  // Ticks 0 and 2 are both even, so the bytes match although the ids differ.
  EXPECT_TRUE(std::equal(again.bytes().begin(), again.bytes().end(), even.bytes().begin()));
}

}  // namespace
}  // namespace tegul::app
