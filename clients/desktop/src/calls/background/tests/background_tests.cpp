/*
 * Checks the background effect at two levels. The first tests call compose_background_frame on
 * small made-up pictures and compare bytes, with no thread or network involved. The pipeline tests
 * put FixedSegmenter in place of the real network and follow frames through the worker, its mask
 * and the status in the shared control. Results made by the worker arrive later, so those tests
 * wait for them before they compare.
 */
#include <gtest/gtest.h>

#include <QElapsedTimer>

#include <thread>

#include "calls/background/background.hpp"
#include "calls/tests/support.hpp"

namespace tegul::calls {
namespace {

using namespace std::chrono_literals;

// The bytes depend on the size alone, so a test can call this again to get the untouched original
// instead of keeping a copy. The fourth byte of each pixel varies too, which makes a changed alpha
// visible: byte 3 is 3 * 37 + 0 = 111.
std::vector<std::uint8_t> picture(std::uint32_t w, std::uint32_t h) {
  std::vector<std::uint8_t> px(std::size_t(w) * h * 4);
  for (std::size_t i = 0; i < px.size(); ++i) px[i] = static_cast<std::uint8_t>((i * 37 + i / 4 * 11) % 256);
  return px;
}

TEST(Background, OffAndUnknownEffectsLeaveTheFrameAndEdgeCasesAreUntouched) {
  BackgroundScratch scratch;
  // None of these numbers draws anything, and 200 shows that a value far out of range is harmless
  // to the picture.
  for (std::uint8_t effect : {8, 11, 200}) {
    auto px = picture(16, 9);
    auto before = px;
    compose_background_frame(scratch, px, 16, 9, nullptr, effect);
    EXPECT_EQ(px, before) << int(effect);
  }
  // A frame one pixel wide or high is left as it is, even for effects that change larger frames.
  for (auto [w, h] : {std::pair{1u, 9u}, std::pair{9u, 1u}}) {
    for (std::uint8_t effect : {0, 6, 9, 10}) {
      auto px = picture(w, h);
      auto before = px;
      compose_background_frame(scratch, px, w, h, nullptr, effect);
      EXPECT_EQ(px, before) << w << "x" << h << " effect " << int(effect);
    }
  }
}

TEST(Background, ABackdropWithoutAMaskFillsEveryRowWithItsColour) {
  BackgroundScratch scratch;
  auto px = picture(4, 256);
  compose_background_frame(scratch, px, 4, 256, nullptr, 6);  // sunset
  // Reads the three colour bytes of one pixel, without alpha. Rows are 4 pixels wide, so (3, 128)
  // starts at byte (128 * 4 + 3) * 4 = 2060.
  auto at = [&](int x, int y) { return std::vector<std::uint8_t>(px.begin() + (y * 4 + x) * 4, px.begin() + (y * 4 + x) * 4 + 3); };
  EXPECT_EQ(at(0, 0), (std::vector<std::uint8_t>{250, 140, 70}));
  // Halfway down the 256 rows the colour differs from the top row's, so this backdrop is a
  // vertical gradient and not one flat colour.
  EXPECT_EQ(at(3, 128), (std::vector<std::uint8_t>{185, 96, 90}));
  auto alpha_before = picture(4, 256)[3];
  EXPECT_EQ(px[3], alpha_before) << "alpha stays";
  auto plain = picture(3, 3);
  compose_background_frame(scratch, plain, 3, 3, nullptr, 0);  // slate
  // Bytes 16 to 18 are the colour of pixel 4, the centre of the 3 x 3 picture.
  EXPECT_EQ(std::vector<std::uint8_t>(plain.begin() + 16, plain.begin() + 19), (std::vector<std::uint8_t>{44, 52, 60}));
}

TEST(Background, AFullMaskKeepsThePictureAndAnEmptyOneIsLikeNone) {
  BackgroundScratch scratch;
  // Masks keep their 256 x 256 cells whatever the frame's size; here they are applied to a 64 x 48
  // picture.
  Mask person(mask_cells, 255), nobody(mask_cells, 0);
  for (std::uint8_t effect : {2, 9, 10}) {
    auto kept = picture(64, 48);
    auto before = kept;
    compose_background_frame(scratch, kept, 64, 48, &person, effect);
    EXPECT_EQ(kept, before) << int(effect);
    auto with_empty = picture(64, 48), without = picture(64, 48);
    compose_background_frame(scratch, with_empty, 64, 48, &nobody, effect);
    compose_background_frame(scratch, without, 64, 48, nullptr, effect);
    // A mask that finds nobody must give the same bytes as no mask, so the picture does not jump
    // when the first mask arrives without a person in it.
    EXPECT_EQ(with_empty, without) << int(effect);
  }
}

TEST(Background, TheStrongBlurOfASmallFrameWorksOnTwoByTwo) {
  BackgroundScratch scratch;
  auto px = picture(12, 12);
  compose_background_frame(scratch, px, 12, 12, nullptr, 10);
  // Twelve pixels a side come down to two, which leaves 2 * 2 * 4 = 16 bytes in the scratch
  // picture.
  EXPECT_EQ(scratch.small.size(), 2u * 2 * 4);
}

// A network that answers with a fixed mask, or fails.
struct FixedSegmenter final : Segmenter {
  // Shared with the test, which goes on counting after the segmenter itself has been handed to the
  // pipeline. It is atomic because run is called on the worker's thread while the test reads it.
  std::shared_ptr<std::atomic<int>> runs;
  bool fail = false;
  tl::expected<Mask, std::string> run(std::span<const std::uint8_t>) override {
    ++*runs;
    if (fail) return tl::unexpected(std::string("O efeito de fundo parou de funcionar."));
    return Mask(mask_cells, 255);
  }
};

TEST(BackgroundPipeline, OffersAFrameEvery90MsAndComposesWithTheNewestMask) {
  auto control = std::make_shared<BackgroundControl>();
  background_effect_set(*control, 9);
  auto runs = std::make_shared<std::atomic<int>>(0);
  // Time moves only through advance, so the 50 and 90 ms steps are exact however slowly the test
  // runs. The clock is declared before the pipeline and so outlives it.
  plat::rt::VirtualClock clock;
  BackgroundPipeline pipeline(control, [runs]() -> tl::expected<std::unique_ptr<Segmenter>, std::string> {
    auto s = std::make_unique<FixedSegmenter>();
    s->runs = runs;
    return std::unique_ptr<Segmenter>(std::move(s));
  }, &clock);
  EXPECT_EQ(background_worker_status(*control).kind, BackgroundStatus::Kind::starting);
  auto px = picture(32, 24);
  ASSERT_TRUE(pipeline.frame(px, 32, 24));
  // The worker answers on its own thread, so the mask has to be waited for before the next frame
  // can be composed with it.
  ASSERT_TRUE(testing::wait_until([&] { return pipeline.newest_mask() != nullptr; }));
  clock.advance(50ms);
  auto kept = picture(32, 24);
  ASSERT_TRUE(pipeline.frame(kept, 32, 24));
  EXPECT_EQ(kept, picture(32, 24)) << "the person mask keeps every pixel";
  EXPECT_EQ(runs->load(), 1) << "50 ms after the last one: not offered";
  EXPECT_EQ(background_worker_status(*control).kind, BackgroundStatus::Kind::idle);
  // 50 + 40 = 90 ms since the first frame was offered, exactly the interval, which shows that the
  // limit itself counts as due.
  clock.advance(40ms);
  ASSERT_TRUE(pipeline.frame(kept, 32, 24));
  EXPECT_TRUE(testing::wait_until([&] { return runs->load() == 2; })) << "90 ms after: offered again";

  // The change takes effect at the next frame: that call ends the worker, still succeeds and
  // leaves the picture alone.
  background_effect_set(*control, effect_off);
  auto untouched = picture(32, 24);
  ASSERT_TRUE(pipeline.frame(untouched, 32, 24));
  EXPECT_FALSE(pipeline.worker_running());
  EXPECT_EQ(untouched, picture(32, 24));
}

TEST(BackgroundPipeline, AFailingNetworkStopsTheCameraAndShowsTheText) {
  auto control = std::make_shared<BackgroundControl>();
  background_effect_set(*control, 3);
  auto runs = std::make_shared<std::atomic<int>>(0);
  BackgroundPipeline pipeline(control, [runs]() -> tl::expected<std::unique_ptr<Segmenter>, std::string> {
    auto s = std::make_unique<FixedSegmenter>();
    s->runs = runs;
    s->fail = true;
    return std::unique_ptr<Segmenter>(std::move(s));
  });
  auto px = picture(8, 8);
  ASSERT_TRUE(pipeline.frame(px, 8, 8)) << "the first frame shows the backdrop alone";
  ASSERT_TRUE(testing::wait_until([&] { return runs->load() == 1; }));
  // Declared outside the waiting lambda so that the error of the last attempt is still there to
  // compare afterwards.
  tl::expected<void, std::string> stopped;
  // The network fails on the worker's thread, so the error comes back from some later call to
  // frame. Each try passes a new picture, since a call that still succeeds draws the backdrop into
  // it.
  ASSERT_TRUE(testing::wait_until([&] {
    auto again = picture(8, 8);
    stopped = pipeline.frame(again, 8, 8);
    return !stopped.has_value();
  }));
  EXPECT_EQ(stopped.error(), "O efeito de fundo parou de funcionar.");
  EXPECT_EQ(background_worker_status(*control), (BackgroundStatus{BackgroundStatus::Kind::failed, stopped.error()}));

  background_effect_set(*control, 3);
  // Here the loader fails and no segmenter ever exists; the error still reaches the camera through
  // frame, with the loader's own text.
  BackgroundPipeline unloadable(control, []() -> tl::expected<std::unique_ptr<Segmenter>, std::string> {
    return tl::unexpected(std::string("Não consegui ligar o efeito de fundo."));
  });
  ASSERT_TRUE(testing::wait_until([&] {
    auto again = picture(8, 8);
    stopped = unloadable.frame(again, 8, 8);
    return !stopped.has_value();
  }));
  EXPECT_EQ(stopped.error(), "Não consegui ligar o efeito de fundo.");
}

}  // namespace
}  // namespace tegul::calls
