#pragma once
// The video player's sound: an output stream on the default device whose
// callback, on the device's own thread, takes 16-bit stereo from a lock-free
// ring, converts it to the device's format and channel count, counts the
// frames it played (the player's clock runs on that count) and obeys three
// switches: paused, muted and flush. No volume, no resampling: the source
// already delivers the device's rate.

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>

#include "audio/ring.hpp"

namespace plat::audio {
class Host;
}

namespace tegul::media {

struct PlayerAudioShared {
  std::atomic<std::uint64_t> frames_played{0};
  std::atomic<bool> paused{false};
  std::atomic<bool> muted{false};
  std::atomic<bool> flush{false};  // set after a seek; the callback clears it and empties the ring
};

enum class DeviceSampleFormat : std::uint8_t { f32, i16, other };

struct DeviceOutputConfig {
  std::uint16_t channels = 2;
  std::uint32_t sample_rate = 48'000;
  DeviceSampleFormat format = DeviceSampleFormat::f32;
};

// A running output stream; dropping it stops its callbacks for good.
class PlayerAudioStream {
 public:
  virtual ~PlayerAudioStream() = default;
};

// What the player needs of the platform's sound: the default output's
// configuration, and a started stream whose callback fills `samples`
// interleaved values in that format at `data`.
class PlayerAudioDevice {
 public:
  using Fill = std::function<void(void* data, std::size_t samples)>;
  virtual ~PlayerAudioDevice() = default;
  virtual std::optional<DeviceOutputConfig> default_output() = 0;
  // None when the stream cannot be built or started.
  virtual std::unique_ptr<PlayerAudioStream> start_output(const DeviceOutputConfig& config, Fill fill) = 0;
};

// The consumer side: what one callback does with `frames` device frames.
void player_audio_callback(plat::audio::RingConsumer<std::int16_t>& ring, PlayerAudioShared& shared, float* out,
                           std::size_t samples, std::uint16_t channels);
void player_audio_callback(plat::audio::RingConsumer<std::int16_t>& ring, PlayerAudioShared& shared, std::int16_t* out,
                           std::size_t samples, std::uint16_t channels);

// Held by the player thread.
class PlayerAudioOutput {
 public:
  PlayerAudioOutput(PlayerAudioOutput&&) = default;
  PlayerAudioOutput& operator=(PlayerAudioOutput&&) = default;
  ~PlayerAudioOutput();

  std::uint32_t rate() const { return rate_; }
  PlayerAudioShared& shared() const { return *shared_; }
  // Pushes the first whole stereo frames that fit; gives the samples pushed.
  std::size_t push(std::span<const std::int16_t> samples);
  // Samples waiting in the ring.
  std::size_t readable() const;

 private:
  friend std::optional<PlayerAudioOutput> player_audio_open(PlayerAudioDevice* device);
  PlayerAudioOutput() = default;
  std::uint32_t rate_ = 0;
  std::shared_ptr<PlayerAudioShared> shared_;
  plat::audio::RingProducer<std::int16_t> ring_;
  std::unique_ptr<PlayerAudioStream> stream_;
};

// The system's default output, through the platform's sound layer; one per
// player thread, over the program's one sound host.
PlayerAudioDevice* system_player_audio();
// The default output of a given sound host.
std::unique_ptr<PlayerAudioDevice> host_player_audio(std::shared_ptr<plat::audio::Host> host);

inline constexpr std::uint32_t min_device_rate = 8'000;
inline constexpr std::uint32_t max_device_rate = 192'000;

// A playing output on the device's default configuration (the ring, two
// seconds long, empty: it plays silence); none means play without sound.
std::optional<PlayerAudioOutput> player_audio_open(PlayerAudioDevice* device);

}  // namespace tegul::media
