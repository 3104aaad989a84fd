#include "themes/pictures.hpp"

#include <atomic>

namespace tegul::themes {

std::uint64_t next_image_id() {
  static std::atomic<std::uint64_t> counter{0};
  return counter.fetch_add(1, std::memory_order_relaxed) + 1;
}

ImageHandle make_image_handle(std::uint32_t width, std::uint32_t height, std::vector<std::uint8_t> pixels) {
  return std::make_shared<const RgbaImage>(RgbaImage{width, height, std::move(pixels), next_image_id()});
}

}  // namespace tegul::themes
