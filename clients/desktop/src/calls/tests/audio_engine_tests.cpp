/*
 * Exercises the audio engine against a fake host, with no real devices, threads or waiting. The
 * test holds the engine's core itself and runs its cycles by hand on a clock that moves 10 ms each
 * time. Settings, flags, test requests and remote voices go in through the engine handle; results
 * are read from the fake streams, the queue of microphone frames and take_status. Changes take
 * effect in the next cycle, so a test alters something, runs a cycle and then checks.
 */
#include <gtest/gtest.h>

#include <vector>

#include "audio/fake_host.hpp"
#include "calls/audio_engine.hpp"
#include "calls/tests/support.hpp"

namespace tegul::calls {
namespace {

using namespace std::chrono_literals;
using plat::audio::Direction;
using plat::audio::FakeDevice;
using plat::audio::FakeHost;
using plat::audio::SampleFormat;
using plat::audio::StreamFormat;
using plat::rt::Instant;

// An engine on a fake host whose cycles the test runs at 10 ms steps.
struct Engine {
  // The parts are split up: the handle is optional so that a test can drop it, and the core stays
  // here so that no other code runs its cycles.
  explicit Engine(settings::AudioSettings s = {}, EngineMode mode = EngineMode::in_call, bool mic_allowed = true,
                  std::uint32_t mic_rate = 48000) {
    host = testing::fake_voice_devices(mic_rate);
    auto parts = audio_engine_parts(s, mode, mic_allowed, EngineEnvironment{host}, Instant{});
    engine.emplace(std::move(parts.engine));
    frames.emplace(std::move(parts.mic_frames));
    core = std::move(parts.core);
  }
  // The first cycle runs at time zero and the clock moves afterwards, so 100 calls cover one
  // second. The result turns false once no engine handle is left.
  bool cycle() {
    bool more = core->cycle(Instant{now});
    now += 10ms;
    return more;
  }
  std::shared_ptr<plat::audio::FakeStream> mic() { return host->live_stream(Direction::input); }
  std::shared_ptr<plat::audio::FakeStream> out() { return host->live_stream(Direction::output); }
  // Needs an open microphone, so a cycle has to open the device first.
  void feed(std::size_t n, std::int16_t value) { mic()->feed_i16(std::vector<std::int16_t>(n, value)); }
  // Empties the queue. Tests also call it just to discard earlier frames before the part they
  // measure.
  std::vector<VoiceFrame> sent() {
    std::vector<VoiceFrame> got;
    while (auto f = frames->try_recv()) got.push_back(std::move(*f));
    return got;
  }

  std::shared_ptr<FakeHost> host;
  std::optional<AudioEngine> engine;
  std::optional<plat::rt::Receiver<VoiceFrame>> frames;
  std::unique_ptr<AudioEngineCore> core;
  std::chrono::nanoseconds now{0};
};

TEST(AudioEngine, A44kMicrophoneGives480SamplesPerCycleAndA48kOneItsOwn) {
  for (std::uint32_t rate : {44100u, 48000u}) {
    Engine e({}, EngineMode::in_call, true, rate);
    e.cycle();  // opens the devices
    ASSERT_TRUE(e.mic()) << rate;
    // This is 10 ms at the device's own rate: 441 samples at 44100 Hz, 480 at 48000 Hz. Both must
    // come out as one frame of 480.
    e.feed(rate / 100, 1000);
    e.cycle();
    auto frames = e.sent();
    ASSERT_FALSE(frames.empty()) << rate;
    EXPECT_EQ(frames.back().size(), 480u);
    // One below the 1000 fed in, because samples are scaled by 32767/32768 and cut to a whole
    // number.
    EXPECT_EQ(frames.back()[479], 999) << rate;
  }
}

TEST(AudioEngine, ABacklogOfMoreThanThreeDeviceFramesIsCutToThree) {
  Engine e;
  e.cycle();
  e.sent();
  // The ramp makes each sample's value tell its position. Of 1540 samples 1440 may stay, so the
  // first one sent is number 100, with value 800 read as 799.
  std::vector<std::int16_t> ramp(480 * 3 + 100);
  for (std::size_t i = 0; i < ramp.size(); ++i) ramp[i] = static_cast<std::int16_t>(i * 8);
  e.mic()->feed_i16(ramp);
  e.cycle();
  auto frames = e.sent();
  ASSERT_EQ(frames.size(), 1u);
  EXPECT_EQ(frames[0][0], static_cast<std::int16_t>(100 * 8 * 32767 / 32768)) << "the oldest 100 were dropped";
}

TEST(AudioEngine, VolumesNeverAmplifyAndTheLevelIsThePeak) {
  settings::AudioSettings s;
  s.input_volume = 250;  // acts as 100
  s.output_volume = 0;
  Engine e(s);
  e.cycle();
  e.sent();
  e.feed(479, 0);
  // A single loud sample completes a frame of zeros; an average would be close to 0, while the
  // peak is nearly full scale.
  e.mic()->feed_i16(std::vector<std::int16_t>{-32768});
  e.engine->push_remote({"ana", false}, std::vector<std::int16_t>(480, 5000));
  e.cycle();
  EXPECT_EQ(e.engine->take_status().input_level, 999) << "-32768 is stored as -32767 by the microphone";
  auto played = e.out()->drain_i16(480);
  EXPECT_EQ(played, std::vector<std::int16_t>(480, 0)) << "output volume 0 plays silence";
  e.cycle();
  EXPECT_EQ(e.engine->take_status().input_level, 0) << "a silent frame";
}

TEST(AudioEngine, RemoteVoicesPlayAtTheOutputVolume) {
  settings::AudioSettings s;
  s.output_volume = 50;
  Engine e(s);
  e.cycle();
  e.engine->push_remote({"ana", false}, std::vector<std::int16_t>(480, 4000));
  e.engine->push_remote({"bia", false}, std::vector<std::int16_t>(4801, 4000));  // too long: ignored
  e.cycle();
  auto played = e.out()->drain_i16(960);
  // Index 490 lies in the second 10 ms, as the voice was pushed after the opening cycle. Ana's
  // 4000 at 50 percent gives 2000; had Bia's frame been mixed in, the value would be higher.
  EXPECT_EQ(played[480 + 10], 2000);
}

TEST(AudioEngine, DeafenedClosesBothDevicesAndATonePlaysAlone) {
  Engine e;
  e.cycle();
  ASSERT_TRUE(e.core->input_open() && e.core->output_open());
  // The microphone stays allowed here, so being deafened is what closes it.
  e.engine->store_voice_flags(voice_flag::mic_allowed | voice_flag::deafened);
  e.cycle();
  EXPECT_FALSE(e.core->input_open());
  EXPECT_FALSE(e.core->output_open());
  // Discards the frames of the opening cycle, so that the later check for an empty queue covers
  // the tone test alone.
  e.sent();
  e.engine->request_test({.mic = false, .tone = true});
  e.engine->push_remote({"ana", false}, std::vector<std::int16_t>(480, 9000));
  e.cycle();
  EXPECT_FALSE(e.core->input_open());
  ASSERT_TRUE(e.core->output_open());
  auto played = e.out()->drain_i16(480);
  int peak = 0;
  for (auto s : played) peak = std::max(peak, std::abs(int(s)));
  EXPECT_GT(peak, 900);
  // The bound is 1300 at the default 75 percent, 975, plus one for rounding. Ana's voice at 9000
  // would go far beyond it if it were mixed in.
  EXPECT_LE(peak, 1300 * 75 / 100 + 1) << "the tone alone, at the output volume";
  EXPECT_TRUE(e.sent().empty());
  EXPECT_TRUE(e.engine->take_status().tone_test);
}

TEST(AudioEngine, AMutedCallStillRunsTheMicrophoneTestButSendsNothing) {
  Engine e;
  e.engine->store_voice_flags(voice_flag::mic_allowed | voice_flag::muted);
  e.cycle();
  EXPECT_FALSE(e.core->input_open());
  e.engine->request_test({.mic = true, .tone = false});
  e.cycle();
  ASSERT_TRUE(e.core->input_open());
  e.feed(480, 16384);
  e.cycle();
  auto status = e.engine->take_status();
  EXPECT_TRUE(status.mic_test);
  // Half of full scale would be 500, but the sample is stored as 16383 and the level is rounded
  // down.
  EXPECT_EQ(status.input_level, 499);
  EXPECT_TRUE(e.sent().empty());
  // 500 cycles of 10 ms are the 5 s of the test.
  for (int i = 0; i < 500; ++i) e.cycle();
  EXPECT_FALSE(e.core->input_open()) << "the test ends after 5 s";
}

TEST(AudioEngine, ATestEngineKeepsItsDevicesClosedUntilATest) {
  Engine e({}, EngineMode::settings_test, false);
  for (int i = 0; i < 5; ++i) e.cycle();
  EXPECT_FALSE(e.core->input_open());
  EXPECT_FALSE(e.core->output_open());
  EXPECT_TRUE(e.sent().empty());
}

TEST(AudioEngine, LosingTheConfiguredMicrophoneIsAnnouncedByWhatOpensInstead) {
  settings::AudioSettings s;
  s.microphone = "fake:usb";
  Engine e(s);
  e.host->add({.key = "usb", .direction = Direction::input, .name = "USB"});
  e.cycle();
  EXPECT_EQ(e.mic()->device.key, "usb");
  // Reading the status also takes its notice away, so the next check sees what the following
  // failure announces.
  e.engine->take_status();

  e.mic()->fail();  // the configured device opens again
  e.cycle();
  EXPECT_EQ(e.engine->take_status().notice, "O microfone foi desconectado. Tentando o dispositivo padrão.");

  e.mic()->fail();
  // Removed before the cycle runs, so the attempt to reopen cannot find the configured device and
  // must fall back.
  e.host->remove("usb", Direction::input);  // the default opens instead
  e.cycle();
  EXPECT_EQ(e.mic()->device.key, "m");
  EXPECT_EQ(e.engine->take_status().notice, "Microfone selecionado indisponível. Usando o padrão do sistema.");

  e.mic()->fail();
  e.host->remove("m", Direction::input);  // nothing opens
  e.cycle();
  EXPECT_EQ(e.engine->take_status().notice, "Nenhum microfone disponível.");
  EXPECT_FALSE(e.core->input_open());
}

// A call on a computer without a sound output: the engine keeps trying every
// 3 s, and says so once, not after every try; a new cause is told again.
TEST(AudioEngine, AMissingDeviceIsToldOnceForEachCause) {
  Engine e;
  e.host->remove("o", Direction::output);
  e.cycle();
  EXPECT_EQ(e.engine->take_status().notice, "Nenhuma saída de áudio disponível.");
  EXPECT_FALSE(e.core->output_open());
  // 1000 cycles are 10 s, which holds the tries at about 3, 6 and 9 s.
  for (int i = 0; i < 1000; ++i) e.cycle();  // three more tries
  EXPECT_FALSE(e.engine->take_status().notice.has_value()) << "the retries fail quietly";

  e.engine->request_test({.mic = false, .tone = true});
  e.cycle();
  EXPECT_EQ(e.engine->take_status().notice, "Nenhuma saída de áudio disponível.") << "a test the user asked for answers";

  settings::AudioSettings s;
  // This speaker does not exist on the host either, so the same message returns because the choice
  // changed, not the outcome.
  s.speaker = "fake:usb";
  e.engine->set_settings(s);
  e.cycle();
  EXPECT_EQ(e.engine->take_status().notice, "Nenhuma saída de áudio disponível.") << "another device chosen";
  for (int i = 0; i < 1000; ++i) e.cycle();
  EXPECT_FALSE(e.engine->take_status().notice.has_value());

  e.host->add({.key = "o", .direction = Direction::output, .name = "Out"});
  e.host->set_default(Direction::output, "o");
  // Up to 300 cycles, 3 s, are allowed because the returned device is noticed at the next periodic
  // try.
  for (int i = 0; i < 300 && !e.core->output_open(); ++i) e.cycle();
  ASSERT_TRUE(e.core->output_open()) << "the output came back";
  // Clears whatever was announced up to now, so the notice below can come from the new loss alone.
  e.engine->take_status();
  e.out()->fail();
  e.host->remove("o", Direction::output);
  e.cycle();
  EXPECT_EQ(e.engine->take_status().notice, "Nenhuma saída de áudio disponível.") << "lost again: told again";
  EXPECT_TRUE(e.core->input_open()) << "the microphone never stopped";
}

TEST(AudioEngine, ChangingTheMicrophoneReopensItInTheSameCycle) {
  Engine e;
  e.host->add({.key = "usb", .direction = Direction::input, .name = "USB"});
  e.cycle();
  EXPECT_EQ(e.mic()->device.key, "m");
  settings::AudioSettings s;
  s.microphone = "fake:usb";
  e.engine->set_settings(s);
  // A single cycle has to both close the old device and open the new one.
  e.cycle();
  EXPECT_EQ(e.mic()->device.key, "usb");
}

TEST(AudioEngine, TheLastHandleEndsTheEngineAndACloneKeepsItRunning) {
  Engine e;
  EXPECT_TRUE(e.cycle());
  // A copy is a second handle to the same engine, so dropping the first one must not end it.
  AudioEngine clone = *e.engine;
  e.engine.reset();
  EXPECT_TRUE(e.cycle());
  { AudioEngine gone = std::move(clone); }
  // The clone was moved into a scope that has ended, so no handle is left and the cycle reports
  // the end.
  EXPECT_FALSE(e.cycle());
}

TEST(AudioEngine, FlagsOfAnEndedCallCloseBothDevices) {
  Engine e;
  e.cycle();
  // No mic_allowed flag here, unlike the deafened call above.
  e.engine->store_voice_flags(voice_flag::muted | voice_flag::deafened);
  e.cycle();
  EXPECT_FALSE(e.core->input_open());
  EXPECT_FALSE(e.core->output_open());
}

TEST(AudioEngine, VolumeMapFromSettingsMutesAndKeysScreenSound) {
  settings::Volumes v;
  v[{"ana", settings::VolumeKind::voice}] = {150, false};
  v[{"ana", settings::VolumeKind::stream}] = {80, true};
  // The muted stream becomes 0 whatever its volume, and a volume of 150 passes through uncapped.
  // The flag in the key is true for screen sound.
  EXPECT_EQ(volume_map_from(v), (VolumeMap{{{"ana", false}, 150}, {{"ana", true}, 0}}));
}

}  // namespace
}  // namespace tegul::calls
