/*
 * Picks a stored logo picture for a requested size and wraps it in a square image widget.
 * logo_image asks stored_logos for the collection's entry, which builds the handles of all
 * collections on the first call; stored_width_for then chooses a width, and that width's index
 * selects the handle. Widths and images are parallel vectors, so they must be filled in the same
 * order.
 */
#include "ui/logo.hpp"

#include <array>
#include <vector>

#include "themes/art/sizes.hpp"
#include "themes/resources.hpp"

namespace tegul::ui {

namespace {

tk::Image handle_of(const themes::EncodedImage& picture) {
  const auto* bytes = reinterpret_cast<const std::uint8_t*>(picture.bytes.data());
  return tk::Image::from_static(std::span(bytes, picture.bytes.size()));
}

struct StoredLogos {
  std::vector<std::uint32_t> widths;
  std::vector<tk::Image> images;
};

// One handle per stored logo file, made on first use and kept for the run.
const StoredLogos& stored_logos(std::uint8_t collection) {
  // The array is never deleted, so the returned references stay valid until the program ends.
  static const auto* all = [] {
    auto* out = new std::array<StoredLogos, themes::art::logo_collections>();
    for (std::uint8_t c = 0; c < themes::art::logo_collections; ++c) {
      for (const themes::EncodedImage& picture : themes::logo_handles(c)) {
        (*out)[c].widths.push_back(picture.width);
        (*out)[c].images.push_back(handle_of(picture));
      }
    }
    return out;
  }();
  return (*all)[collection < themes::art::logo_collections ? collection : 0];
}

}  // namespace

std::uint32_t stored_width_for(std::span<const std::uint32_t> stored, float size) {
  // With stored widths 64, 128 and 256, a size of 40 has the target 76 and gets 128; a size of 200
  // has the target 380 and gets 256.
  const float target = 1.9f * size;
  for (std::uint32_t width : stored)
    if (static_cast<float>(width) >= target) return width;
  return stored.empty() ? 0 : stored.back();
}

tk::ImageView logo_image(std::uint8_t collection, float size) {
  const StoredLogos& logos = stored_logos(collection);
  const std::uint32_t width = stored_width_for(logos.widths, size);
  std::size_t index = 0;
  while (index + 1 < logos.widths.size() && logos.widths[index] != width) ++index;
  return tk::image(logos.images[index]).width(tk::Length::fixed(size)).height(tk::Length::fixed(size));
}

tk::ImageView login_logo_image(float size) { return logo_image(0, size); }

}  // namespace tegul::ui
