#include "ui/mascot.hpp"

#include <span>
#include <vector>

#include "themes/resources.hpp"

namespace tegul::ui {

namespace {

struct Stored {
  tk::Image image;
  std::uint32_t width = 0;
  std::uint32_t height = 0;
};

// One long-lived handle per stored picture, so the renderer decodes each once.
const std::vector<std::vector<Stored>>& stored_poses() {
  static const std::vector<std::vector<Stored>> poses = [] {
    std::vector<std::vector<Stored>> out;
    for (const auto& pose : themes::mascot_handles()) {
      std::vector<Stored> pictures;
      for (const themes::EncodedImage& picture : pose) {
        const auto* bytes = reinterpret_cast<const std::uint8_t*>(picture.bytes.data());
        pictures.push_back({tk::Image::from_static(std::span(bytes, picture.bytes.size())), picture.width,
                            picture.height});
      }
      out.push_back(std::move(pictures));
    }
    return out;
  }();
  return poses;
}

}  // namespace

tk::ImageView mascot_image(std::uint8_t pose, float width) {
  const auto& poses = stored_poses();
  const std::vector<Stored>& pictures = poses.at(pose < poses.size() ? pose : 0);
  const Stored* pick = &pictures.back();
  for (const Stored& s : pictures) {
    if (static_cast<float>(s.width) >= width * 1.9f) {
      pick = &s;
      break;
    }
  }
  const float height = width * static_cast<float>(pick->height) / static_cast<float>(pick->width);
  return tk::image(pick->image).width(tk::Length::fixed(width)).height(tk::Length::fixed(height));
}

}  // namespace tegul::ui
