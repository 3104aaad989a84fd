#pragma once
// Image files small enough to write by hand: headers with a chosen size and,
// for GIF, frames with chosen delays. Only their headers are ever read.

#include <cstdint>
#include <string>
#include <vector>

namespace tegul::themes::testing {

std::string png_header(std::uint32_t width, std::uint32_t height);
// One frame per delay, in hundredths of a second.
std::string gif_frames(std::uint16_t width, std::uint16_t height, const std::vector<std::uint16_t>& delays_cs);
std::string jpeg_header(std::uint16_t width, std::uint16_t height);
// An extended WebP header with one animation frame chunk per duration (ms);
// the frames carry no picture data.
std::string webp_animation(std::uint32_t width, std::uint32_t height, const std::vector<std::uint32_t>& durations_ms);

}  // namespace tegul::themes::testing
