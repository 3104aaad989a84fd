// The audio engine on a real sound server: scripts/test starts one with a
// null output ("tegul_speakers") and a null microphone ("tegul_mic") and
// names it in PULSE_SERVER. The engine opens both, plays a remote voice that
// comes back from the output's monitor, follows a hot-plugged output and
// recovers when it is unplugged.
#include <gtest/gtest.h>

#include <unistd.h>

#include <chrono>
#include <cmath>
#include <condition_variable>
#include <cstdlib>
#include <mutex>
#include <numbers>
#include <thread>

#include "audio/audio.hpp"
#include "audio/tests/pitch.hpp"
#include "audio/tests/private_sink.hpp"
#include "calls/audio_engine.hpp"
#include "calls/devices.hpp"

namespace tegul::calls {
namespace {

using namespace std::chrono_literals;

class RealAudio : public ::testing::Test {
 protected:
  // Without a server the test is skipped, unless REQUIRE_PULSE is set: then it fails, so a run
  // meant to cover real audio cannot pass by skipping. Either way the test body does not run, and
  // it can use host without looking at the variable again.
  void SetUp() override {
    const char* server = std::getenv("PULSE_SERVER");
    if (server == nullptr) {
      if (std::getenv("REQUIRE_PULSE") != nullptr) FAIL() << "PULSE_SERVER is not set";
      GTEST_SKIP() << "no private sound server here";
    }
    host = plat::audio::pulse_host(std::string(server));
  }
  std::shared_ptr<plat::audio::Host> host;
};

// Runs the engine's own thread and waits (bounded) for a status.
template <typename Check>
std::optional<AudioStatus> wait_status(AudioEngine& engine, Check check, std::vector<std::string>* notices = nullptr) {
  auto deadline = std::chrono::steady_clock::now() + 10s;
  while (std::chrono::steady_clock::now() < deadline) {
    AudioStatus status = engine.take_status();
    // Stored before the check runs, so a check that reads the same list already sees the notice of
    // this status. A notice may also come in an earlier status than the one that passes, which is
    // why all are collected.
    if (notices && status.notice) notices->push_back(*status.notice);
    if (check(status)) return status;
    std::this_thread::sleep_for(20ms);  // the engine runs on its own real-time thread
  }
  return std::nullopt;
}

TEST_F(RealAudio, TheDeviceListsNameTheNullDevices) {
  auto listed = list_audio_devices(*host);
  ASSERT_TRUE(listed.has_value());
  auto has = [](const std::vector<AudioDeviceInfo>& list, const std::string& id) {
    // An entry counts only if it has a name to show as well as the right id.
    return std::any_of(list.begin(), list.end(), [&](auto& d) { return d.id == id && !d.name.empty(); });
  };
  EXPECT_TRUE(has(listed->inputs, "pulse:tegul_mic"));
  EXPECT_TRUE(has(listed->outputs, "pulse:tegul_speakers"));
}

TEST_F(RealAudio, ARemoteVoiceIsPlayedAndTheMicrophoneIsOpen) {
  // An output of this test's own, so its monitor carries only what is played here. Declared first,
  // it outlives the engine and the recording that use it.
  plat::audio::testing::PrivateSink sink("voice");
  ASSERT_TRUE(sink.loaded());
  settings::AudioSettings s;
  s.microphone = "pulse:tegul_mic";
  s.speaker = sink.id();
  s.output_volume = 100;
  auto started = audio_engine_start(s, EngineMode::in_call, true, EngineEnvironment{host});
  ASSERT_TRUE(started.has_value());
  AudioEngine& engine = started->engine;
  // The voice starts only after both streams are open; until then the output might not play it.
  ASSERT_TRUE(wait_status(engine, [](const AudioStatus& st) { return st.input_open && st.output_open; }));

  // Record the output's monitor while a 440 Hz voice arrives.
  std::mutex lock;
  // Declared before the recording, like the mutex and the samples, because its callback uses all
  // three and they must be destroyed after it.
  std::condition_variable grew;
  std::vector<std::int16_t> heard;
  auto monitor = host->find_device(sink.monitor_id(), plat::audio::Direction::input);
  ASSERT_TRUE(monitor);
  auto recording = host->build_stream(*monitor, {1, 48000, plat::audio::SampleFormat::i16},
                                      [&](const plat::audio::InputBlock& b) {
                                        // The callback can run while the test reads the samples,
                                        // so both sides take the lock.
                                        std::lock_guard guard(lock);
                                        auto* p = static_cast<const std::int16_t*>(b.data);
                                        heard.insert(heard.end(), p, p + b.samples);
                                        grew.notify_all();
                                      },
                                      nullptr, nullptr);
  ASSERT_TRUE(recording && (*recording)->start());
  // Declared after the engine, so even when an assertion leaves the test early, this thread is
  // stopped and joined before the engine goes.
  std::jthread voice([&engine](std::stop_token stop) {
    // Counts on across frames, so the sine has no jump where one frame of 480 samples meets the
    // next.
    std::uint64_t n = 0;
    auto next = std::chrono::steady_clock::now();
    while (!stop.stop_requested()) {
      std::vector<std::int16_t> frame(480);
      for (auto& x : frame) x = static_cast<std::int16_t>(9000 * std::sin(2 * std::numbers::pi * 440 * (n++) / 48000.0));
      engine.push_remote({"ana", false}, frame);
      // Steps from the planned time, not from the time of waking, so late wake-ups do not add up
      // and the pace stays at 48,000 samples a second.
      next += 10ms;
      std::this_thread::sleep_until(next);  // a real-time source
    }
  });
  std::vector<std::int16_t> loud;
  {
    std::unique_lock guard(lock);
    // Each time samples arrive, the list is built again from the first one above 2000; after that
    // quiet samples are kept too, as a sine passes through zero. It waits for 28,800 samples, or
    // 0.6 s: 0.1 s to skip and 0.5 s to measure. A timeout shows in the length check below.
    grew.wait_for(guard, 10s, [&] {
      loud.clear();
      for (auto x : heard) {
        if (std::abs(x) > 2000 || !loud.empty()) loud.push_back(x);
      }
      return loud.size() >= 24000 + 4800;
    });
  }
  voice.request_stop();
  ASSERT_GE(loud.size(), 24000u + 4800u) << "the voice reached the output";
  std::vector<std::int16_t> part(loud.begin() + 4800, loud.begin() + 4800 + 24000);  // past the start
  // By its typical period: a turn the player missed on a loaded machine
  // must not read as another tone.
  EXPECT_NEAR(plat::audio::testing::tone_pitch(part, 48000), 440.0, 15.0);
}

TEST_F(RealAudio, AHotPluggedOutputIsUsedAndItsLossFallsBackToTheDefault) {
  std::mutex lock;
  std::condition_variable changed;
  bool plugged = false;
  // Watching starts before the output is loaded, so its event cannot be missed.
  auto watch = host->watch([&](const plat::audio::DeviceEvent& e) {
    std::lock_guard guard(lock);
    // Once true it stays true, whatever other events follow.
    plugged = plugged || (e.kind == plat::audio::DeviceEvent::Kind::added && e.id == "pulse:tegul_plugged");
    changed.notify_all();
  });
  // Per process: test runs of other checkouts share the folder.
  std::string id_file = ::testing::TempDir() + "tegul_plugged_" + std::to_string(::getpid()) + ".id";
  // pactl prints the number of the loaded module; the file keeps it for the unload below.
  ASSERT_EQ(std::system(("pactl load-module module-null-sink sink_name=tegul_plugged > " + id_file).c_str()), 0);
  {
    std::unique_lock guard(lock);
    ASSERT_TRUE(changed.wait_for(guard, 10s, [&] { return plugged; }));
  }
  auto listed = list_audio_devices(*host);
  ASSERT_TRUE(listed.has_value());
  EXPECT_TRUE(std::any_of(listed->outputs.begin(), listed->outputs.end(),
                          [](auto& d) { return d.id == "pulse:tegul_plugged"; }));

  settings::AudioSettings s;
  s.speaker = "pulse:tegul_plugged";
  auto started = audio_engine_start(s, EngineMode::in_call, false, EngineEnvironment{host});
  ASSERT_TRUE(started.has_value());
  std::vector<std::string> notices;
  // Notices are gathered while waiting, since a fallback would also end with an open output and
  // only its notice would tell.
  ASSERT_TRUE(wait_status(started->engine, [](const AudioStatus& st) { return st.output_open; }, &notices));
  EXPECT_TRUE(notices.empty()) << "the plugged output itself opened";

  ASSERT_EQ(std::system(("pactl unload-module $(cat " + id_file + ")").c_str()), 0);
  // An open output is not enough here: the status may still say so just before the loss is
  // noticed. The last notice must also be the fallback's, compared word for word, so a change to
  // that text has to be made here too.
  auto recovered = wait_status(started->engine, [&](const AudioStatus& st) {
    return st.output_open && !notices.empty() &&
           notices.back() == "Saída selecionada indisponível. Usando o padrão do sistema.";
  }, &notices);
  EXPECT_TRUE(recovered.has_value()) << "notices: " << notices.size();
}

}  // namespace
}  // namespace tegul::calls
