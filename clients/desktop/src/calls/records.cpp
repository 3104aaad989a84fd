/*
 * Builds the placeholder picture on first use, in a static initialiser that C++ runs once even
 * with several threads calling.
 */
#include "calls/records.hpp"

namespace tegul::calls {

tk::Image placeholder_frame() {
  static const tk::Image placeholder = [] {
    std::vector<std::uint8_t> pixels;
    pixels.reserve(16);
    for (int i = 0; i < 4; ++i) pixels.insert(pixels.end(), {10, 12, 14, 255});
    return tk::Image::from_rgba(2, 2, std::move(pixels));
  }();
  return placeholder;
}

}  // namespace tegul::calls
