/*
 * Lists the voice devices, resolves a remembered choice and opens streams joined to ring buffers.
 * Both directions open through one template, `open`: it finds the device, picks a format, lets the
 * caller's callback maker create the ring for that rate, then builds and starts the stream. The
 * sound callback's state owns one end of the ring and the returned AudioInput or AudioOutput the
 * other. A stream error reported later sets the shared `stream_failed` flag, which the holder can
 * read.
 */
#include "calls/devices.hpp"

#include "calls/voice_io.hpp"
#include "i18n/tr.hpp"

namespace tegul::calls {

namespace {

using plat::audio::Direction;

// Multiples of 100 make 10 ms a whole number of samples: 44100 gives 441, while 11025 would give
// 110.25 and is refused.
bool voice_rate(std::uint32_t rate) { return rate >= 8000 && rate <= 192000 && rate % 100 == 0; }

// No value means the listing itself failed; an empty list is a valid answer. A device whose id or
// name cannot be read is skipped, so it does not hide the others.
std::optional<std::vector<AudioDeviceInfo>> collect(plat::audio::Host& host, Direction direction) {
  auto devices = host.devices();
  if (!devices) return std::nullopt;
  std::vector<AudioDeviceInfo> out;
  for (auto& device : *devices) {
    if (device.direction != direction) continue;
    auto id = host.device_id(device);
    if (!id) continue;
    auto name = host.device_name(device);
    if (!name) continue;
    out.push_back({std::move(*id), std::move(*name)});
  }
  return out;
}

// What differs between the two directions.
struct Side {
  Direction direction;
  // The errors follow the steps of `open` in the order they can fail: format check, build, start,
  // then reading the id.
  DeviceError bad_format, build, start, gone;
};
constexpr Side input_side{Direction::input, DeviceError::bad_input_format, DeviceError::input_build,
                          DeviceError::input_start, DeviceError::input_gone};
constexpr Side output_side{Direction::output, DeviceError::bad_output_format, DeviceError::output_build,
                           DeviceError::output_start, DeviceError::output_gone};

struct Opened {
  std::unique_ptr<plat::audio::Stream> stream;
  std::string device_id;
};

// `format` is filled before make_callbacks runs, so the caller can read the chosen rate
// afterwards. make_callbacks returns an input and an output callback, the one not needed being
// empty. On a failure after the build, the stream is destroyed on return.
template <typename Make>
tl::expected<Opened, DeviceError> open(plat::audio::Host& host, const std::optional<std::string>& id, const Side& side,
                                       const std::shared_ptr<std::atomic<bool>>& failed, VoiceFormat& format,
                                       Make make_callbacks) {
  auto device = find_audio_device(host, id, side.direction);
  if (!device) return tl::unexpected(device.error());
  auto picked = pick_voice_format(host, *device);
  if (!picked) return tl::unexpected(picked.error());
  format = *picked;
  // pick_voice_format looks at the rate but not at the channel count, so zero channels is caught
  // here, before a ring is made or a stream built.
  if (format.channels < 1 || format.sample_rate < 8000 || format.sample_rate > 192000) {
    return tl::unexpected(side.bad_format);
  }
  auto [on_input, on_output] = make_callbacks(format);
  // The error callback holds its own reference to the flag, so the flag lives at least as long as
  // the callback.
  auto stream = host.build_stream(*device, {format.channels, format.sample_rate, format.format}, std::move(on_input),
                                  std::move(on_output), [failed] { failed->store(true); });
  if (!stream) return tl::unexpected(side.build);
  if (!(*stream)->start()) return tl::unexpected(side.start);
  // The id comes from the started stream and not from the request, because find_audio_device may
  // have fallen back to the default.
  auto opened_id = (*stream)->device_id();
  if (!opened_id) return tl::unexpected(side.gone);
  return Opened{std::move(*stream), std::move(*opened_id)};
}

}  // namespace

std::string device_error_text(DeviceError error) {
  switch (error) {
    case DeviceError::list_inputs: return i18n::tr("Não consegui listar os microfones.");
    case DeviceError::list_outputs: return i18n::tr("Não consegui listar as saídas de áudio.");
    case DeviceError::no_microphone: return i18n::tr("Nenhum microfone disponível.");
    case DeviceError::no_output: return i18n::tr("Nenhuma saída de áudio disponível.");
    case DeviceError::format_unreadable: return i18n::tr("O dispositivo não informou um formato de áudio válido.");
    case DeviceError::ranges_unreadable: return i18n::tr("Não consegui consultar os formatos de áudio.");
    case DeviceError::no_voice_format: return i18n::tr("Este dispositivo não oferece um formato de voz compatível.");
    case DeviceError::bad_input_format: return i18n::tr("Formato de microfone inválido.");
    case DeviceError::bad_output_format: return i18n::tr("Formato de saída inválido.");
    case DeviceError::input_build:
      return i18n::tr("Não consegui abrir o microfone. Confira o dispositivo e suas permissões.");
    case DeviceError::output_build: return i18n::tr("Não consegui abrir a saída de áudio. Confira o dispositivo.");
    case DeviceError::input_start: return i18n::tr("Não consegui iniciar o microfone.");
    case DeviceError::output_start: return i18n::tr("Não consegui iniciar a saída de áudio.");
    case DeviceError::input_gone: return i18n::tr("Microfone desconectado.");
    case DeviceError::output_gone: return i18n::tr("Saída desconectada.");
  }
  // Reached only by a value outside the enum. The switch has no default case, so a compiler can
  // warn when a new error lacks its sentence.
  return {};
}

// There is no partial result: if either listing fails, the caller gets that error and no devices.
tl::expected<AudioDevices, DeviceError> list_audio_devices(plat::audio::Host& host) {
  auto inputs = collect(host, Direction::input);
  if (!inputs) return tl::unexpected(DeviceError::list_inputs);
  auto outputs = collect(host, Direction::output);
  if (!outputs) return tl::unexpected(DeviceError::list_outputs);
  return AudioDevices{std::move(*inputs), std::move(*outputs)};
}

tl::expected<plat::audio::Device, DeviceError> find_audio_device(plat::audio::Host& host,
                                                                 const std::optional<std::string>& id,
                                                                 Direction direction) {
  // A remembered id that matches nothing is no error; it falls through to the default device, and
  // only a missing default fails.
  if (id) {
    if (auto device = host.find_device(*id, direction)) return *device;
  }
  if (auto device = host.default_device(direction)) return *device;
  return tl::unexpected(direction == Direction::input ? DeviceError::no_microphone : DeviceError::no_output);
}

tl::expected<VoiceFormat, DeviceError> pick_voice_format(plat::audio::Host& host, const plat::audio::Device& device) {
  auto format = host.default_format(device);
  if (!format) return tl::unexpected(DeviceError::format_unreadable);
  // A default of 44100 is used as it stands. A default of 11025 leads to the search below, where
  // the first range containing 48000 wins: 8000 to 44100 is passed over, 8000 to 96000 is opened
  // at 48000.
  if (voice_rate(format->sample_rate)) return *format;
  auto ranges = host.supported_formats(device);
  if (!ranges) return tl::unexpected(DeviceError::ranges_unreadable);
  for (auto& range : *ranges) {
    if (range.min_rate <= 48000 && range.max_rate >= 48000) return range.at(48000);
  }
  return tl::unexpected(DeviceError::no_voice_format);
}

tl::expected<AudioInput, DeviceError> open_input_device(plat::audio::Host& host, const std::optional<std::string>& id) {
  auto failed = std::make_shared<std::atomic<bool>>(false);
  plat::audio::RingConsumer<std::int16_t> consumer;
  VoiceFormat format;
  // The lambda runs inside `open`, before the stream is built, so capturing the local `consumer`
  // by reference holds; the ring cannot be made earlier because its size depends on the chosen
  // rate.
  auto opened = open(host, id, input_side, failed, format, [&](const VoiceFormat& f) {
    // A tenth of a second of mono samples: 4800 at 48000 Hz.
    auto [producer, ring] = plat::audio::make_ring<std::int16_t>(f.sample_rate / 10);
    consumer = std::move(ring);
    // The callback shares ownership of its state, so the ring's producer lasts as long as the
    // callback does.
    auto state = std::make_shared<MicCallbackState>(MicCallbackState{std::move(producer), f.channels, f.format});
    plat::audio::InputCallback on_input = [state](const plat::audio::InputBlock& b) { mic_input_dispatch(*state, b); };
    return std::pair{std::move(on_input), plat::audio::OutputCallback{}};
  });
  if (!opened) return tl::unexpected(opened.error());
  return AudioInput{std::move(opened->stream), std::move(opened->device_id), std::move(consumer), failed,
                    format.sample_rate};
}

tl::expected<AudioOutput, DeviceError> open_output_device(plat::audio::Host& host,
                                                          const std::optional<std::string>& id) {
  auto failed = std::make_shared<std::atomic<bool>>(false);
  plat::audio::RingProducer<std::int16_t> producer;
  VoiceFormat format;
  auto opened = open(host, id, output_side, failed, format, [&](const VoiceFormat& f) {
    // The ends swap roles here: the caller keeps the producer and the sound callback consumes. A
    // twentieth of a second is 2400 samples at 48000 Hz, half the microphone's ring, which bounds
    // how much sound can wait to be played.
    auto [ring, consumer] = plat::audio::make_ring<std::int16_t>(f.sample_rate / 20);
    producer = std::move(ring);
    auto state = std::make_shared<SpeakerCallbackState>(SpeakerCallbackState{std::move(consumer), f.channels, f.format});
    plat::audio::OutputCallback on_output = [state](const plat::audio::OutputBlock& b) {
      speaker_output_callback(*state, b);
    };
    return std::pair{plat::audio::InputCallback{}, std::move(on_output)};
  });
  if (!opened) return tl::unexpected(opened.error());
  return AudioOutput{std::move(opened->stream), std::move(opened->device_id), std::move(producer), failed,
                     format.sample_rate};
}

}  // namespace tegul::calls
