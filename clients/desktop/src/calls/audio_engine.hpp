#pragma once
// The audio engine: owns the microphone and the audio output while a call
// runs or the voice settings test them. Its thread, "tegul-audio", runs a
// 10 ms cycle: it opens and closes the devices the call asks for, recovers
// from lost devices, mixes the remote voices, plays the test tone, cleans the
// microphone and hands each microphone frame to the call task.

#include <array>
#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include <tl/expected.hpp>

#include "audio/audio.hpp"
#include "calls/commands.hpp"
#include "calls/devices.hpp"
#include "calls/mixer.hpp"
#include "calls/voice_dsp.hpp"
#include "runtime/channel.hpp"
#include "runtime/clock.hpp"
#include "settings/audio.hpp"

namespace tegul::calls {

inline constexpr std::size_t voice_frame = 480;  // 10 ms at 48 kHz, mono
using VoiceFrame = std::vector<std::int16_t>;

enum class EngineMode : std::uint8_t { settings_test, in_call };

struct RemoteAudio {
  SourceKey key;
  std::vector<std::int16_t> samples;
};

namespace voice_flag {
inline constexpr std::uint8_t muted = 1;
inline constexpr std::uint8_t deafened = 2;
inline constexpr std::uint8_t mic_allowed = 4;
}  // namespace voice_flag

// Shared by the engine thread and every handle.
struct AudioShared {
  std::optional<plat::rt::Sender<AudioTest>> requests;
  std::optional<plat::rt::Sender<RemoteAudio>> remote;
  std::mutex settings_lock;
  settings::AudioSettings settings;
  std::atomic<std::uint64_t> settings_version{1};
  std::mutex volumes_lock;
  VolumeMap volumes;
  std::atomic<std::uint64_t> volumes_version{0};
  std::mutex status_lock;
  AudioStatus status;
  std::atomic<std::uint64_t> handles{1};
  std::atomic<bool> stop{false};
  std::atomic<std::uint8_t> voice_flags{0};
};

// A handle on a running engine; the engine stops when the last one goes.
class AudioEngine {
 public:
  explicit AudioEngine(std::shared_ptr<AudioShared> shared) : shared_(std::move(shared)) {}
  AudioEngine(const AudioEngine& other);
  AudioEngine& operator=(const AudioEngine& other);
  AudioEngine(AudioEngine&& other) noexcept = default;
  AudioEngine& operator=(AudioEngine&& other) noexcept;
  ~AudioEngine();

  // Both volumes are held at 100 at most.
  void set_settings(const settings::AudioSettings& settings);
  void set_volumes(VolumeMap volumes);
  // A frame of more than 4800 samples, or one that finds the channel full, is dropped.
  void push_remote(const SourceKey& key, std::span<const std::int16_t> samples);
  // A copy of the status; its notice is taken out.
  AudioStatus take_status();
  // False when the request channel is full or the engine gone.
  bool request_test(AudioTest test);
  void store_voice_flags(std::uint8_t flags);
  const std::shared_ptr<AudioShared>& shared() const { return shared_; }

 private:
  void release();
  std::shared_ptr<AudioShared> shared_;
};

// The per-person volumes of the settings as the mixer keys them; a muted
// person plays at 0.
VolumeMap volume_map_from(const settings::Volumes& volumes);

// Where the engine finds its devices and its voice processing.
struct EngineEnvironment {
  std::shared_ptr<plat::audio::Host> host;
  ProcessorFactory processors = passthrough_processor;
  RateConverterFactory converters = linear_converter;
};

// The engine thread's own state and one 10 ms cycle of it.
class AudioEngineCore {
 public:
  AudioEngineCore(std::weak_ptr<AudioShared> shared, EngineMode mode, plat::rt::Receiver<AudioTest> requests,
                  plat::rt::Receiver<RemoteAudio> remote, plat::rt::Sender<VoiceFrame> mic_frames,
                  EngineEnvironment env, plat::rt::Instant started);
  ~AudioEngineCore();
  // One cycle at `now`; false when the engine is to end.
  bool cycle(plat::rt::Instant now);
  // Closes both streams (after the last cycle).
  void close();

  bool input_open() const { return input_.has_value(); }
  bool output_open() const { return output_.has_value(); }
  const VoiceMixer& mixer() const { return mixer_; }

 private:
  void apply_settings(plat::rt::Instant now);
  void attempt_devices(bool want_input, bool want_output, const AudioShared& shared);
  void play(bool tone, bool deafened, std::uint8_t volume);
  void capture();

  std::weak_ptr<AudioShared> shared_;
  EngineMode mode_;
  plat::rt::Receiver<AudioTest> requests_;
  plat::rt::Receiver<RemoteAudio> remote_;
  plat::rt::Sender<VoiceFrame> mic_frames_;
  EngineEnvironment env_;
  settings::AudioSettings settings_;
  std::uint64_t settings_seen_ = 0;
  std::uint64_t volumes_seen_ = 0;
  std::optional<AudioInput> input_;
  std::optional<AudioOutput> output_;
  std::unique_ptr<VoiceProcessor> processor_;
  std::unique_ptr<RateConverter> capture_converter_;   // device rate to 48 kHz
  std::unique_ptr<RateConverter> playback_converter_;  // 48 kHz to device rate
  VoiceMixer mixer_;
  std::optional<std::string> notice_;
  // The open error last told of each device, so a device that stays missing
  // is told of once, not at every retry; cleared when the device opens, the
  // choice of device changes or a test asks for it.
  std::optional<std::string> input_failure_told_, output_failure_told_;
  std::optional<plat::rt::Instant> mic_until_, tone_until_;
  plat::rt::Instant last_attempt_;
  std::uint64_t tone_phase_ = 0;
  std::array<std::int32_t, voice_frame> mix_{};
  std::array<std::int16_t, voice_frame> playback_{};
  std::array<std::int16_t, voice_frame> capture_{};
  std::vector<std::int16_t> read_buffer_;
  std::vector<std::int16_t> converted_;
};

struct StartedEngine {
  AudioEngine engine;
  plat::rt::Receiver<VoiceFrame> mic_frames;  // 2 frames; the call task reads it
};

// The engine and its thread-free core, for running cycles by hand (tests).
struct EngineParts {
  AudioEngine engine;
  plat::rt::Receiver<VoiceFrame> mic_frames;
  std::unique_ptr<AudioEngineCore> core;
};
EngineParts audio_engine_parts(const settings::AudioSettings& settings, EngineMode mode, bool mic_allowed,
                               EngineEnvironment env, plat::rt::Instant started);

// Starts the engine on its own thread. Fails with "Não consegui iniciar o
// áudio." when the thread cannot start.
tl::expected<StartedEngine, std::string> audio_engine_start(const settings::AudioSettings& settings, EngineMode mode,
                                                            bool mic_allowed, EngineEnvironment env);

}  // namespace tegul::calls
