#pragma once
// The voice processing of the audio engine: the processor that cleans the
// microphone (echo cancellation against what is played, gain control,
// high-pass filter, noise suppression) and the rate converters between a
// device's rate and the engine's 48 kHz. The processor comes from the media
// room library when it is loaded; without it the microphone passes through.

#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <vector>

namespace tegul::calls {

struct ProcessorOptions {
  bool echo_cancellation = true;
  bool gain_control = true;
  bool high_pass = true;
  bool noise_suppression = true;
  friend bool operator==(const ProcessorOptions&, const ProcessorOptions&) = default;
};

// Works on 10 ms frames of 480 mono samples at 48 kHz, in place. Errors are
// the processor's own business: a frame it cannot process stays as it was.
class VoiceProcessor {
 public:
  virtual ~VoiceProcessor() = default;
  virtual void set_stream_delay_ms(int ms) = 0;
  // What is played, as the far end the echo is cancelled against.
  virtual void process_reverse(std::span<std::int16_t> frame) = 0;
  // The microphone, cleaned in place.
  virtual void process(std::span<std::int16_t> frame) = 0;
};

using ProcessorFactory = std::function<std::unique_ptr<VoiceProcessor>(const ProcessorOptions&)>;

// A processor that leaves every frame as it is.
std::unique_ptr<VoiceProcessor> passthrough_processor(const ProcessorOptions&);

// Converts a mono stream between two rates, 10 ms chunk by chunk: a chunk of
// n samples gives n * to / from samples. One converter serves one stream for
// the engine's life; a change of rates starts it over.
class RateConverter {
 public:
  virtual ~RateConverter() = default;
  virtual void convert(std::span<const std::int16_t> in, std::uint32_t from, std::uint32_t to,
                       std::vector<std::int16_t>& out) = 0;
};
using RateConverterFactory = std::function<std::unique_ptr<RateConverter>()>;

// Linear interpolation with one input sample of delay: the converter when
// the room library (libwebrtc's remix-and-resample) is not loaded.
std::unique_ptr<RateConverter> linear_converter();

}  // namespace tegul::calls
