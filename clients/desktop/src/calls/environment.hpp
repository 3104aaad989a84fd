#pragma once
// The call engine on this computer: the media room library, the sound
// server, the X server's screens and windows, the cameras and the camera
// worker: what the application hands the call task.

#include "calls/call_task.hpp"

namespace tegul::calls {

// `rich_graphics`: the process's graphics mode, which paces the video readers.
CallEnvironment call_environment(bool rich_graphics);

}  // namespace tegul::calls
