#pragma once
// The real-time ends of the voice devices: a microphone block of any of the
// twelve sample formats becomes mono 16-bit samples in the capture ring, and
// mono 16-bit samples from the playback ring fill an output block on every
// channel. Both run on the device layer's thread: no lock, no allocation.

#include <cstdint>

#include "audio/audio.hpp"
#include "audio/ring.hpp"

namespace tegul::calls {

struct MicCallbackState {
  plat::audio::RingProducer<std::int16_t> ring;
  std::uint16_t channels = 1;
  plat::audio::SampleFormat format = plat::audio::SampleFormat::i16;
};

struct SpeakerCallbackState {
  plat::audio::RingConsumer<std::int16_t> ring;
  std::uint16_t channels = 1;
  plat::audio::SampleFormat format = plat::audio::SampleFormat::i16;
};

// A block in another format than the stream's pushes nothing.
void mic_input_dispatch(MicCallbackState& state, const plat::audio::InputBlock& block);
// A block in another format than the stream's is left as it is.
void speaker_output_callback(SpeakerCallbackState& state, const plat::audio::OutputBlock& block);

}  // namespace tegul::calls
