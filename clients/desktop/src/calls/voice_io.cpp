/*
 * Converts between the device's interleaved samples and the mono 16-bit rings. On the way in, a
 * sample becomes a float with full scale at 1, the channels of a frame are averaged and the mean
 * is pushed. On the way out, one ring sample is popped per frame, turned into the device's format
 * and copied to every channel. The two entry functions choose the conversion from the format in
 * the state, and the two templates run the loop over frames.
 */
#include "calls/voice_io.hpp"

#include <algorithm>
#include <cmath>
#include <limits>

namespace tegul::calls {

namespace {

using plat::audio::SampleFormat;

constexpr float two_to_63 = 9223372036854775808.0f;

// Stereo i16 values 16384 and 0 become 0.5 and 0; their mean 0.25 times 32767 is 8191.75, which is
// pushed as 8191.
template <typename T, typename Convert>
void mic_frames(MicCallbackState& state, const void* data, std::size_t samples, Convert convert) {
  const auto* in = static_cast<const T*>(data);
  const std::size_t channels = std::max<std::uint16_t>(state.channels, 1);
  // Samples after the last whole frame are dropped. A channel count of zero is taken as one, so
  // the divisions hold.
  const std::size_t frames = samples / channels;
  for (std::size_t f = 0; f < frames; ++f) {
    // Negative zero is the neutral start of a float sum: adding -0.0 to it keeps the sign, which
    // +0.0 would lose.
    float sum = -0.0f;
    for (std::size_t c = 0; c < channels; ++c) sum += convert(in[f * channels + c]);
    float mean = sum / static_cast<float>(channels);
    std::int16_t value = 0;
    // NaN passes through clamp and casting it to an integer is undefined, so it becomes silence;
    // infinities are caught by the clamp.
    if (!std::isnan(mean)) {
      float v = std::clamp(std::clamp(mean, -1.0f, 1.0f) * 32767.0f, -32768.0f, 32767.0f);
      value = static_cast<std::int16_t>(v);
    }
    state.ring.push(value);  // a full ring loses the sample
  }
}

// Pops one sample per frame whatever the channel count, so the ring drains at the device's frame
// rate.
template <typename T, typename Convert>
void speaker_frames(SpeakerCallbackState& state, void* data, std::size_t samples, T silence, Convert convert) {
  auto* out = static_cast<T*>(data);
  const std::size_t channels = std::max<std::uint16_t>(state.channels, 1);
  const std::size_t frames = samples / channels;
  for (std::size_t f = 0; f < frames; ++f) {
    T value = silence;
    // An empty ring leaves this frame silent. A sample of -32768 gives slightly less than -1,
    // which the integer conversions clamp.
    if (auto s = state.ring.pop()) value = convert(static_cast<float>(*s) / 32767.0f);
    std::fill(out + f * channels, out + (f + 1) * channels, value);
  }
}

// f times `scale`, limited to [lo, hi], truncated toward zero.
template <typename T>
T scaled(float f, double scale) {
  double v = static_cast<double>(f) * scale;
  // Full scale does not fit on the positive side: for i8, 1.0 times 128 is 128 and is cut to 127.
  v = std::clamp(v, static_cast<double>(std::numeric_limits<T>::min()), static_cast<double>(std::numeric_limits<T>::max()));
  // The 64-bit maximum rounds up to 2^63 as a double, which the type cannot hold, so it must
  // return here before the cast.
  if (v >= static_cast<double>(std::numeric_limits<T>::max())) return std::numeric_limits<T>::max();
  return static_cast<T>(v);
}

// The 24-bit sample sits in a 32-bit integer, so the limits are written out instead of taken from
// the type: 1.0 gives 8388607.
std::int32_t scaled24(float f) {
  double v = std::clamp(static_cast<double>(f) * 8388608.0, -8388608.0, 8388607.0);
  return static_cast<std::int32_t>(v);
}

}  // namespace

void mic_input_dispatch(MicCallbackState& state, const plat::audio::InputBlock& block) {
  // The stream's own format decides; a block in another format gives nothing.
  const void* data = block.format == state.format ? block.data : nullptr;
  // A count of zero keeps the loop in mic_frames from running, so the null pointer is not read.
  const std::size_t n = data ? block.samples : 0;
  switch (state.format) {
    case SampleFormat::i8:
      return mic_frames<std::int8_t>(state, data, n, [](std::int8_t v) { return v / 128.0f; });
    case SampleFormat::i16:
      return mic_frames<std::int16_t>(state, data, n, [](std::int16_t v) { return v / 32768.0f; });
    case SampleFormat::i24:
      return mic_frames<std::int32_t>(state, data, n, [](std::int32_t v) { return v / 8388608.0f; });
    case SampleFormat::i32:
      return mic_frames<std::int32_t>(state, data, n, [](std::int32_t v) { return static_cast<float>(v) / 2147483648.0f; });
    case SampleFormat::i64:
      return mic_frames<std::int64_t>(state, data, n, [](std::int64_t v) { return static_cast<float>(v) / two_to_63; });
    case SampleFormat::u8:
      // Flipping the top bit moves the unsigned midpoint to zero: 128 becomes 0, 0 becomes -128
      // and 255 becomes 127.
      return mic_frames<std::uint8_t>(state, data, n,
                                      [](std::uint8_t v) { return static_cast<std::int8_t>(v ^ 0x80u) / 128.0f; });
    case SampleFormat::u16:
      return mic_frames<std::uint16_t>(state, data, n,
                                       [](std::uint16_t v) { return static_cast<std::int16_t>(v ^ 0x8000u) / 32768.0f; });
    case SampleFormat::u24:
      // The top byte of the word is ignored. The midpoint is subtracted, since bit 23 is not the
      // sign bit of a 32-bit integer.
      return mic_frames<std::uint32_t>(state, data, n, [](std::uint32_t v) {
        return (static_cast<std::int32_t>(v & 0xFFFFFFu) - 8388608) / 8388608.0f;
      });
    case SampleFormat::u32:
      return mic_frames<std::uint32_t>(state, data, n, [](std::uint32_t v) {
        return static_cast<float>(static_cast<std::int32_t>(v ^ 0x80000000u)) / 2147483648.0f;
      });
    case SampleFormat::u64:
      return mic_frames<std::uint64_t>(state, data, n, [](std::uint64_t v) {
        return static_cast<float>(static_cast<std::int64_t>(v ^ 0x8000000000000000ull)) / two_to_63;
      });
    case SampleFormat::f32:
      return mic_frames<float>(state, data, n, [](float v) { return v; });
    case SampleFormat::f64:
      return mic_frames<double>(state, data, n, [](double v) { return static_cast<float>(v); });
  }
}

void speaker_output_callback(SpeakerCallbackState& state, const plat::audio::OutputBlock& block) {
  // Returning here pops nothing, so the ring keeps its samples for a later block.
  if (block.format != state.format || block.data == nullptr) return;
  void* d = block.data;
  const std::size_t n = block.samples;
  switch (state.format) {
    case SampleFormat::i8:
      return speaker_frames<std::int8_t>(state, d, n, 0, [](float f) { return scaled<std::int8_t>(f, 128.0); });
    case SampleFormat::i16:
      return speaker_frames<std::int16_t>(state, d, n, 0, [](float f) { return scaled<std::int16_t>(f, 32768.0); });
    case SampleFormat::i24:
      return speaker_frames<std::int32_t>(state, d, n, 0, [](float f) { return scaled24(f); });
    case SampleFormat::i32:
      return speaker_frames<std::int32_t>(state, d, n, 0, [](float f) { return scaled<std::int32_t>(f, 2147483648.0); });
    case SampleFormat::i64:
      return speaker_frames<std::int64_t>(state, d, n, 0,
                                          [](float f) { return scaled<std::int64_t>(f, 9223372036854775808.0); });
    case SampleFormat::u8:
      // Silence is the midpoint 128, not 0; the signed result from -128 to 127 is shifted into 0
      // to 255.
      return speaker_frames<std::uint8_t>(state, d, n, 128, [](float f) {
        return static_cast<std::uint8_t>(scaled<std::int8_t>(f, 128.0) + 128);
      });
    case SampleFormat::u16:
      return speaker_frames<std::uint16_t>(state, d, n, 32768, [](float f) {
        return static_cast<std::uint16_t>(scaled<std::int16_t>(f, 32768.0) + 32768);
      });
    case SampleFormat::u24:
      return speaker_frames<std::uint32_t>(state, d, n, 8388608u,
                                           [](float f) { return static_cast<std::uint32_t>(scaled24(f) + 8388608); });
    case SampleFormat::u32:
      // The top bit is flipped on the unsigned value, because adding 2147483648 could overflow a
      // signed 32-bit integer.
      return speaker_frames<std::uint32_t>(state, d, n, 2147483648u, [](float f) {
        return static_cast<std::uint32_t>(scaled<std::int32_t>(f, 2147483648.0)) ^ 0x80000000u;
      });
    case SampleFormat::u64:
      return speaker_frames<std::uint64_t>(state, d, n, 9223372036854775808ull, [](float f) {
        return static_cast<std::uint64_t>(scaled<std::int64_t>(f, 9223372036854775808.0)) ^ 0x8000000000000000ull;
      });
    case SampleFormat::f32:
      // Floats go out without a clamp, so a sample of -32768 leaves slightly below -1.
      return speaker_frames<float>(state, d, n, 0.0f, [](float f) { return f; });
    case SampleFormat::f64:
      return speaker_frames<double>(state, d, n, 0.0, [](float f) { return static_cast<double>(f); });
  }
}

}  // namespace tegul::calls
