#pragma once
// The sound of a shared screen or window, taken from the sound server on a
// thread of its own, "tegul-screen-audio": for a window, what the window's
// program (and its child processes) play; for a whole screen, what every
// other program plays, never the call's own sound. The thread hands 10 ms
// chunks of stereo to the call through a bounded channel.

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <tl/expected.hpp>

#include "audio/audio.hpp"
#include "calls/call_task.hpp"

namespace tegul::calls {

// Appends samples to `pending` and gives the complete 960-sample chunks.
std::vector<SoundChunk> chunk_screen_audio(std::vector<std::int16_t>& pending, std::span<const std::int16_t> samples);

// The process that owns a window, for its sound; none when it is gone.
using WindowProcess = std::function<std::optional<std::int64_t>(std::uint64_t window)>;

// Starts the thread and waits up to 5 s for it to open the capture; gives the
// stop flag, or the user's text of what went wrong.
tl::expected<std::shared_ptr<std::atomic<bool>>, std::string> start_screen_audio(
    std::shared_ptr<plat::audio::Host> host, WindowProcess window_process, ScreenSoundTarget target,
    plat::rt::Sender<SoundChunk> chunks);

}  // namespace tegul::calls
