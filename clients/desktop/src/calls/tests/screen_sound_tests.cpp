/*
 * Checks how captured sound is cut into chunks, which programs a capture takes in, and which texts
 * a failed start returns. A started capture sends its chunks through a channel and hands back a
 * shared flag; storing true in that flag asks it to end.
 */
#include <gtest/gtest.h>

#include <QElapsedTimer>

#include "audio/fake_host.hpp"
#include "calls/screen_sound.hpp"

namespace tegul::calls {
namespace {

TEST(ScreenSound, SamplesAreCutIntoTenMillisecondChunks) {
  std::vector<std::int16_t> pending;
  std::vector<std::int16_t> thousand(1000, 3);
  // 1000 samples give one chunk of 960 and leave 40 in `pending`. The next 920 complete the second
  // chunk, 40 + 920 = 960, so the remainder has to be carried between calls.
  auto chunks = chunk_screen_audio(pending, thousand);
  ASSERT_EQ(chunks.size(), 1u);
  EXPECT_EQ(chunks[0].size(), 960u);
  EXPECT_EQ(pending.size(), 40u);
  EXPECT_EQ(chunk_screen_audio(pending, std::vector<std::int16_t>(920, 4)).size(), 1u);
  EXPECT_TRUE(pending.empty());
}

TEST(ScreenSound, AWindowTakesItsProgramsSoundAndAScreenEverythingButOurs) {
  auto host = std::make_shared<plat::audio::FakeHost>();
  auto [tx, rx] = plat::rt::channel<SoundChunk>(32);
  // The lookup turns window 77 into process 4242, and the capture is then limited to that process.
  auto stop = start_screen_audio(host, [](std::uint64_t) { return std::optional<std::int64_t>(4242); },
                                 {true, 77}, tx);
  ASSERT_TRUE(stop.has_value());
  auto capture = host->live_stream(plat::audio::Direction::input);
  ASSERT_TRUE(capture && capture->app_filter);
  EXPECT_EQ(capture->app_filter->pid, 4242);
  EXPECT_TRUE(capture->app_filter->include);
  // 1920 samples are exactly two chunks of 960, which is why the loop below waits for two.
  capture->feed_i16(std::vector<std::int16_t>(1920, 9));
  QElapsedTimer waited;
  waited.start();
  std::size_t got = 0;
  while (got < 2 && waited.elapsed() < 10'000) {
    if (auto chunk = rx.try_recv()) {
      EXPECT_EQ(chunk->size(), 960u);
      ++got;
    }
  }
  EXPECT_EQ(got, 2u);
  (*stop)->store(true);

  // A screen needs no window lookup; its filter names this very process with `include` false, so
  // the client's own sound stays out.
  auto screen = start_screen_audio(host, nullptr, {false, 0}, tx);
  ASSERT_TRUE(screen.has_value());
  auto whole = host->live_stream(plat::audio::Direction::input);
  EXPECT_EQ(whole->app_filter->pid, ::getpid());
  EXPECT_FALSE(whole->app_filter->include);
  (*screen)->store(true);
}

TEST(ScreenSound, AClosedWindowOrNoCaptureGivesItsText) {
  auto host = std::make_shared<plat::audio::FakeHost>();
  auto [tx, rx] = plat::rt::channel<SoundChunk>(32);
  // An empty process id from the lookup means that the window is gone, which has its own text,
  // apart from a refused capture.
  auto closed = start_screen_audio(host, [](std::uint64_t) { return std::optional<std::int64_t>(); }, {true, 5}, tx);
  ASSERT_FALSE(closed.has_value());
  EXPECT_EQ(closed.error(), "A janela escolhida não está mais aberta.");
  host->fail_app_capture(true);
  auto refused = start_screen_audio(host, nullptr, {false, 0}, tx);
  ASSERT_FALSE(refused.has_value());
  EXPECT_EQ(refused.error(), "Não consegui iniciar o som da tela.");
}

}  // namespace
}  // namespace tegul::calls
