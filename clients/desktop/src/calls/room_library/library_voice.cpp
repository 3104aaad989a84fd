// The library's audio processing module as the audio engine's processor:
// echo cancellation, gain control, high-pass filter and noise suppression on
// 10 ms frames, each a request answered at once.
#include <spdlog/spdlog.h>

#include "calls/room_library/library.hpp"
#include "calls/voice_dsp.hpp"
#include "room_messages.pb.h"

namespace tegul::calls {

namespace {

using room_library::Library;

// Owns the library's processor behind `handle_` and drops it on destruction, so `lib` must outlive
// this object. All three calls share `request_` and `response_`, so two of them must not run at
// the same time.
class LibraryProcessor final : public VoiceProcessor {
 public:
  LibraryProcessor(Library& lib, std::uint64_t handle) : lib_(lib), handle_(handle) {}
  ~LibraryProcessor() override { lib_.drop_handle(handle_); }

  void set_stream_delay_ms(int ms) override {
    // The reused message may still hold the last frame's request, so it is emptied before the
    // delay is filled in.
    request_.Clear();
    request_.mutable_apm_set_stream_delay()->set_apm_handle(handle_);
    request_.mutable_apm_set_stream_delay()->set_delay_ms(ms);
    lib_.request(request_, response_);
  }
  void process_reverse(std::span<std::int16_t> frame) override {
    fill(*request_.mutable_apm_process_reverse_stream(), frame);
  }
  void process(std::span<std::int16_t> frame) override { fill(*request_.mutable_apm_process_stream(), frame); }

 private:
  // Both streams take the same fields: one 48 kHz mono frame, in place.
  template <typename Message>
  void fill(Message& message, std::span<std::int16_t> frame) {
    // All five fields are written on every frame, so no value from an earlier frame stays in the
    // reused message.
    message.set_apm_handle(handle_);
    // The samples travel as a bare address, not as a copy: the frame must stay alive and untouched
    // by others until the request returns.
    message.set_data_ptr(reinterpret_cast<std::uint64_t>(frame.data()));
    // The size is in bytes, not samples: 10 ms at 48 kHz is 480 samples, so 960.
    message.set_size(static_cast<std::uint32_t>(frame.size_bytes()));
    message.set_sample_rate(48000);
    message.set_num_channels(1);
    lib_.request(request_, response_);
  }

  Library& lib_;
  std::uint64_t handle_;
  room::Request request_;  // reused: a steady cycle allocates nothing new
  room::Response response_;
};

// Owns the resampler behind `handle_` and drops it on destruction. Like the processor it reuses
// its messages, so one converter serves one conversion at a time.
class LibraryConverter final : public RateConverter {
 public:
  LibraryConverter(Library& lib, std::uint64_t handle) : lib_(lib), handle_(handle) {}
  ~LibraryConverter() override { lib_.drop_handle(handle_); }

  // Replaces what `out` held, and leaves it empty when the library gives no buffer. `in` must not
  // view the storage of `out`, which is cleared before `in` is read.
  void convert(std::span<const std::int16_t> in, std::uint32_t from, std::uint32_t to,
               std::vector<std::int16_t>& out) override {
    out.clear();
    // Equal rates need no resampling, so the samples are copied without asking the library.
    if (from == to) {
      out.assign(in.begin(), in.end());
      return;
    }
    request_.Clear();
    auto* r = request_.mutable_remix_and_resample();
    r->set_resampler_handle(handle_);
    auto* buffer = r->mutable_buffer();
    buffer->set_data_ptr(reinterpret_cast<std::uint64_t>(in.data()));
    buffer->set_num_channels(1);
    buffer->set_sample_rate(from);
    // Counted in samples, unlike the processor's size in bytes; with one channel that is the whole
    // input.
    buffer->set_samples_per_channel(static_cast<std::uint32_t>(in.size()));
    r->set_num_channels(1);
    r->set_sample_rate(to);
    if (!lib_.request(request_, response_) || !response_.remix_and_resample().has_buffer()) return;
    const auto& converted = response_.remix_and_resample().buffer();
    const auto* data = reinterpret_cast<const std::int16_t*>(converted.info().data_ptr());
    // The converted samples lie in the library's buffer, so they are copied out while its handle
    // is still held. With one channel, samples per channel is the full count.
    if (data != nullptr) out.assign(data, data + converted.info().samples_per_channel());
    // Each conversion hands over a new buffer handle; without this drop one would pile up per
    // call. It comes after the copy, and also runs when the data pointer is null.
    lib_.drop_handle(converted.handle().id());
  }

 private:
  Library& lib_;
  std::uint64_t handle_;
  room::Request request_;
  room::Response response_;
};

}  // namespace

// Gives null when the library is absent or refuses, which the caller answers with the linear
// converter.
std::unique_ptr<RateConverter> room_library::new_converter() {
  auto lib = Library::get();
  if (!lib) return nullptr;
  room::Request request;
  // The request has no fields to fill: touching the message is what selects it.
  request.mutable_new_audio_resampler();
  room::Response response;
  if (!(*lib)->request(request, response) || !response.new_audio_resampler().has_resampler()) return nullptr;
  // The handle passes to the converter, whose destructor drops it.
  return std::make_unique<LibraryConverter>(**lib, response.new_audio_resampler().resampler().handle().id());
}

// The four switches are fixed here, when the processor is made; `LibraryProcessor` has no way to
// change them later. A null result makes the caller fall back to the pass-through.
std::unique_ptr<VoiceProcessor> room_library::new_processor(const ProcessorOptions& options) {
  auto lib = Library::get();
  if (!lib) return nullptr;
  room::Request request;
  auto* n = request.mutable_new_apm();
  n->set_echo_canceller_enabled(options.echo_cancellation);
  n->set_gain_controller_enabled(options.gain_control);
  n->set_high_pass_filter_enabled(options.high_pass);
  n->set_noise_suppression_enabled(options.noise_suppression);
  room::Response response;
  if (!(*lib)->request(request, response) || !response.new_apm().has_apm()) {
    spdlog::warn("room library gave no audio processor");
    return nullptr;
  }
  return std::make_unique<LibraryProcessor>(**lib, response.new_apm().apm().handle().id());
}

}  // namespace tegul::calls
