// The frame buffer pool: what is parked, reused and freed, and its counts.

#include <gtest/gtest.h>

#include <utility>
#include <vector>

#include "calls/frame_pool.hpp"

namespace tegul::calls {
namespace {

constexpr std::size_t full_hd = 1920 * 1080 * 4;

// Each test leaves the pool as it found it: no user, nothing parked.
class FramePool : public ::testing::Test {
 protected:
  ~FramePool() override {
    for (int i = 0; i < 4; ++i) frame_pool_remove_user();
  }
  FrameBuffer take(std::size_t length) {
    FrameBuffer b = frame_pool_take(length);
    frame_pool_note_taken(length);
    return b;
  }
};

TEST_F(FramePool, WithoutUsersNothingIsKept) {
  FrameBuffer b = take(16);
  EXPECT_EQ(frame_pool_stats().in_frames, 16u);
  b[0] = 7;
  frame_pool_return(std::move(b));
  EXPECT_EQ(frame_pool_stats().in_frames, 0u);
  EXPECT_EQ(frame_pool_stats().parked, 0u);
  FrameBuffer fresh = take(16);
  EXPECT_EQ(fresh[0], 0);
  frame_pool_return(std::move(fresh));
}

TEST_F(FramePool, ReusesBuffersOfTheSameSizeUpToTheByteLimit) {
  frame_pool_add_user();
  FrameBuffer a = take(full_hd);
  a[0] = 9;
  FrameBuffer b = take(full_hd);
  FrameBuffer c = take(full_hd);
  frame_pool_return(std::move(a));
  frame_pool_return(std::move(b));  // exactly the byte limit
  EXPECT_EQ(frame_pool_stats().parked, 2 * full_hd);
  frame_pool_return(std::move(c));  // the one kept longest makes way
  EXPECT_EQ(frame_pool_stats().parked, 2 * full_hd);
  EXPECT_EQ(frame_pool_stats().in_frames, 0u);

  FrameBuffer other = take(64);  // another size: new, the parked stay
  EXPECT_EQ(other.size(), 64u);
  EXPECT_EQ(frame_pool_stats().parked, 2 * full_hd);
  FrameBuffer reused = take(full_hd);
  EXPECT_EQ(reused.size(), full_hd);
  EXPECT_EQ(frame_pool_stats().parked, full_hd);
  frame_pool_return(std::move(other));
  EXPECT_EQ(frame_pool_stats().parked, full_hd + 64);
  frame_pool_return(std::move(reused));  // over the limit: the full-HD one kept longest goes
  EXPECT_EQ(frame_pool_stats().parked, full_hd + 64);
  FrameBuffer small = take(64);
  EXPECT_EQ(frame_pool_stats().parked, full_hd) << "the small one was kept";
  frame_pool_return(std::move(small));
}

TEST_F(FramePool, ABufferOverTheByteLimitIsFreed) {
  frame_pool_add_user();
  frame_pool_return(take(full_hd));
  frame_pool_return(take(2 * full_hd + 4));
  EXPECT_EQ(frame_pool_stats().parked, full_hd);
}

// The streams of a call, each at its own size, as the frame store takes
// and gives back their buffers: a new frame's buffer is taken while the
// picture before it is still shown. A buffer from the pool keeps the mark
// of the stream that gave it back; a new one is all zeros.
TEST_F(FramePool, SteadyStreamsOfManySizesStopAllocating) {
  frame_pool_add_user();
  const std::vector<std::size_t> sizes = {932'800, 514'080, 78'848, 78'848 + 4, 1280 * 720 * 4, 64, 4096, 100'000};
  const auto mark = [](std::size_t stream) { return std::uint8_t(stream + 1); };
  std::vector<FrameBuffer> shown;
  for (std::size_t i = 0; i < sizes.size(); ++i) {
    shown.push_back(take(sizes[i]));
    shown.back()[0] = mark(i);
  }
  std::uint64_t all = 0;
  for (std::size_t s : sizes) all += s;
  for (int round = 0; round < 3; ++round) {
    for (std::size_t i = 0; i < sizes.size(); ++i) {
      FrameBuffer next = take(sizes[i]);
      if (round > 0) EXPECT_EQ(next[0], mark(i)) << "round " << round << ": stream " << i << " got a new buffer";
      next[0] = mark(i);
      frame_pool_return(std::exchange(shown[i], std::move(next)));
    }
    EXPECT_EQ(frame_pool_stats().parked, all) << "one buffer kept for each stream, round " << round;
  }
  for (FrameBuffer& b : shown) frame_pool_return(std::move(b));
}

// A window resized mid-call: the buffers of the sizes no longer shown make
// way for those of the new one.
TEST_F(FramePool, SizesNoLongerShownMakeWay) {
  frame_pool_add_user();
  for (std::size_t s = 1; s <= frame_pool_max_parked; ++s) frame_pool_return(take(s * 1000));
  FrameBuffer shown = take(777);
  shown[0] = 7;
  for (int frame = 0; frame < 3; ++frame) {
    FrameBuffer next = take(777);
    if (frame > 0) EXPECT_EQ(next[0], 7) << "frame " << frame << " got a new buffer";
    next[0] = 7;
    frame_pool_return(std::exchange(shown, std::move(next)));
  }
  EXPECT_EQ(frame_pool_stats().parked, (frame_pool_max_parked * (frame_pool_max_parked + 1) / 2 - 1) * 1000 + 777)
      << "the size kept longest made way";
  frame_pool_return(std::move(shown));
}

TEST_F(FramePool, TheLastUserLeavingFreesEverything) {
  frame_pool_add_user();
  frame_pool_add_user();
  frame_pool_return(take(32));
  frame_pool_remove_user();
  EXPECT_EQ(frame_pool_stats().parked, 32u);
  frame_pool_remove_user();
  EXPECT_EQ(frame_pool_stats().parked, 0u);
  frame_pool_remove_user();  // already 0: stays 0
  frame_pool_add_user();
  frame_pool_return(take(32));
  EXPECT_EQ(frame_pool_stats().parked, 32u);
}

}  // namespace
}  // namespace tegul::calls
