#pragma once
// What the device, share-picker and capture tasks ask of the call engine: the
// audio devices and cameras, the screens and windows that can be shared, and
// a preview of one of them. Every call blocks, so tasks run them on the
// blocking pool. The call engine registers its implementation at start; until
// then (and in tests) another one can be given to each task.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <tl/expected.hpp>

#include "calls/records.hpp"
#include "themes/pictures.hpp"

namespace tegul::tasks {

using calls::MediaDevice;

struct AudioDeviceLists {
  std::vector<MediaDevice> microphones;
  std::vector<MediaDevice> outputs;
  friend bool operator==(const AudioDeviceLists&, const AudioDeviceLists&) = default;
};

using calls::DeviceLists;

// A screen or window the share picker lists.
struct CaptureSource {
  std::string id;
  std::uint64_t window = 0;  // the window's handle, for a window
  bool is_window = false;
  std::string title;
  friend bool operator==(const CaptureSource&, const CaptureSource&) = default;
};

class CallServices {
 public:
  virtual ~CallServices() = default;
  // The microphones and outputs of the default audio host, or the text.
  virtual tl::expected<AudioDeviceLists, std::string> list_audio_devices() = 0;
  virtual tl::expected<std::vector<MediaDevice>, std::string> list_cameras() = 0;
  // The screens and windows that can be shared, in the capture layer's order.
  virtual tl::expected<std::vector<CaptureSource>, std::string> list_capture_sources() = 0;
  // The preview picture of one source, or the text (the source went away).
  virtual tl::expected<themes::ImageHandle, std::string> capture_preview(const CaptureSource& source) = 0;
  // Calls `changed`, on a thread of its own, whenever a microphone, output
  // or camera comes or goes, until the handle is dropped; none where
  // nothing tells.
  virtual std::shared_ptr<void> watch_devices(std::function<void()> changed) { return nullptr; }
};

// The call engine's services as registered, or none yet.
std::shared_ptr<CallServices> platform_call_services();
void set_platform_call_services(std::shared_ptr<CallServices> services);

}  // namespace tegul::tasks
