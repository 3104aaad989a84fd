#pragma once
// Pictures as the program keeps them in memory: straight RGBA (rows from the
// top, 4 bytes a pixel) with an id unique in the process, so a renderer
// uploads each picture once. A handle is a shared, read-only picture: its
// copies carry the same id.

#include <cstdint>
#include <memory>
#include <vector>

namespace tegul::themes {

// The next value of the process-wide picture id counter (the toolkit's).
std::uint64_t next_image_id();

struct RgbaImage {
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  std::vector<std::uint8_t> pixels;  // width × height × 4
  std::uint64_t id = 0;
};

using ImageHandle = std::shared_ptr<const RgbaImage>;

// A handle over the pixels with a fresh id.
ImageHandle make_image_handle(std::uint32_t width, std::uint32_t height, std::vector<std::uint8_t> pixels);

}  // namespace tegul::themes
