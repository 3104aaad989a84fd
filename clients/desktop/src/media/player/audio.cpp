/*
 * Plays decoded 16-bit stereo on an output device through a ring with one end on each thread.
 * player_audio_open asks the device for its configuration, refuses formats and rates outside its
 * range, and starts a stream whose callback owns the consumer end, while the player keeps the
 * producer end and calls push. Beyond the ring the two sides share only PlayerAudioShared, whose
 * atomics take the switches to the callback and bring the count of played frames back. HostAudio
 * adapts the platform's sound layer to this and needs default_output before start_output.
 */
#include "media/player/audio.hpp"

#include <algorithm>

#include "audio/audio.hpp"

namespace tegul::media {
namespace {

// Full scale is 32,767, which becomes exactly 1.0.
float as_f32(std::int16_t s) { return static_cast<float>(s) / 32767.0f; }

// Goes through the float scale: 16,384 becomes about 16,384.5 and is cut back to 16,384. The clamp
// matters at the top, where 32,767 becomes 32,768, one more than the type holds.
std::int16_t as_i16(std::int16_t s) {
  const float v = std::clamp(static_cast<float>(s) / 32767.0f * 32768.0f, -32768.0f, 32767.0f);
  return static_cast<std::int16_t>(v);  // toward zero
}

template <typename Out, typename Convert>
void fill(plat::audio::RingConsumer<std::int16_t>& ring, PlayerAudioShared& shared, Out* out, std::size_t samples,
          std::uint16_t channels, Convert convert) {
  if (channels == 0) return;
  const std::size_t frames = samples / channels;
  // Comes before the pause check, so a seek made while paused still empties the ring. The exchange
  // reads and clears in one step, so a request is served once; samples pushed before that moment
  // go too.
  if (shared.flush.exchange(false, std::memory_order_acq_rel)) ring.discard(ring.available());
  Out* end = out + frames * channels;
  // A pause leaves the ring untouched and counts nothing, so the clock stands still and playback
  // resumes at the same sample.
  if (shared.paused.load(std::memory_order_acquire)) {
    std::fill(out, end, Out{});
    return;
  }
  const bool muted = shared.muted.load(std::memory_order_acquire);
  std::uint64_t played = 0;
  for (Out* frame = out; frame != end; frame += channels) {
    // Silence first: a missing pair, a muted frame and channels beyond the second all keep it.
    // While the ring is dry nothing is counted, so the player's clock waits for data.
    std::fill(frame, frame + channels, Out{});
    // Muted sound is still taken pair by pair and counted, so the clock keeps running and unmuting
    // lands at the right place.
    if (muted && ring.available() < 2) continue;
    const auto left = ring.pop();
    if (!left) continue;
    const auto right = ring.pop();
    if (!right) continue;  // a lone left sample is lost
    ++played;
    if (muted) continue;
    frame[0] = convert(*left);
    // A mono device plays the left channel alone; the right sample was popped all the same, to
    // keep the pairs aligned.
    if (channels > 1) frame[1] = convert(*right);
  }
  shared.frames_played.fetch_add(played, std::memory_order_acq_rel);
}

}  // namespace

void player_audio_callback(plat::audio::RingConsumer<std::int16_t>& ring, PlayerAudioShared& shared, float* out,
                           std::size_t samples, std::uint16_t channels) {
  fill(ring, shared, out, samples, channels, as_f32);
}

void player_audio_callback(plat::audio::RingConsumer<std::int16_t>& ring, PlayerAudioShared& shared, std::int16_t* out,
                           std::size_t samples, std::uint16_t channels) {
  fill(ring, shared, out, samples, channels, as_i16);
}

// Ends the stream, and with it the callbacks, before the ring's producer end and the shared state
// go.
PlayerAudioOutput::~PlayerAudioOutput() { stream_.reset(); }

std::size_t PlayerAudioOutput::push(std::span<const std::int16_t> samples) {
  // Clearing the lowest bit keeps pairs whole: room for 5 samples takes 4. An odd push would swap
  // left and right from there on.
  const std::size_t n = std::min(ring_.free_slots(), samples.size()) & ~std::size_t(1);
  return ring_.push(samples.first(n));
}

std::size_t PlayerAudioOutput::readable() const { return ring_.capacity() - ring_.free_slots(); }

namespace {

// The platform's default output as the player sees it.
class HostAudio final : public PlayerAudioDevice {
 public:
  // No host: the program's own, looked up when a player opens its sound.
  explicit HostAudio(std::shared_ptr<plat::audio::Host> host) : given_(std::move(host)) {}

  // Keeps the host and device it finds, since start_output builds on them. Without a given host
  // the lookup is repeated on each call.
  std::optional<DeviceOutputConfig> default_output() override {
    host_ = given_ ? given_ : plat::audio::default_host();
    if (!host_) return std::nullopt;
    device_ = host_->default_device(plat::audio::Direction::output);
    if (!device_) return std::nullopt;
    auto format = host_->default_format(*device_);
    if (!format) return std::nullopt;
    const DeviceSampleFormat kind = format->format == plat::audio::SampleFormat::f32   ? DeviceSampleFormat::f32
                                    : format->format == plat::audio::SampleFormat::i16 ? DeviceSampleFormat::i16
                                                                                      : DeviceSampleFormat::other;
    return DeviceOutputConfig{format->channels, format->sample_rate, kind};
  }

  std::unique_ptr<PlayerAudioStream> start_output(const DeviceOutputConfig& config, Fill fill) override {
    if (!host_ || !device_) return nullptr;
    const plat::audio::StreamConfig wanted{
        config.channels, config.sample_rate,
        config.format == DeviceSampleFormat::f32 ? plat::audio::SampleFormat::f32 : plat::audio::SampleFormat::i16};
    // The lambda owns `fill`, and through it the ring's consumer end and a share of the switches.
    auto stream = host_->build_stream(
        *device_, wanted, nullptr, [fill = std::move(fill)](const plat::audio::OutputBlock& block) { fill(block.data, block.samples); },
        [] {});
    if (!stream || !(*stream)->start()) return nullptr;
    return std::make_unique<Running>(std::move(*stream));
  }

 private:
  struct Running final : PlayerAudioStream {
    explicit Running(std::unique_ptr<plat::audio::Stream> s) : stream(std::move(s)) {}
    std::unique_ptr<plat::audio::Stream> stream;
  };
  std::shared_ptr<plat::audio::Host> given_;
  std::shared_ptr<plat::audio::Host> host_;
  std::optional<plat::audio::Device> device_;
};

}  // namespace

PlayerAudioDevice* system_player_audio() {
  // One object per thread, so the pointer must not be used once the thread that asked for it has
  // ended.
  thread_local HostAudio device(nullptr);
  return &device;
}

std::unique_ptr<PlayerAudioDevice> host_player_audio(std::shared_ptr<plat::audio::Host> host) {
  return std::make_unique<HostAudio>(std::move(host));
}

std::optional<PlayerAudioOutput> player_audio_open(PlayerAudioDevice* device) {
  if (!device) return std::nullopt;
  const auto config = device->default_output();
  if (!config || config->channels == 0 || config->sample_rate < min_device_rate ||
      config->sample_rate > max_device_rate) {
    return std::nullopt;
  }
  if (config->format != DeviceSampleFormat::f32 && config->format != DeviceSampleFormat::i16) return std::nullopt;
  PlayerAudioOutput output;
  output.rate_ = config->sample_rate;
  output.shared_ = std::make_shared<PlayerAudioShared>();
  // Two samples per frame for two seconds: a 48,000 Hz device asks for 192,000 slots.
  auto [producer, consumer] = plat::audio::make_ring<std::int16_t>(std::size_t(4) * config->sample_rate);
  output.ring_ = std::move(producer);
  const std::uint16_t channels = config->channels;
  // Holds the shared state by its own pointer and not through `output`, which is moved to the
  // caller while callbacks may already be running.
  auto callback = [consumer = std::move(consumer), shared = output.shared_, channels,
                   format = config->format](void* data, std::size_t samples) mutable {
    if (format == DeviceSampleFormat::f32) {
      player_audio_callback(consumer, *shared, static_cast<float*>(data), samples, channels);
    } else {
      player_audio_callback(consumer, *shared, static_cast<std::int16_t*>(data), samples, channels);
    }
  };
  output.stream_ = device->start_output(*config, std::move(callback));
  if (!output.stream_) return std::nullopt;
  return output;
}

}  // namespace tegul::media
