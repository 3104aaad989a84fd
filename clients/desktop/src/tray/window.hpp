#pragma once
// Which display shows a window of the program, and whether it is minimised;
// the in-game overlay's window styles and the primary display's size.
// (The percent-encoding of query values lives with the server address code.)

#include <cstddef>
#include <cstdint>
#include <optional>

class QWindow;

namespace tegul::tray {

struct SelfSpot {
  std::optional<std::size_t> display;  // index among the system's displays; none when it cannot be told
  bool minimized = false;
  friend bool operator==(const SelfSpot&, const SelfSpot&) = default;
};

// Call it on the UI thread. A null window gives no display, not minimised.
SelfSpot window_display_spot(const QWindow* window);
// The same for the program's window with that native handle; a handle of no
// window of ours gives no display, not minimised.
SelfSpot window_display_spot_of(std::uintptr_t native);

// Keeps the window with that native handle from taking the focus and out of
// the taskbar and the window switcher; nothing for a handle of no window of ours.
void overlay_window_styles(std::uintptr_t native);

struct ScreenSize {
  float width = 0.0f, height = 0.0f;
};
// The size of the primary display in logical pixels; none without one.
std::optional<ScreenSize> primary_screen_size();

}  // namespace tegul::tray
