/*
 * Runs the device functions against a FakeHost whose devices can be made to fail at a chosen step.
 * The tests go from listing devices, through choosing a format, to opening input and output
 * streams and watching one fail. Each failure is matched with its own DeviceError, so the order of
 * the steps inside an open shows in the result. Ids given to the open functions carry the prefix
 * "fake:", while the host itself knows a device by its bare key.
 */
#include <gtest/gtest.h>

#include "audio/fake_host.hpp"
#include "calls/devices.hpp"

namespace tegul::calls {
namespace {

using plat::audio::Direction;
using plat::audio::FakeDevice;
using plat::audio::FakeHost;
using plat::audio::FormatRange;
using plat::audio::SampleFormat;
using plat::audio::StreamFormat;

// The key also makes the name: "a" is listed as id "fake:a" with the name "Mic a". The default
// format is mono at 48000 Hz.
FakeDevice mic(std::string key, StreamFormat format = {1, 48000, SampleFormat::i16, std::nullopt}) {
  FakeDevice d;
  d.key = std::move(key);
  d.direction = Direction::input;
  d.name = "Mic " + d.key;
  d.format = format;
  return d;
}

TEST(AudioDevices, ListsBothDirectionsLeavingOutUnreadableOnes) {
  FakeHost host;
  host.add(mic("a"));
  auto b = mic("b");
  // Only this device's name can't be read; it is left out and the rest of the list still arrives.
  b.name_fails = true;
  host.add(b);
  host.add({.key = "out", .direction = Direction::output, .name = "Alto-falantes"});
  auto listed = list_audio_devices(host);
  ASSERT_TRUE(listed.has_value());
  EXPECT_EQ(listed->inputs, (std::vector<AudioDeviceInfo>{{"fake:a", "Mic a"}}));
  EXPECT_EQ(listed->outputs, (std::vector<AudioDeviceInfo>{{"fake:out", "Alto-falantes"}}));

  FakeHost none;
  EXPECT_TRUE(list_audio_devices(none)->inputs.empty()) << "no microphones is an empty list";
  // With 1 the inputs are still listed and the outputs fail; with 0 the inputs fail already, and
  // theirs is the error reported.
  host.fail_listing_from(1);
  EXPECT_EQ(list_audio_devices(host).error(), DeviceError::list_outputs) << "no partial list";
  host.fail_listing_from(0);
  EXPECT_EQ(list_audio_devices(host).error(), DeviceError::list_inputs);
}

TEST(AudioDevices, PicksTheDefaultFormatOrTheFirstRangeWith48kHz) {
  struct Case {
    std::uint32_t default_rate;
    std::vector<FormatRange> ranges;
    // A case sets either the rate or the error, and the check below branches on which one is
    // there.
    std::optional<std::uint32_t> rate;
    std::optional<DeviceError> error;
  };
  // The first range ends at 44100 and can't hold 48000; the second, 8000 to 96000, is the one to
  // pick.
  std::vector<FormatRange> two{{1, 8000, 44100, SampleFormat::i16}, {2, 8000, 96000, SampleFormat::f32}};
  // The first row keeps the default rate, and 8000 and 192000 show that both outer values are
  // accepted. 7900 and 192100 lie just beyond them and fall back to 48000 from the ranges. 22050
  // falls back too although it lies between them, and with no range that reaches 48000 it ends in
  // no_voice_format.
  std::vector<Case> cases{
      {44100, {}, 44100, {}},  {8000, {}, 8000, {}},     {192000, {}, 192000, {}},
      {22050, two, 48000, {}}, {7900, two, 48000, {}},   {192100, two, 48000, {}},
      {22050, {{1, 8000, 44100, SampleFormat::i16}}, {}, DeviceError::no_voice_format},
  };
  for (auto& c : cases) {
    FakeHost host;
    host.add([&] {
      auto d = mic("m", {2, c.default_rate, SampleFormat::f32, std::nullopt});
      d.ranges = c.ranges;
      return d;
    }());
    auto picked = pick_voice_format(host, {"m", Direction::input});
    if (c.error) {
      EXPECT_EQ(picked.error(), *c.error) << c.default_rate;
    } else {
      ASSERT_TRUE(picked.has_value()) << c.default_rate;
      EXPECT_EQ(picked->sample_rate, *c.rate);
      if (c.default_rate == 22050) EXPECT_EQ(picked->format, SampleFormat::f32) << "the covering range's format";
    }
  }
  FakeHost host;
  auto d = mic("m");
  d.format.reset();
  host.add(d);
  EXPECT_EQ(pick_voice_format(host, {"m", Direction::input}).error(), DeviceError::format_unreadable);
}

TEST(AudioDevices, AnUnknownIdOpensTheDefaultWithoutAnError) {
  FakeHost host;
  host.add(mic("a", {2, 44100, SampleFormat::f32, std::nullopt}));
  host.set_default(Direction::input, "a");
  // Three ways to name no known device: an unknown key with the prefix, a text without the prefix,
  // and no id at all.
  for (std::optional<std::string> id : {std::optional<std::string>("fake:sumiu"), std::optional<std::string>("lixo"),
                                        std::optional<std::string>()}) {
    auto opened = open_input_device(host, id);
    ASSERT_TRUE(opened.has_value());
    EXPECT_EQ(opened->device_id, "fake:a");
    EXPECT_EQ(opened->sample_rate, 44100u);
    // A tenth of a second at 44100 Hz. The two channels of the device don't double it.
    EXPECT_EQ(opened->ring.capacity(), 4410u);
  }
  FakeHost empty;
  EXPECT_EQ(open_input_device(empty, std::nullopt).error(), DeviceError::no_microphone);
  EXPECT_EQ(open_output_device(empty, std::nullopt).error(), DeviceError::no_output);
  EXPECT_EQ(device_error_text(DeviceError::no_microphone), "Nenhum microfone disponível.");
}

TEST(AudioDevices, EachOpenStepHasItsOwnError) {
  struct Case {
    // Applied to the microphone and the speaker alike, so each row checks the same step in both
    // directions.
    void (*spoil)(FakeDevice&);
    DeviceError input, output;
  };
  std::vector<Case> cases{
      {[](FakeDevice& d) { d.format = StreamFormat{0, 48000, SampleFormat::i16, std::nullopt}; },
       DeviceError::bad_input_format, DeviceError::bad_output_format},
      {[](FakeDevice& d) { d.build_fails = true; }, DeviceError::input_build, DeviceError::output_build},
      {[](FakeDevice& d) { d.start_fails = true; }, DeviceError::input_start, DeviceError::output_start},
      {[](FakeDevice& d) { d.stream_id_fails = true; }, DeviceError::input_gone, DeviceError::output_gone},
  };
  for (auto& c : cases) {
    FakeHost host;
    auto in = mic("in");
    FakeDevice out{.key = "out", .direction = Direction::output, .name = "Out"};
    c.spoil(in);
    c.spoil(out);
    host.add(in);
    host.add(out);
    EXPECT_EQ(open_input_device(host, "fake:in").error(), c.input);
    EXPECT_EQ(open_output_device(host, "fake:out").error(), c.output);
    // Streams that were built before the failing step must have been released again.
    for (auto& s : host.streams()) EXPECT_TRUE(s->dropped()) << "a failed open leaves nothing behind";
  }
}

TEST(AudioDevices, AStreamErrorOnlySetsTheFlag) {
  FakeHost host;
  host.add({.key = "out", .direction = Direction::output, .name = "Out",
            .format = StreamFormat{2, 48000, SampleFormat::i16, std::nullopt}});
  auto opened = open_output_device(host, "fake:out");
  ASSERT_TRUE(opened.has_value());
  // 48000 / 20, a twentieth of a second; stereo doesn't double it here either.
  EXPECT_EQ(opened->ring.capacity(), 2400u);
  auto stream = host.live_stream(Direction::output);
  EXPECT_FALSE(opened->stream_failed->load());
  stream->fail();
  EXPECT_TRUE(opened->stream_failed->load());
  // The error leaves the stream open: reacting to the flag and closing is up to whoever holds the
  // opened device.
  EXPECT_FALSE(stream->dropped());
  opened->ring.push(1234);
  // One pushed sample goes to both channels of the first stereo frame. The ring is then empty, so
  // the second frame is silence.
  EXPECT_EQ(stream->drain_i16(4), (std::vector<std::int16_t>{1234, 1234, 0, 0}));
}

}  // namespace
}  // namespace tegul::calls
