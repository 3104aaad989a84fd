#pragma once
// Helpers shared by the call engine's tests and benchmarks.
#include <QElapsedTimer>

#include <memory>
#include <thread>

#include "audio/fake_host.hpp"

namespace tegul::calls::testing {

// Made-up voice devices: a microphone "m" at `mic_rate` and an output "o",
// both the defaults.
inline std::shared_ptr<plat::audio::FakeHost> fake_voice_devices(std::uint32_t mic_rate = 48000) {
  auto host = std::make_shared<plat::audio::FakeHost>();
  host->add({.key = "m", .direction = plat::audio::Direction::input, .name = "Mic",
             .format = plat::audio::StreamFormat{1, mic_rate, plat::audio::SampleFormat::i16, std::nullopt}});
  host->add({.key = "o", .direction = plat::audio::Direction::output, .name = "Out"});
  host->set_default(plat::audio::Direction::input, "m");
  host->set_default(plat::audio::Direction::output, "o");
  return host;
}

// Waits for work on other threads until `done` holds; false after 10 s (a
// hung test, never a timing assertion).
template <typename Done>
bool wait_until(Done done) {
  QElapsedTimer waited;
  waited.start();
  while (!done()) {
    if (waited.elapsed() > 10'000) return false;
    std::this_thread::yield();
  }
  return true;
}

}  // namespace tegul::calls::testing
