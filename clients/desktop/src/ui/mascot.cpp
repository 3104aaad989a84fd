/*
 * Shows a mascot pose at a requested width. mascot_image takes the pose's handles from
 * stored_poses, which builds them on the first call, lets stored_width_for choose among the stored
 * widths, and derives the height from natural_sizes, not from the chosen picture. The pose number
 * indexes both tables, so natural_sizes must keep the order of themes::mascot_handles.
 */
#include "ui/mascot.hpp"

#include <array>
#include <cmath>
#include <span>
#include <vector>

#include "themes/resources.hpp"
#include "ui/logo.hpp"

namespace tegul::ui {

namespace {

constexpr std::array<tk::Size, 8> natural_sizes = {
    {{827, 809}, {554, 640}, {614, 640}, {581, 640}, {640, 543}, {640, 607}, {640, 379}, {1254, 1254}}};

struct StoredPose {
  std::vector<std::uint32_t> widths;
  std::vector<tk::Image> images;
};

// One long-lived handle per stored picture, so the renderer decodes each once.
const std::vector<StoredPose>& stored_poses() {
  static const auto* poses = [] {
    auto* out = new std::vector<StoredPose>();
    for (const auto& pose : themes::mascot_handles()) {
      StoredPose stored;
      for (const themes::EncodedImage& picture : pose) {
        const auto* bytes = reinterpret_cast<const std::uint8_t*>(picture.bytes.data());
        stored.widths.push_back(picture.width);
        stored.images.push_back(tk::Image::from_static(std::span(bytes, picture.bytes.size())));
      }
      out->push_back(std::move(stored));
    }
    return out;
  }();
  return *poses;
}

}  // namespace

tk::Size mascot_natural_size(std::uint8_t pose) { return natural_sizes[pose < natural_sizes.size() ? pose : 0]; }

tk::ImageView mascot_image(std::uint8_t pose, float size) {
  const auto& poses = stored_poses();
  const StoredPose& stored = poses.at(pose < poses.size() ? pose : 0);
  const std::uint32_t width = stored_width_for(stored.widths, size);
  // Widths and images were pushed in pairs, so the index of the chosen width also finds its
  // picture.
  std::size_t index = 0;
  while (index + 1 < stored.widths.size() && stored.widths[index] != width) ++index;
  const tk::Size natural = mascot_natural_size(pose);
  // Pose 1 is 554 by 640, so a size of 100 gives 115.5 and a height of 116.
  const float height = std::round(size * natural.height / natural.width);
  return tk::image(stored.images[index]).width(tk::Length::fixed(size)).height(tk::Length::fixed(height));
}

}  // namespace tegul::ui
