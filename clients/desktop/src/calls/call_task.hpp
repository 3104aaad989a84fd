#pragma once
// The call task: joins the media room, starts the call's audio engine,
// publishes the microphone and then serves its timers, capture events,
// commands and room events in one loop until the call ends. It is the only
// sender of call events, each tagged with the call's generation.

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "calls/audio_engine.hpp"
#include "calls/capture.hpp"
#include "calls/commands.hpp"
#include "calls/media_room.hpp"
#include "runtime/channel.hpp"
#include "runtime/clock.hpp"
#include "runtime/task.hpp"

namespace tegul::calls {

using TaggedEvent = std::pair<std::uint64_t, CallEvent>;
using EventSender = plat::rt::Sender<TaggedEvent>;

// Where a screen share's sound comes from.
struct ScreenSoundTarget {
  bool window = false;
  std::uint64_t window_id = 0;
};
// 10 ms of interleaved stereo at 48 kHz.
using SoundChunk = std::vector<std::int16_t>;
inline constexpr std::size_t sound_chunk_samples = 960;
inline constexpr std::size_t sound_chunk_capacity = 32;

// What the call task reaches outside itself; tests give fakes.
struct CallEnvironment {
  MediaRoomFactory rooms;
  EngineEnvironment audio;
  plat::rt::Clock* clock = nullptr;  // none: the system clock
  bool rich_graphics = true;
  // Opens a capture and waits for its first frame.
  std::function<plat::rt::Task<tl::expected<CaptureHandle, std::string>>(CaptureRequest)> open_capture;
  // Blocking listings, run on the blocking pool.
  std::function<tl::expected<std::vector<SourceEntry>, std::string>()> list_cameras;
  std::function<std::vector<SourceEntry>()> list_screens;
  // Starts the screen sound (blocking up to 5 s); gives its stop flag.
  std::function<tl::expected<std::shared_ptr<std::atomic<bool>>, std::string>(ScreenSoundTarget,
                                                                               plat::rt::Sender<SoundChunk>)>
      start_screen_sound;
  // The performance log's measures.
  std::function<void(std::string_view name, double ms, std::optional<std::string_view> detail)> perf;
};

// The body of the call's subscription: takes the command receiver out of the
// handle, runs the call, and ends with a Notice for a failed join, then Ended.
plat::rt::Task<void> run_call_task(CallHandle handle, EventSender events, CallEnvironment env);

}  // namespace tegul::calls
