/*
 * Reads the preview's frame size from a text or the environment and fills a pixel buffer of that
 * size with a two-level pattern.
 */
#include "config/preview_frames.hpp"

#include <cstdlib>

#include "config/text.hpp"

namespace tegul::config {

FrameSize preview_frame_size(std::optional<std::string_view> text) {
  if (!text) return {};
  const std::size_t x = text->find('x');
  if (x == std::string_view::npos) return {};
  auto w = parse_u32(text->substr(0, x));
  auto h = parse_u32(text->substr(x + 1));
  // One bad side discards both: "8000x600" gives 1920x1080, because 8000 exceeds 7680.
  if (!w || !h || *w > largest_preview_frame.width || *h > largest_preview_frame.height) return {};
  return {*w, *h};
}

FrameSize preview_frame_size() {
  const char* v = std::getenv("TEGUL_PREVIEW_STREAM");
  if (v == nullptr || !is_utf8(v)) return {};
  return preview_frame_size(std::string_view(v));
}

std::vector<std::uint8_t> preview_pattern(FrameSize size, std::uint8_t grey) {
  // Widening the first factor makes the whole product size_t; 1920x1080 needs 8294400 bytes.
  std::vector<std::uint8_t> pixels(static_cast<std::size_t>(size.width) * size.height * 4);
  std::uint8_t* p = pixels.data();
  for (std::uint32_t y = 0; y < size.height; ++y) {
    const bool light_row = (y / 14) % 2 == 1;
    for (std::uint32_t x = 0; x < size.width; ++x) {
      // In a dark row such as 0 to 13, columns 6 to 8 and 15 to 17 are light; rows 14 to 27 are
      // light throughout.
      const std::uint8_t level = light_row || x % 9 >= 6 ? grey : 30;
      *p++ = level;
      *p++ = level;
      *p++ = level;
      *p++ = 255;
    }
  }
  return pixels;
}

}  // namespace tegul::config
