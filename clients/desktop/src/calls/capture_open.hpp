#pragma once
// Opening a camera, screen or window for the call: a screen or window runs
// on a thread of its own, "tegul-capture", at the share's frame rate; a
// camera runs on the camera worker. Every frame goes through
// push_video_frame into the call's video source. The opener waits for the
// first frame (8 s at most) before it hands back the handle.

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include <tl/expected.hpp>

#include "calls/capture.hpp"
#include "capture/desktop.hpp"
#include "runtime/channel.hpp"
#include "runtime/clock.hpp"
#include "runtime/task.hpp"

namespace tegul::calls {

// The I420 pictures one capture converts into, kept from frame to frame
// while the capture's size holds: the full-size one and the one fitted into
// its box.
struct ConversionCache {
  std::optional<I420Frame> full;
  std::optional<I420Frame> scaled;
};

enum class PixelOrder : std::uint8_t { bgra, rgba };
enum class FrameBox : std::uint8_t { screen, camera };

// Converts the frame to I420, fits it into its box (1920 x min(limit, 1080)
// for screens, 640 x 480 for cameras) at even sizes, and gives it to the
// source. A frame whose stride or length do not add up is dropped.
void push_video_frame(ConversionCache& cache, VideoSource& source, const std::uint8_t* data, std::size_t length,
                      std::uint32_t stride, std::uint32_t width, std::uint32_t height, PixelOrder order, FrameBox box,
                      std::uint32_t height_limit);

// What a camera open request carries to the camera worker.
struct CameraOpen {
  std::string camera;  // the camera's identifier
  std::shared_ptr<VideoSource> source;
  std::shared_ptr<std::atomic<bool>> stop;
  plat::rt::OneshotSender<bool> ready;  // sent after the first frame
  plat::rt::Sender<CaptureEnded> events;
  std::shared_ptr<BackgroundControl> background;
};
// Queues a camera open; an error text when the worker cannot take it.
using CameraOpener = std::function<std::optional<std::string>(CameraOpen)>;

struct CaptureDeps {
  plat::capture::CapturerFactory capturers;
  CameraOpener cameras;
  plat::rt::Clock* clock = nullptr;  // none: the system clock
};

plat::rt::Task<tl::expected<CaptureHandle, std::string>> capture_open_source(CaptureRequest request,
                                                                              CaptureDeps deps);

}  // namespace tegul::calls
