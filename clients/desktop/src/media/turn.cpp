/*
 * Turns, mirrors and flips RGBA pictures by moving whole 4-byte pixels into a new image, leaving
 * the source as it was. A turn computes each pixel's new place, while mirroring and flipping copy
 * the picture and swap pixels or rows from both ends inwards. Those two expect width × height × 4
 * bytes of pixels.
 */
#include "media/turn.hpp"

#include <algorithm>
#include <cstring>

namespace tegul::media {

RgbaImage turn_rgba(const RgbaImage& image, unsigned quarters) {
  quarters %= 4;
  const std::uint32_t w = image.width, h = image.height;
  // A buffer too short for its stated size comes back as it is, since the loop would read past its
  // end.
  if (quarters == 0 || image.pixels.size() < std::size_t(w) * h * 4) return image;
  const bool odd = quarters % 2 == 1;
  RgbaImage out = blank_rgba(odd ? h : w, odd ? w : h, 0);
  const std::uint32_t ow = out.width;
  for (std::uint32_t y = 0; y < h; ++y) {
    for (std::uint32_t x = 0; x < w; ++x) {
      std::uint32_t nx = x, ny = y;
      switch (quarters) {
        // In a picture 3 wide and 2 high, (0, 0) goes to (1, 0): top left becomes top right.
        case 1: nx = h - 1 - y, ny = x; break;
        case 2: nx = w - 1 - x, ny = h - 1 - y; break;
        case 3: nx = y, ny = w - 1 - x; break;
        default: break;
      }
      std::memcpy(&out.pixels[(std::size_t(ny) * ow + nx) * 4], &image.pixels[(std::size_t(y) * w + x) * 4], 4);
    }
  }
  return out;
}

RgbaImage mirror_rgba(const RgbaImage& image) {
  RgbaImage out = image;
  for (std::uint32_t y = 0; y < image.height; ++y) {
    auto* row = out.pixels.data() + std::size_t(y) * image.width * 4;
    // b is one past the partner of a, so an odd middle pixel stays put and a width of 0 does
    // nothing.
    for (std::uint32_t a = 0, b = image.width; a + 1 < b; ++a, --b) std::swap_ranges(row + a * 4, row + a * 4 + 4, row + (b - 1) * 4);
  }
  return out;
}

RgbaImage flip_rgba(const RgbaImage& image) {
  RgbaImage out = image;
  const std::size_t row = std::size_t(image.width) * 4;
  for (std::uint32_t a = 0, b = image.height; a + 1 < b; ++a, --b) {
    std::swap_ranges(out.pixels.begin() + static_cast<std::ptrdiff_t>(a * row),
                     out.pixels.begin() + static_cast<std::ptrdiff_t>((a + 1) * row),
                     out.pixels.begin() + static_cast<std::ptrdiff_t>((b - 1) * row));
  }
  return out;
}

}  // namespace tegul::media
