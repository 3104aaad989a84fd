#pragma once
// The unread count on the program's button in the taskbar or dock. Windows
// draws it as a small round badge over the button (red, grey while
// notifications are silenced, "9+" from ten on); Linux shows the count on the
// launcher of docks that read the launcher-entry signal. A count of 0 takes
// it away.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "tray/model.hpp"

namespace tegul::tray {

// A square picture, 8-bit RGBA with straight alpha, rows top to bottom.
struct BadgeImage {
  std::uint32_t size = 0;
  std::vector<std::uint8_t> rgba;  // size * size * 4 bytes
};

// Where the label's 5 x 7 glyphs go: each glyph cell is `scale` pixels, the
// first one's top-left corner at (left, top), the next 6 cells further right.
struct BadgeLayout {
  std::uint32_t scale = 1;
  std::uint32_t left = 0;
  std::uint32_t top = 0;
  friend bool operator==(const BadgeLayout&, const BadgeLayout&) = default;
};

// The label: the digit for 1 to 9, "9+" from 10 on; empty for 0.
std::string badge_label(std::uint32_t count);
BadgeLayout badge_layout(std::uint32_t count, std::uint32_t size);

// None for a count of 0 or a size below 8 pixels.
std::optional<BadgeImage> badge_image(std::uint32_t count, bool muted, std::uint32_t size);

// The badge's accessible description: the whole count, and whether muted.
std::string badge_description(std::uint32_t count, bool muted, const Translate& tr = {});

// Shows the count (0 takes it away). Where nothing reads it, nothing shows;
// without a session bus it is said once in the log.
void taskbar_badge_set(std::uint32_t count, bool muted);

}  // namespace tegul::tray
