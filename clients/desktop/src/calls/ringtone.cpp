/*
 * Builds a short chime as 16-bit samples and loops it into an output device's ring buffer from a
 * detached thread. Both direct starters go through one spawning helper; one hands it a promise and
 * waits for the device to open, the other passes none and returns at once. The task version runs
 * the waiting starter on the blocking pool. The caller's handle and the thread share just an
 * atomic flag, owned jointly, so either may go first.
 */
#include "calls/ringtone.hpp"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <future>
#include <numbers>
#include <thread>

#include "calls/devices.hpp"
#include "runtime/blocking.hpp"
#include "threads/names.hpp"

namespace tegul::calls {

using namespace std::chrono_literals;

namespace {

// Adds `d` seconds at `f` hertz: the base tone plus its octave at 0.35, divided by 1.35 so that
// the sum stays within -1 to 1. At a rate of 48000, 0.17 s gives 8160 samples.
void append_tone(std::vector<std::int16_t>& out, float f, float d, std::uint32_t rate) {
  const float r = static_cast<float>(rate);
  const float count = d * r;
  // A length of zero or less adds nothing; converting a negative float to an unsigned type would
  // be undefined.
  const std::size_t n = count > 0 ? static_cast<std::size_t>(count) : 0;
  for (std::size_t k = 0; k < n; ++k) {
    const float t = static_cast<float>(k) / r;
    // The 12 ms rise and the 60 ms fall keep the tone from starting or ending with a click.
    const float attack = std::min(t / 0.012f, 1.0f);
    const float release = std::min(std::max((d - t) / 0.06f, 0.0f), 1.0f);
    const float pi = std::numbers::pi_v<float>;
    const float wave = (std::sin(2 * pi * f * t) + 0.35f * std::sin(4 * pi * f * t)) / 1.35f;
    // Falls until about a third of the tone (exp(-3.2 * 0.328) is about 0.35), then holds at 0.35.
    const float decay = std::max(std::exp(-3.2f * t / d), 0.35f);
    const float s = std::clamp(decay * wave * attack * release * 0.42f * 32767.0f, -32768.0f, 32767.0f);
    out.push_back(static_cast<std::int16_t>(s));
  }
}

void append_silence(std::vector<std::int16_t>& out, float d, std::uint32_t rate) {
  const float count = d * static_cast<float>(rate);
  out.insert(out.end(), count > 0 ? static_cast<std::size_t>(count) : 0, 0);
}

}  // namespace

// One round lasts 0.17 + 0.30 + 0.22 + 0.17 + 0.30 + 1.9 = 3.06 s; the long pause comes last, so
// it separates the rounds when the pattern is looped.
std::vector<std::int16_t> ringtone_pattern(std::uint32_t rate, std::uint8_t volume) {
  std::vector<std::int16_t> p;
  for (int twice = 0; twice < 2; ++twice) {
    append_tone(p, 880.0f, 0.17f, rate);
    append_tone(p, 659.3f, 0.30f, rate);
    append_silence(p, twice == 0 ? 0.22f : 1.9f, rate);
  }
  const float v = static_cast<float>(std::min<std::uint8_t>(volume, 100));
  for (auto& s : p) s = static_cast<std::int16_t>(std::clamp(s * v / 100.0f, -32768.0f, 32767.0f));
  return p;
}

namespace {

// The ring's thread; `answer`, when given, learns whether the output opened.
// False when the thread could not start.
bool spawn_ring(std::shared_ptr<plat::audio::Host> host, std::optional<std::string> device, std::uint8_t volume,
                std::shared_ptr<std::atomic<bool>> stop, std::shared_ptr<std::promise<bool>> answer) {
  try {
    std::thread([host = std::move(host), device = std::move(device), stop, answer, volume] {
      plat::threads::name_current("tegul-ringtone");
      auto output = open_output_device(*host, device);
      // Answered before the early return, so a waiting caller hears of a failure too.
      if (answer) answer->set_value(output.has_value());
      if (!output) return;
      const auto pattern = ringtone_pattern(output->sample_rate, volume);
      const auto started = std::chrono::steady_clock::now();
      std::size_t position = 0;
      while (!stop->load() && std::chrono::steady_clock::now() - started <= 34s + 999ms) {
        if (position < pattern.size()) {
          // `push` may take less than it is offered, so `position` moves by what it reports and
          // goes back to 0 at the end of the pattern.
          std::span<const std::int16_t> rest(pattern.data() + position, pattern.size() - position);
          position += output->ring.push(rest);
          if (position >= pattern.size()) position = 0;
        }
        std::this_thread::sleep_for(8ms);
      }
    }).detach();
  } catch (const std::system_error&) {
    return false;
  }
  return true;
}

}  // namespace

std::optional<RingtoneHandle> ringtone_start(std::shared_ptr<plat::audio::Host> host,
                                             std::optional<std::string> device, std::uint8_t volume) {
  auto stop = std::make_shared<std::atomic<bool>>(false);
  auto answer = std::make_shared<std::promise<bool>>();
  // Taken before `answer` is moved into the thread.
  std::future<bool> answered = answer->get_future();
  if (!spawn_ring(std::move(host), std::move(device), volume, stop, std::move(answer))) return std::nullopt;
  // `get` runs only once the answer is ready, so the wait stays within 3 s. After a timeout the
  // flag makes a thread whose device opens late leave before it plays.
  if (answered.wait_for(3s) != std::future_status::ready || !answered.get()) {
    stop->store(true);
    return std::nullopt;
  }
  return RingtoneHandle(std::move(stop));
}

std::optional<RingtoneHandle> ringtone_start_unchecked(std::shared_ptr<plat::audio::Host> host,
                                                       std::optional<std::string> device, std::uint8_t volume) {
  if (!host) return std::nullopt;
  auto stop = std::make_shared<std::atomic<bool>>(false);
  if (!spawn_ring(std::move(host), std::move(device), volume, stop, nullptr)) return std::nullopt;
  return RingtoneHandle(std::move(stop));
}

plat::rt::Task<std::optional<RingtoneHandle>> ringtone_start_task(std::shared_ptr<plat::audio::Host> host,
                                                                  std::optional<std::string> device,
                                                                  std::uint8_t volume) {
  auto job = [host = std::move(host), device = std::move(device), volume] { return ringtone_start(host, device, volume); };
  auto started = co_await plat::rt::blocking(std::move(job));
  // Two layers are unwrapped here: the pool's own result, and the optional that ringtone_start
  // gave.
  co_return started ? std::move(*started) : std::nullopt;
}

}  // namespace tegul::calls
