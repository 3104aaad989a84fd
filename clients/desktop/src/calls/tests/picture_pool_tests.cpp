// The pictures of one received stream: handed out, taken back, and gone
// with the pool.

#include <gtest/gtest.h>

#include "calls/picture_pool.hpp"

namespace tegul::calls {
namespace {

// Fills a picture as a received frame would be copied into it.
void fill(I420Frame& f, std::uint32_t w, std::uint32_t h, std::uint8_t luma) {
  f.width = w;
  f.height = h;
  f.y.assign(std::size_t(w) * h, luma);
  f.u.assign(std::size_t(f.chroma_width()) * f.chroma_height(), 128);
  f.v.assign(f.u.size(), 128);
}

TEST(PicturePool, APictureLetGoIsFilledAgainForTheNextFrame) {
  PicturePool pool(2);
  std::shared_ptr<I420Frame> first = pool.take();
  EXPECT_TRUE(first->y.empty()) << "a new picture is empty";
  fill(*first, 64, 32, 30);
  const std::uint8_t* room = first->y.data();
  std::shared_ptr<const I420Frame> held = first;  // as the frame store holds it
  first.reset();
  EXPECT_EQ(pool.waiting(), 0u) << "still held";
  held.reset();
  EXPECT_EQ(pool.waiting(), 1u);
  std::shared_ptr<I420Frame> second = pool.take();
  EXPECT_EQ(pool.waiting(), 0u);
  fill(*second, 64, 32, 90);
  EXPECT_EQ(second->y.data(), room) << "the same room, no new allocation";
  EXPECT_EQ(second->y[0], 90);
}

TEST(PicturePool, AtMostTheKeptNumberWaitAndNoneOutliveThePool) {
  auto pool = std::make_unique<PicturePool>(2);
  std::vector<std::shared_ptr<I420Frame>> out;
  for (int i = 0; i < 4; ++i) {
    out.push_back(pool->take());
    fill(*out.back(), 16, 16, 50);
  }
  out.resize(1);  // three let go: two wait, the third is freed
  EXPECT_EQ(pool->waiting(), 2u);
  std::weak_ptr<I420Frame> last = out.front();
  pool.reset();  // the stream ended with one frame still shown
  ASSERT_FALSE(last.expired());
  EXPECT_EQ(out.front()->y.size(), 256u) << "a frame still held keeps its picture";
  out.clear();  // let go after the pool: freed, not handed back
}

}  // namespace
}  // namespace tegul::calls
