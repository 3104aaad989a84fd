#include "themes/pictures.hpp"

#include "tk/image.hpp"

namespace tegul::themes {

// Pictures share the toolkit's counter, so an id names one picture whichever
// side made the handle.
std::uint64_t next_image_id() { return tk::next_image_id(); }

ImageHandle make_image_handle(std::uint32_t width, std::uint32_t height, std::vector<std::uint8_t> pixels) {
  return std::make_shared<const RgbaImage>(RgbaImage{width, height, std::move(pixels), next_image_id()});
}

}  // namespace tegul::themes
