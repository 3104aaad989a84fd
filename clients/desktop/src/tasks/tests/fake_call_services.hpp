/*
 * Stands in for device listing, capture sources and previews with answers that a test sets as
 * public fields before running a task. Each method returns its field, or throws where the test
 * asked for that, so callers can be checked against both ordinary errors and exceptions.
 */
#pragma once
// Call engine services scripted by a test; a "throw" answer stands for an
// enumeration that fails abnormally.

#include <atomic>
#include <functional>
#include <stdexcept>

#include "tasks/call_services.hpp"

namespace tegul::tasks::testing {

class FakeCallServices final : public CallServices {
 public:
  // An expected that is never set holds an empty value, so unset lists are successes; preview is
  // the one that starts as an error.
  tl::expected<AudioDeviceLists, std::string> audio;
  tl::expected<std::vector<MediaDevice>, std::string> cameras;
  tl::expected<themes::ImageHandle, std::string> preview = tl::unexpected(std::string("fonte sumiu"));
  tl::expected<std::vector<CaptureSource>, std::string> sources;
  bool throw_on_audio = false;
  bool throw_on_sources = false;
  // Atomic so that listings on other threads can be counted while the test reads.
  std::atomic<int> camera_calls{0};
  std::function<void()> devices_changed;  // the watch's, while one is held
  std::weak_ptr<void> device_watch;

  tl::expected<AudioDeviceLists, std::string> list_audio_devices() override {
    if (throw_on_audio) throw std::runtime_error("enumeração");
    return audio;
  }
  tl::expected<std::vector<MediaDevice>, std::string> list_cameras() override {
    ++camera_calls;
    return cameras;
  }
  tl::expected<std::vector<CaptureSource>, std::string> list_capture_sources() override {
    if (throw_on_sources) throw std::runtime_error("listagem");
    return sources;
  }
  tl::expected<themes::ImageHandle, std::string> capture_preview(const CaptureSource& source) override {
    if (source.id == "quebra") throw std::runtime_error("captura");
    return preview;
  }
  // The returned token does nothing but live: device_watch expires once the last holder drops it,
  // which shows a test that the watch has ended.
  std::shared_ptr<void> watch_devices(std::function<void()> changed) override {
    devices_changed = std::move(changed);
    auto watch = std::make_shared<int>(0);
    device_watch = watch;
    return watch;
  }
};

}  // namespace tegul::tasks::testing
