#pragma once
// The camera worker: one thread for the whole program, "tegul-camera",
// started on first use, that runs the capture of the camera a call
// publishes. Each frame is decoded, checked, passed through the background
// effect and pushed into the call's video source at about 30 frames a
// second. The list of cameras is answered at once on the asking thread, so a
// running capture never holds it up.

#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include <tl/expected.hpp>

#include "calls/background/background.hpp"
#include "calls/capture_open.hpp"
#include "camera/camera.hpp"

namespace tegul::calls {

inline constexpr std::size_t camera_queue_capacity = 4;

class CameraWorker {
 public:
  CameraWorker(std::shared_ptr<plat::camera::CameraSystem> cameras, SegmenterFactory segmenters = segmenter_load);
  ~CameraWorker();
  CameraWorker(const CameraWorker&) = delete;
  CameraWorker& operator=(const CameraWorker&) = delete;

  // The cameras as (name, target) entries, in the camera layer's order.
  tl::expected<std::vector<SourceEntry>, std::string> list();
  // Queues an open without waiting; a text when the worker cannot take it.
  std::optional<std::string> open(CameraOpen request);

  // Shared with the worker thread, which may outlive the worker object.
  struct State {
    std::shared_ptr<plat::camera::CameraSystem> cameras;
    SegmenterFactory segmenters;
    std::mutex lock;
    std::condition_variable woken;
    std::deque<CameraOpen> queue;
    bool started = false;
    bool failed = false;
    bool closing = false;
  };

 private:
  std::shared_ptr<State> state_;
};

// The program's camera worker over the system's cameras, or over the ones
// given before its first use.
CameraWorker& camera_worker();
void use_program_cameras(std::shared_ptr<plat::camera::CameraSystem> cameras);

}  // namespace tegul::calls
