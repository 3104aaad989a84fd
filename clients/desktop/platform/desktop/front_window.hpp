#pragma once
// Whether the window in front of the user fills the screen, as the window
// manager tells it: on X11 the active window's full-screen state.
#include <optional>

namespace plat::desktop {

// None when the system cannot tell: no X11 display (a Wayland session, or
// none at all), or no window manager that names the active window. Call it
// on one thread only; it keeps its connection to the display.
std::optional<bool> front_window_fullscreen();

} // namespace plat::desktop
