#include "media/player/audio.hpp"

#include <algorithm>

namespace tegul::media {
namespace {

float as_f32(std::int16_t s) { return static_cast<float>(s) / 32767.0f; }

std::int16_t as_i16(std::int16_t s) {
  const float v = std::clamp(static_cast<float>(s) / 32767.0f * 32768.0f, -32768.0f, 32767.0f);
  return static_cast<std::int16_t>(v);  // toward zero
}

template <typename Out, typename Convert>
void fill(SampleRingConsumer<std::int16_t>& ring, PlayerAudioShared& shared, Out* out, std::size_t samples,
          std::uint16_t channels, Convert convert) {
  if (channels == 0) return;
  const std::size_t frames = samples / channels;
  if (shared.flush.exchange(false, std::memory_order_acq_rel)) ring.discard_all();
  Out* end = out + frames * channels;
  if (shared.paused.load(std::memory_order_acquire)) {
    std::fill(out, end, Out{});
    return;
  }
  const bool muted = shared.muted.load(std::memory_order_acquire);
  std::uint64_t played = 0;
  for (Out* frame = out; frame != end; frame += channels) {
    std::fill(frame, frame + channels, Out{});
    std::int16_t left = 0, right = 0;
    if (muted) {
      if (ring.available() < 2) continue;
    }
    if (!ring.pop(left) || !ring.pop(right)) continue;  // a lone left sample is lost
    ++played;
    if (muted) continue;
    frame[0] = convert(left);
    if (channels > 1) frame[1] = convert(right);
  }
  shared.frames_played.fetch_add(played, std::memory_order_acq_rel);
}

}  // namespace

void player_audio_callback(SampleRingConsumer<std::int16_t>& ring, PlayerAudioShared& shared, float* out,
                           std::size_t samples, std::uint16_t channels) {
  fill(ring, shared, out, samples, channels, as_f32);
}

void player_audio_callback(SampleRingConsumer<std::int16_t>& ring, PlayerAudioShared& shared, std::int16_t* out,
                           std::size_t samples, std::uint16_t channels) {
  fill(ring, shared, out, samples, channels, as_i16);
}

PlayerAudioOutput::~PlayerAudioOutput() { stream_.reset(); }

std::size_t PlayerAudioOutput::push(std::span<const std::int16_t> samples) {
  const std::size_t n = std::min(ring_.free_slots(), samples.size()) & ~std::size_t(1);
  return ring_.push(samples.first(n));
}

std::size_t PlayerAudioOutput::readable() const { return ring_.capacity() - ring_.free_slots(); }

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
  auto [producer, consumer] = make_sample_ring<std::int16_t>(std::size_t(4) * config->sample_rate);
  output.ring_ = std::move(producer);
  const std::uint16_t channels = config->channels;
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
