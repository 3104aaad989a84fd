#pragma once
// A sound device for the tests: the test itself plays it, a given number of
// device frames at a time, and reads back what the callback wrote.

#include <vector>

#include "media/player/audio.hpp"

namespace tegul::media::test {

class FakeAudioDevice final : public PlayerAudioDevice {
 public:
  std::optional<DeviceOutputConfig> config = DeviceOutputConfig{2, 48'000, DeviceSampleFormat::f32};
  bool refuse_start = false;

  std::optional<DeviceOutputConfig> default_output() override { return config; }
  std::unique_ptr<PlayerAudioStream> start_output(const DeviceOutputConfig& c, Fill f) override {
    if (refuse_start) return nullptr;
    started = c;
    fill = std::move(f);
    auto stream = std::make_unique<Stream>();
    stream->device = this;
    return stream;
  }

  // Runs the callback for `frames` device frames of float samples.
  std::vector<float> play(std::size_t frames) {
    std::vector<float> out(frames * started.channels, -9.0f);
    if (fill) fill(out.data(), out.size());
    return out;
  }
  std::vector<std::int16_t> play_i16(std::size_t frames) {
    std::vector<std::int16_t> out(frames * started.channels, -9);
    if (fill) fill(out.data(), out.size());
    return out;
  }
  bool running() const { return static_cast<bool>(fill); }

  DeviceOutputConfig started;
  Fill fill;

 private:
  struct Stream final : PlayerAudioStream {
    FakeAudioDevice* device = nullptr;
    ~Stream() override { device->fill = nullptr; }
  };
};

}  // namespace tegul::media::test
