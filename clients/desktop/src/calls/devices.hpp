#pragma once
// The call's voice devices over the platform sound layer: the microphones
// and outputs for the settings' pickers, a remembered choice resolved with a
// silent fall-back to the system default, the format a voice stream uses,
// and opening a microphone (into the capture ring) or an output (from the
// playback ring). Failures are short sentences for the user; nothing here
// writes a log line.

#include <atomic>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <tl/expected.hpp>

#include "audio/audio.hpp"
#include "audio/ring.hpp"

namespace tegul::calls {

struct AudioDeviceInfo {
  std::string id;  // the device id text, kept to remember a choice
  std::string name;
  friend bool operator==(const AudioDeviceInfo&, const AudioDeviceInfo&) = default;
};

struct AudioDevices {
  std::vector<AudioDeviceInfo> inputs;
  std::vector<AudioDeviceInfo> outputs;
  friend bool operator==(const AudioDevices&, const AudioDevices&) = default;
};

enum class DeviceError : std::uint8_t {
  list_inputs,
  list_outputs,
  no_microphone,
  no_output,
  format_unreadable,
  ranges_unreadable,
  no_voice_format,
  bad_input_format,
  bad_output_format,
  input_build,
  output_build,
  input_start,
  output_start,
  input_gone,
  output_gone,
};
// The user's sentence for an error, translated.
std::string device_error_text(DeviceError error);

using VoiceFormat = plat::audio::StreamFormat;

struct AudioInput {
  std::unique_ptr<plat::audio::Stream> stream;  // dropping the input stops it
  std::string device_id;                        // what was opened, after any fall-back
  plat::audio::RingConsumer<std::int16_t> ring; // mono at sample_rate, 100 ms
  std::shared_ptr<std::atomic<bool>> stream_failed;
  std::uint32_t sample_rate = 0;
};

struct AudioOutput {
  std::unique_ptr<plat::audio::Stream> stream;
  std::string device_id;
  plat::audio::RingProducer<std::int16_t> ring;  // mono at sample_rate, 50 ms
  std::shared_ptr<std::atomic<bool>> stream_failed;
  std::uint32_t sample_rate = 0;
};

tl::expected<AudioDevices, DeviceError> list_audio_devices(plat::audio::Host& host);
tl::expected<plat::audio::Device, DeviceError> find_audio_device(plat::audio::Host& host,
                                                                 const std::optional<std::string>& id,
                                                                 plat::audio::Direction direction);
tl::expected<VoiceFormat, DeviceError> pick_voice_format(plat::audio::Host& host, const plat::audio::Device& device);
tl::expected<AudioInput, DeviceError> open_input_device(plat::audio::Host& host, const std::optional<std::string>& id);
tl::expected<AudioOutput, DeviceError> open_output_device(plat::audio::Host& host,
                                                          const std::optional<std::string>& id);

}  // namespace tegul::calls
