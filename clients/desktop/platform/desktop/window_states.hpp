#pragma once
// What the system can say of another program's window, given its handle: an
// HWND on Windows, an X11 window id on Linux. The program's own rules about
// what to show for those states sit above this layer.
#include <cstdint>
#include <memory>
#include <optional>

namespace plat::desktop {

using WindowHandle = std::uint64_t;

class WindowStates {
public:
    virtual ~WindowStates() = default;
    // False only when the system says the handle names no window (any more).
    virtual bool exists(WindowHandle window) = 0;
    // True when the window is minimised (iconic, or hidden by the window
    // manager). A state that cannot be read counts as not minimised.
    virtual bool minimised(WindowHandle window) = 0;
    // True when the window asks not to be captured. X11 has no such request.
    virtual bool capture_protected(WindowHandle window) = 0;
};

// The reader of this system's windows, or none when there is no way to read
// them: on Linux that is a session without an X11 display (no DISPLAY, a
// Wayland session, or a display that cannot be reached).
std::unique_ptr<WindowStates> open_window_states();

// Whether the window in front of the user fills the screen, as the window
// manager tells it (on X11 the active window's full-screen state). None when
// the system cannot tell: no X11 display, or no window manager that names
// the active window. Call it on one thread only; it keeps its connection.
std::optional<bool> front_window_fullscreen();

} // namespace plat::desktop
