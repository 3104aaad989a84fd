#pragma once
// The call engine on this computer: the media room library, the sound
// server, the X server's screens and windows, the cameras and the camera
// worker. What the application hands the call task, and the share picker's
// listing task.

#include <cstdint>
#include <string>
#include <variant>
#include <vector>

#include "calls/call_task.hpp"
#include "calls/share_picker.hpp"
#include "runtime/task.hpp"

namespace tegul::calls {

// `rich_graphics`: the process's graphics mode, which paces the video readers.
// `window_label`: what the desktop says of a window that cannot be shared
// ("Fechada", "Minimizada"), used by the picker's previews.
CallEnvironment call_environment(bool rich_graphics);

// The picker's listing of screens and windows, run on the blocking pool,
// with the request number it was asked with.
struct SourcesListed {
  std::variant<std::vector<CaptureSource>, std::string> result;
  std::uint64_t request = 0;
};
plat::rt::Task<SourcesListed> capture_sources_task(std::uint64_t request,
                                                   plat::capture::CapturerFactory capturers = plat::capture::make_desktop_capturer);

// One preview of a source for the picker, run on the blocking pool.
plat::rt::Task<PreviewResult> capture_preview_task(CaptureSource source, WindowLabel label,
                                                   plat::capture::CapturerFactory capturers = plat::capture::make_desktop_capturer);

}  // namespace tegul::calls
