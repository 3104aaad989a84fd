// The frame buffer pool: what is parked, reused and freed, and its counts.

#include <gtest/gtest.h>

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

TEST_F(FramePool, ReusesBuffersOfTheSameSizeUpToItsLimits) {
  frame_pool_add_user();
  FrameBuffer a = take(full_hd);
  a[0] = 9;
  FrameBuffer b = take(full_hd);
  FrameBuffer c = take(full_hd);
  frame_pool_return(std::move(a));
  frame_pool_return(std::move(b));  // exactly the byte limit
  EXPECT_EQ(frame_pool_stats().parked, 2 * full_hd);
  frame_pool_return(std::move(c));  // a third is freed
  EXPECT_EQ(frame_pool_stats().parked, 2 * full_hd);
  EXPECT_EQ(frame_pool_stats().in_frames, 0u);

  FrameBuffer other = take(64);  // another size: new, the parked stay
  EXPECT_EQ(other.size(), 64u);
  EXPECT_EQ(frame_pool_stats().parked, 2 * full_hd);
  FrameBuffer reused = take(full_hd);
  EXPECT_EQ(frame_pool_stats().parked, full_hd);
  frame_pool_return(std::move(other));  // one parked, and the bytes fit
  EXPECT_EQ(frame_pool_stats().parked, full_hd + 64);
  frame_pool_return(std::move(reused));  // two parked already
  EXPECT_EQ(frame_pool_stats().parked, full_hd + 64);
}

TEST_F(FramePool, ABufferOverTheByteLimitIsFreed) {
  frame_pool_add_user();
  frame_pool_return(take(full_hd));
  frame_pool_return(take(full_hd + 4));
  EXPECT_EQ(frame_pool_stats().parked, full_hd);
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
