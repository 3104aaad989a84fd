/*
 * Checks the placeholder image that a video entry starts with, and that equality between call
 * snapshots goes by the identity of their images, not by their pixels.
 */
#include <gtest/gtest.h>

#include "calls/records.hpp"

namespace tegul::calls {
namespace {

TEST(CallRecords, ThePlaceholderFrameIsOneSmallDarkImage) {
  const tk::Image a = placeholder_frame();
  const tk::Image b = placeholder_frame();
  // Two separate calls must give the same id, so tiles without a frame share one image instead of
  // each making its own.
  EXPECT_EQ(a.id(), b.id());
  ASSERT_TRUE(a.dimensions().has_value());
  EXPECT_EQ(a.dimensions()->width, 2);
  EXPECT_EQ(a.dimensions()->height, 2);
  const std::vector<std::uint8_t> pixels(a.bytes().begin(), a.bytes().end());
  EXPECT_EQ(pixels, (std::vector<std::uint8_t>{10, 12, 14, 255, 10, 12, 14, 255, 10, 12, 14, 255, 10, 12, 14, 255}));
  EXPECT_EQ(VideoFrameEntry{}.image.id(), a.id()) << "a track without a frame shows the placeholder";
}

TEST(CallRecords, SnapshotsThatDifferOnlyInOneFrameAreNotEqual) {
  CallSnapshot first;
  first.participants.push_back({.identity = "u1", .name = "Ana", .tracks = {{"t1", false}}});
  first.frames.push_back({.image = tk::Image::from_rgba(1, 1, {1, 2, 3, 255}), .key = "t1", .identity = "u1"});
  CallSnapshot second = first;
  EXPECT_EQ(first, second) << "a copy shares its images";
  // Replaces the image with one of identical bytes, so only its id can make the snapshots differ.
  second.frames[0].image = tk::Image::from_rgba(1, 1, {1, 2, 3, 255});
  EXPECT_NE(first, second) << "the same pixels in a new image are a new frame";
}

}  // namespace
}  // namespace tegul::calls
