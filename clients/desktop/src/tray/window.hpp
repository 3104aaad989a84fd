#pragma once
// Two small window services: which display shows a window of the program,
// and the percent-encoding of query values.

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

class QWindow;

namespace tegul::tray {

struct SelfSpot {
  std::optional<std::size_t> display;  // index among the system's displays; none when it cannot be told
  bool minimized = false;
  friend bool operator==(const SelfSpot&, const SelfSpot&) = default;
};

// Call it on the UI thread. A null window gives no display, not minimised.
SelfSpot window_display_spot(const QWindow* window);

// Letters, digits and "-._~" stay; every other byte becomes "%XX" with upper
// case hexadecimal digits (a space is "%20", never "+").
std::string percent_encode_query(std::string_view text);

}  // namespace tegul::tray
