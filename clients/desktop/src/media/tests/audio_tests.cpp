/*
 * Tests the player's sound output without sound hardware. Interleaved 16-bit stereo samples are
 * pushed into a ring, and the fake device then asks for frames, which runs the callback that
 * empties the ring and converts to the device's format. The flags in shared() steer that callback,
 * and its frame counter tells how much was really played. The last test repeats the path through a
 * fake audio host.
 */
#include <gtest/gtest.h>

#include "audio/fake_host.hpp"
#include "fake_audio.hpp"
#include "media/player/audio.hpp"

namespace tegul::media {
namespace {

using test::FakeAudioDevice;

// Lays frames out as left, right, left, right. Pushing and the ring count single samples while the
// device plays frames, so two frames here count as 4.
std::vector<std::int16_t> stereo(std::initializer_list<std::pair<std::int16_t, std::int16_t>> frames) {
  std::vector<std::int16_t> out;
  for (auto [l, r] : frames) {
    out.push_back(l);
    out.push_back(r);
  }
  return out;
}

TEST(PlayerAudioOpen, OnlyUsableDefaultOutputs) {
  struct Case {
    const char* what;
    std::optional<DeviceOutputConfig> config;
    bool refuse_start;
    bool opens;
  };
  // Both rate limits are inclusive: 8,000 and 192,000 Hz open, and one hertz beyond either does
  // not. A usable format is still not enough when the stream refuses to start.
  const Case cases[] = {
      {"48 kHz float stereo", DeviceOutputConfig{2, 48'000, DeviceSampleFormat::f32}, false, true},
      {"16-bit mono at the lowest rate", DeviceOutputConfig{1, 8'000, DeviceSampleFormat::i16}, false, true},
      {"the highest rate", DeviceOutputConfig{2, 192'000, DeviceSampleFormat::f32}, false, true},
      {"no default output", std::nullopt, false, false},
      {"32-bit integer samples", DeviceOutputConfig{2, 48'000, DeviceSampleFormat::other}, false, false},
      {"7,999 Hz", DeviceOutputConfig{2, 7'999, DeviceSampleFormat::f32}, false, false},
      {"192,001 Hz", DeviceOutputConfig{2, 192'001, DeviceSampleFormat::f32}, false, false},
      {"no channel", DeviceOutputConfig{0, 48'000, DeviceSampleFormat::f32}, false, false},
      {"the stream does not start", DeviceOutputConfig{2, 48'000, DeviceSampleFormat::f32}, true, false},
  };
  for (const Case& c : cases) {
    FakeAudioDevice device;
    device.config = c.config;
    device.refuse_start = c.refuse_start;
    auto output = player_audio_open(&device);
    EXPECT_EQ(output.has_value(), c.opens) << c.what;
    if (output) {
      // The output runs at the device's own rate, so whoever pushes sound has to supply it at that
      // rate.
      EXPECT_EQ(output->rate(), c.config->sample_rate) << c.what;
    }
  }
  EXPECT_FALSE(player_audio_open(nullptr));
}

TEST(PlayerAudioOutput, FillsTheDeviceAndCountsFrames) {
  FakeAudioDevice device;
  device.config = DeviceOutputConfig{6, 48'000, DeviceSampleFormat::f32};
  auto output = player_audio_open(&device);
  ASSERT_TRUE(output);
  // Two frames on six channels make 12 samples. This silence is not counted: after 2 and then 3
  // frames requested, the counter below stands at 2.
  EXPECT_EQ(device.play(2), std::vector<float>(12, 0.0f)) << "an empty ring plays silence";
  EXPECT_EQ(output->push(stereo({{32767, -32768}, {100, 200}})), 4u);
  auto out = device.play(3);
  // Samples are divided by 32767, so the largest gives exactly 1.0 and -32768 lands slightly below
  // -1.
  EXPECT_FLOAT_EQ(out[0], 1.0f);
  EXPECT_NEAR(out[1], -1.00003f, 1e-5);
  // Stereo fills the first two channels and the rest stay silent. The second frame therefore
  // starts at index 6 and the third, which found the ring empty, at 12.
  for (int c = 2; c < 6; ++c) EXPECT_EQ(out[c], 0.0f) << "5.1: channel " << c;
  EXPECT_FLOAT_EQ(out[6], 100.0f / 32767);
  EXPECT_EQ(std::vector<float>(out.begin() + 12, out.end()), std::vector<float>(6, 0.0f)) << "ran dry";
  EXPECT_EQ(output->shared().frames_played, 2u);
}

TEST(PlayerAudioOutput, SixteenBitDevicesAndMonoDevices) {
  FakeAudioDevice device;
  device.config = DeviceOutputConfig{1, 44'100, DeviceSampleFormat::i16};
  auto output = player_audio_open(&device);
  ASSERT_TRUE(output);
  // The right samples are all 1, so mixing both sides into the mono channel would change the
  // results. The extremes also check that the way through float and back does not wrap around.
  output->push(stereo({{32767, 1}, {-32768, 1}, {-100, 1}}));
  EXPECT_EQ(device.play_i16(3), (std::vector<std::int16_t>{32767, -32768, -100})) << "left only, toward zero";
}

TEST(PlayerAudioOutput, PausedMutedAndFlushed) {
  FakeAudioDevice device;
  auto output = player_audio_open(&device);
  ASSERT_TRUE(output);
  output->push(stereo({{1000, 1000}, {2000, 2000}, {3000, 3000}, {4000, 4000}}));
  output->shared().paused = true;
  EXPECT_EQ(device.play(2), std::vector<float>(4, 0.0f));
  EXPECT_EQ(output->readable(), 8u) << "paused keeps the ring";
  output->shared().paused = false;
  EXPECT_FLOAT_EQ(device.play(1)[0], 1000.0f / 32767) << "resumes at the next sample";

  // Muting differs from pausing: the frame of 2000s is taken and counted but plays as silence, so
  // the position moves on. The count of 2 is one heard frame and one muted frame; the paused ones
  // added nothing.
  output->shared().muted = true;
  EXPECT_EQ(device.play(1), std::vector<float>(2, 0.0f));
  EXPECT_EQ(output->shared().frames_played, 2u) << "muted drains and counts";
  EXPECT_EQ(output->readable(), 4u);
  output->shared().muted = false;

  // A flush takes effect only when the callback next runs, and it drops everything in the ring by
  // then, including the 5000s pushed after the flag was set. New sound must wait until the
  // callback has cleared the flag.
  output->shared().flush = true;
  output->push(stereo({{5000, 5000}}));  // already in the ring when the callback runs
  EXPECT_EQ(device.play(1), std::vector<float>(2, 0.0f));
  EXPECT_FALSE(output->shared().flush) << "the callback clears it";
  output->push(stereo({{6000, 6000}}));
  EXPECT_FLOAT_EQ(device.play(1)[0], 6000.0f / 32767) << "what comes after a flush plays";
}

TEST(PlayerAudioOutput, OnlyWholeFramesEnterTheRing) {
  FakeAudioDevice device;
  device.config = DeviceOutputConfig{2, 8'000, DeviceSampleFormat::f32};
  auto output = player_audio_open(&device);
  ASSERT_TRUE(output);
  // Two seconds at 8,000 Hz in stereo are 32,000 samples; the 3 extra make the count both too
  // large and odd.
  std::vector<std::int16_t> lots(32'000 + 3, 7);
  // The return value is what was taken. The third sample stays with the caller, who must offer it
  // again with its partner.
  EXPECT_EQ(output->push(std::span(lots).first(3)), 2u) << "a lone sample waits for its pair";
  // 2 samples are already in the ring, so 31,998 fit. A full ring then takes nothing and
  // overwrites nothing.
  EXPECT_EQ(output->push(lots), 31'998u) << "the ring holds two seconds";
  EXPECT_EQ(output->push(lots), 0u);
  EXPECT_EQ(output->readable(), 32'000u);
}

TEST(PlayerAudioOnAHost, TheDefaultOutputInItsOwnFormat) {
  auto host = std::make_shared<plat::audio::FakeHost>();
  // Made before the host has any output, this same device opens one further down, so the default
  // is looked up at each opening.
  auto device = host_player_audio(host);
  EXPECT_FALSE(player_audio_open(device.get())) << "no output device: no sound";

  host->add({"alto-falante", plat::audio::Direction::output, "Alto-falante",
             plat::audio::StreamFormat{2, 44'100, plat::audio::SampleFormat::i16, std::nullopt}});
  host->set_default(plat::audio::Direction::output, "alto-falante");
  auto output = player_audio_open(device.get());
  ASSERT_TRUE(output);
  EXPECT_EQ(output->rate(), 44'100u);
  auto stream = host->live_stream(plat::audio::Direction::output);
  ASSERT_TRUE(stream);
  EXPECT_TRUE(stream->started());
  output->push(stereo({{-32768, 32767}}));
  // Four samples are two stereo frames: the pushed one unchanged, then silence. Only the first is
  // counted.
  EXPECT_EQ(stream->drain_i16(4), (std::vector<std::int16_t>{-32768, 32767, 0, 0}));
  EXPECT_EQ(output->shared().frames_played, 1u);
  // The test keeps its own handle to the stream, so it can still see that letting go of the output
  // dropped it.
  output.reset();
  EXPECT_TRUE(stream->dropped()) << "the stream stops with the output";

  // The first speaker is still on the host, but an unusable default gives no sound; there is no
  // fallback to another device.
  host->add({"estranho", plat::audio::Direction::output, "Estranho",
             plat::audio::StreamFormat{2, 48'000, plat::audio::SampleFormat::i32, std::nullopt}});
  host->set_default(plat::audio::Direction::output, "estranho");
  EXPECT_FALSE(player_audio_open(device.get())) << "32-bit integer devices are not used";
}

}  // namespace
}  // namespace tegul::media
