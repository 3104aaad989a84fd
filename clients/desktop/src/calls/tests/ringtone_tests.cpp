/*
 * Checks the ringtone from its sample pattern to its playback on a fake audio host. The pattern is
 * tested as plain data, and the three ways to start it are tested for the handle they return.
 * Where a stream is opened, the test holds on to it, asks the handle to stop and then polls until
 * the stream reports that it was dropped.
 */
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QElapsedTimer>

#include "audio/fake_host.hpp"
#include "calls/ringtone.hpp"
#include "runtime/tests/support.hpp"

namespace tegul::calls {
namespace {

using plat::audio::Direction;

TEST(Ringtone, ThePatternHasItsToneAndPauseLengths) {
  auto p = ringtone_pattern(48000, 100);
  // Lengths in samples at 48000 per second: 8160 is 170 ms, 14400 is 300 ms, 10560 is 220 ms and
  // 91200 is 1.9 s, together 146880 samples or 3.06 s.
  EXPECT_EQ(p.size(), 2 * (8160 + 14400) + 10560 + 91200);
  EXPECT_EQ(p[8160 + 14400 + 100], 0) << "inside the first pause";
  int peak = 0;
  for (auto s : p) peak = std::max(peak, std::abs(int(s)));
  EXPECT_GT(peak, 10000);
  EXPECT_LE(peak, 13763);
  auto silent = ringtone_pattern(48000, 0);
  EXPECT_TRUE(std::all_of(silent.begin(), silent.end(), [](auto s) { return s == 0; }));
  EXPECT_EQ(ringtone_pattern(44100, 250), ringtone_pattern(44100, 100)) << "above 100 plays as 100";
}

TEST(Ringtone, PlaysUntilStoppedAndClosesTheDevice) {
  auto host = std::make_shared<plat::audio::FakeHost>();
  host->add({.key = "o", .direction = Direction::output, .name = "Out"});
  host->set_default(Direction::output, "o");
  auto ring = ringtone_start(host, std::nullopt, 100);
  ASSERT_TRUE(ring.has_value());
  auto stream = host->live_stream(Direction::output);
  ASSERT_TRUE(stream);
  QElapsedTimer waited;
  waited.start();
  std::vector<std::int16_t> heard;
  // Samples reach the stream some time after the start and may begin with zeros, so this drains
  // block after block until one is not silent, for at most 5 s.
  while (waited.elapsed() < 5000) {
    heard = stream->drain_i16(2400);
    if (std::any_of(heard.begin(), heard.end(), [](auto s) { return s != 0; })) break;
  }
  EXPECT_TRUE(std::any_of(heard.begin(), heard.end(), [](auto s) { return s != 0; }));
  ring->stop();
  // The drop is awaited, not expected at once after stop(); events are processed meanwhile, and
  // the time limit turns a hang into a failed check.
  waited.restart();
  while (!stream->dropped() && waited.elapsed() < 5000) QCoreApplication::processEvents();
  EXPECT_TRUE(stream->dropped());
}

TEST(Ringtone, NoOutputAnswersAtOnce) {
  auto host = std::make_shared<plat::audio::FakeHost>();
  QElapsedTimer took;
  took.start();
  EXPECT_FALSE(ringtone_start(host, std::nullopt, 80).has_value());
  // The bound sits just under the 3 s wait, so a start that sat out the whole wait would fail
  // here.
  EXPECT_LT(took.elapsed(), 2900) << "the open error's time, not the 3 s wait";
}

TEST(Ringtone, TheInterfaceStartsItFromABlockingJob) {
  auto host = std::make_shared<plat::audio::FakeHost>();
  host->add({.key = "o", .direction = Direction::output, .name = "Out"});
  host->set_default(Direction::output, "o");
  auto ring = plat::rt::testing::run(ringtone_start_task(host, std::nullopt, 50));
  ASSERT_TRUE(ring.has_value());
  ring->stop();
  // A host with no devices makes the task finish with an empty result rather than a handle.
  auto none = plat::rt::testing::run(ringtone_start_task(std::make_shared<plat::audio::FakeHost>(), std::nullopt, 50));
  EXPECT_FALSE(none.has_value());
}

TEST(Ringtone, StartedWithoutWaitingItStillStopsOnItsHandle) {
  auto host = std::make_shared<plat::audio::FakeHost>();
  host->add({.key = "o", .direction = Direction::output, .name = "Out"});
  host->set_default(Direction::output, "o");
  auto ring = ringtone_start_unchecked(host, std::nullopt, 60);
  ASSERT_TRUE(ring.has_value());
  QElapsedTimer waited;
  // This start can return before the device is open, so the handle alone proves nothing about the
  // stream; the test polls the host until one appears.
  waited.start();
  while (!host->live_stream(Direction::output) && waited.elapsed() < 5000) QCoreApplication::processEvents();
  auto stream = host->live_stream(Direction::output);
  ASSERT_TRUE(stream);
  ring->stop();
  waited.restart();
  while (!stream->dropped() && waited.elapsed() < 5000) QCoreApplication::processEvents();
  EXPECT_TRUE(stream->dropped());
  // No output to open: a silent ring, still a handle; no host: none.
  EXPECT_TRUE(ringtone_start_unchecked(std::make_shared<plat::audio::FakeHost>(), std::nullopt, 60).has_value());
  EXPECT_FALSE(ringtone_start_unchecked(nullptr, std::nullopt, 60).has_value());
}

}  // namespace
}  // namespace tegul::calls
