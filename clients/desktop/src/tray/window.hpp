#pragma once
// Which display shows a window of the program, and whether it is minimised.
// (The percent-encoding of query values lives with the server address code.)

#include <cstddef>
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

}  // namespace tegul::tray
