#pragma once
// What the system can say of another program's window, given its handle: an
// HWND on Windows, an X11 window id on Linux. The program's own rules about
// what to show for those states sit above this layer.
#include <cstdint>
#include <memory>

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

} // namespace plat::desktop
