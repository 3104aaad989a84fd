#include "ui/icons.hpp"

#include <cstring>
#include <vector>

#include <QImage>

#include "themes/resources.hpp"

namespace tegul::ui {

QImage logo_picture(std::uint8_t collection, int size) {
  const auto& logos = themes::logo_handles(collection > 6 ? 0 : collection);
  if (logos.empty()) return {};
  const themes::EncodedImage* pick = &logos.back();
  for (const auto& logo : logos) {
    if (static_cast<int>(logo.width) >= size) {
      pick = &logo;
      break;
    }
  }
  QImage image = QImage::fromData(reinterpret_cast<const uchar*>(pick->bytes.data()),
                                  static_cast<int>(pick->bytes.size()));
  if (image.isNull() || image.width() == size) return image;
  return image.scaled(size, size, Qt::KeepAspectRatio, Qt::SmoothTransformation);
}

std::optional<tk::window::Icon> window_icon_for_collection(std::uint8_t collection) {
  QImage image = logo_picture(collection, 256).convertToFormat(QImage::Format_RGBA8888);
  if (image.isNull()) return std::nullopt;
  const std::size_t row = static_cast<std::size_t>(image.width()) * 4;
  std::vector<std::uint8_t> rgba(row * static_cast<std::size_t>(image.height()));
  for (int y = 0; y < image.height(); ++y) std::memcpy(rgba.data() + row * static_cast<std::size_t>(y), image.constScanLine(y), row);
  return tk::window::Icon::from_rgba(std::move(rgba), static_cast<std::uint32_t>(image.width()),
                                     static_cast<std::uint32_t>(image.height()));
}

}  // namespace tegul::ui
