#pragma once
// Opening a camera, screen or window for the call, and the handle that keeps
// the capture running: releasing it stops the capture.

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "calls/media_room.hpp"
#include "calls/records.hpp"
#include "runtime/channel.hpp"
#include "settings/audio.hpp"

namespace tegul::calls {

// A capture that ended with an error, for the call task.
struct CaptureEnded {
  enum class Kind : std::uint8_t { camera, screen };
  Kind kind = Kind::camera;
  std::string text;
};
inline constexpr std::size_t capture_event_capacity = 4;

// The camera background effect of a call: the chosen effect (8 is off) and
// how it is doing. Shared by the call task, the snapshot and the camera.
struct BackgroundControl {
  std::mutex lock;
  std::uint8_t effect = 8;
  BackgroundStatus status;
};
inline constexpr std::uint8_t effect_off = 8;
// The settings' effect as its byte: 0-7 backdrops, 8 off, 9 light blur, 10 strong blur.
std::uint8_t effect_value(const settings::Effect& effect);
std::uint8_t background_effect_get(BackgroundControl& control);
// Stores the effect and resets the status: idle for off, starting otherwise.
void background_effect_set(BackgroundControl& control, std::uint8_t effect);
void background_status_set(BackgroundControl& control, BackgroundStatus status);
BackgroundStatus background_worker_status(BackgroundControl& control);

class CaptureHandle {
 public:
  CaptureHandle(std::optional<std::uint64_t> screen, std::shared_ptr<VideoSource> source,
                std::shared_ptr<std::atomic<bool>> stop)
      : screen_(screen), source_(std::move(source)), stop_(std::move(stop)) {}
  CaptureHandle(CaptureHandle&&) noexcept = default;
  CaptureHandle& operator=(CaptureHandle&& other) noexcept {
    release();
    screen_ = other.screen_;
    source_ = std::move(other.source_);
    stop_ = std::move(other.stop_);
    return *this;
  }
  ~CaptureHandle() { release(); }
  std::optional<std::uint64_t> screen() const { return screen_; }
  const std::shared_ptr<VideoSource>& source() const { return source_; }

 private:
  void release() {
    if (stop_) stop_->store(true);
    stop_.reset();
    source_.reset();
  }
  std::optional<std::uint64_t> screen_;
  std::shared_ptr<VideoSource> source_;
  std::shared_ptr<std::atomic<bool>> stop_;
};

// What the call task asks of a capture.
struct CaptureRequest {
  CaptureTarget target;
  std::shared_ptr<VideoSource> source;  // the frames go here
  std::uint32_t height_limit = 1080;
  std::uint8_t fps_choice = 0;  // 15, 20, 30, 60
  plat::rt::Sender<CaptureEnded> events;
  std::shared_ptr<BackgroundControl> background;
};

// The size of a new video source for a target: screens fit 1920 x 1080
// under the height limit, cameras are 640 x 480.
std::pair<std::uint32_t, std::uint32_t> video_source_size(const CaptureTarget& target, std::uint32_t height_limit);

}  // namespace tegul::calls
