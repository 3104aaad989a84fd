#pragma once
// The program's own icon in the chosen icon collection: the pictures the
// windows, the task bar and the tray show. Collections above 6 count as the
// built-in one (0).

#include <cstdint>
#include <optional>
#include <vector>

#include "tk/window.hpp"

class QImage;

namespace tegul::ui {

// The logo of the collection at `size` pixels: one of the small icon files
// for sizes up to 48 (see brand_icon_size), else the smallest logo at least
// that wide (else the largest), scaled to `size`; a null image when there is none.
QImage logo_picture(std::uint8_t collection, int size);

// The window icon of a collection: its 256-pixel logo, with the six small
// icons as the icon's other sizes; none when the logo cannot be decoded, and
// the window keeps the toolkit's default icon.
std::optional<tk::window::Icon> window_icon_for_collection(std::uint8_t collection);

// The small icon file (16, 20, 24, 32, 40 or 48 px) for a wanted size: 16
// up to 16, else the first at least as large, else 48.
std::uint32_t brand_icon_size(std::uint32_t size);

// A square picture in RGBA, rows from the top.
struct BrandIcon {
  std::uint32_t width = 0;
  std::vector<std::uint8_t> rgba;
};
// The small icon of the collection for a wanted size (its own size is the
// chosen file's); none when it cannot be decoded or is not square.
std::optional<BrandIcon> brand_icon_image(std::uint8_t collection, std::uint32_t size);

// A native icon's bits as Windows takes them: the picture in BGRA and an
// all-zero monochrome mask of `width` rows, each a whole number of 16-bit
// words. The Windows build makes the title bar's big and small icons from
// them; elsewhere the window icon carries the small sizes itself.
struct NativeIconBits {
  std::uint32_t width = 0;
  std::vector<std::uint8_t> bgra;
  std::vector<std::uint8_t> mask;
};
std::optional<NativeIconBits> native_icon_bits(std::uint8_t collection, std::uint32_t size);

}  // namespace tegul::ui
