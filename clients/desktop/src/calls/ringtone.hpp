#pragma once
// The chime played while a call rings: two tones and a pause, repeated on
// the audio output by a thread of its own, "tegul-ringtone", for 35 s at
// most or until stopped.

#include <atomic>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "audio/audio.hpp"
#include "runtime/task.hpp"

namespace tegul::calls {

class RingtoneHandle {
 public:
  explicit RingtoneHandle(std::shared_ptr<std::atomic<bool>> stop) : stop_(std::move(stop)) {}
  // The thread notices within one pause (8 ms). Dropping the handle alone
  // does not stop the ring.
  void stop() const { stop_->store(true); }

 private:
  std::shared_ptr<std::atomic<bool>> stop_;
};

// The whole pattern at `rate`, at `volume` percent (at most 100).
std::vector<std::int16_t> ringtone_pattern(std::uint32_t rate, std::uint8_t volume);

// Starts the ring and waits up to 3 s for the output to open; none when it
// cannot. Blocks: never call it on the interface thread (ringtone_start_task).
std::optional<RingtoneHandle> ringtone_start(std::shared_ptr<plat::audio::Host> host,
                                             std::optional<std::string> device, std::uint8_t volume);
// Starts the ring without waiting for the output: the handle comes back at
// once, and a ring whose output does not open stays silent. None when there
// is no audio host or the thread cannot start. Safe on the interface thread.
std::optional<RingtoneHandle> ringtone_start_unchecked(std::shared_ptr<plat::audio::Host> host,
                                                       std::optional<std::string> device, std::uint8_t volume);
// The same as a job on the blocking pool, for the interface thread.
plat::rt::Task<std::optional<RingtoneHandle>> ringtone_start_task(std::shared_ptr<plat::audio::Host> host,
                                                                  std::optional<std::string> device,
                                                                  std::uint8_t volume);

}  // namespace tegul::calls
