#pragma once
// The generated test-pattern frames that the own-stream preview shows: their
// size from TEGUL_PREVIEW_STREAM ("WIDTHxHEIGHT", 1920x1080 by default) and
// their RGBA pixels.

#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

namespace tegul::config {

struct FrameSize {
  std::uint32_t width = 1920;
  std::uint32_t height = 1080;
  friend bool operator==(const FrameSize&, const FrameSize&) = default;
};

// Frames larger than this are refused (the default is used): no video frame
// is, and their pixels could not be allocated.
inline constexpr FrameSize largest_preview_frame{7680, 4320};

// The size written in the variable's text, or the default as a whole.
FrameSize preview_frame_size(std::optional<std::string_view> text);
// The same from TEGUL_PREVIEW_STREAM.
FrameSize preview_frame_size();

// Rows top to bottom, 4 bytes per pixel (red, green, blue, alpha). A pixel is
// light (the grey level) when its row / 14 is odd or its column % 9 is 6 or
// more, else dark (30); alpha is 255.
std::vector<std::uint8_t> preview_pattern(FrameSize size, std::uint8_t grey);

}  // namespace tegul::config
