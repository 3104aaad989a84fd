#include "ui/icons.hpp"

#include <png.h>

#include <QImage>
#include <array>
#include <bit>
#include <cstring>
#include <vector>

#include "themes/art/sizes.hpp"
#include "themes/resources.hpp"

namespace tegul::ui {

namespace {

// The built-in pictures are PNG, read straight with libpng: Qt's image
// reader would first read the description of every image plug-in installed,
// even for a format of its own, and the window's icon is decoded before the
// first frame. The pixels are those Qt's reader gives (no gamma is applied;
// the pictures carry none): 8-bit ARGB, not premultiplied.
QImage decode(const themes::EncodedImage& picture) {
  png_image png{};
  png.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_memory(&png, picture.bytes.data(), picture.bytes.size())) return {};
  // ARGB32 is a 32-bit word a pixel: its bytes in memory follow the machine's order.
  png.format = std::endian::native == std::endian::little ? PNG_FORMAT_BGRA : PNG_FORMAT_ARGB;
  QImage image(static_cast<int>(png.width), static_cast<int>(png.height), QImage::Format_ARGB32);
  if (image.isNull() ||
      !png_image_finish_read(&png, nullptr, image.bits(), static_cast<png_int_32>(image.bytesPerLine()), nullptr)) {
    png_image_free(&png);
    return {};
  }
  return image;
}

std::vector<std::uint8_t> rgba_bytes(const QImage& image) {
  const QImage rgba = image.convertToFormat(QImage::Format_RGBA8888);
  const std::size_t row = static_cast<std::size_t>(rgba.width()) * 4;
  std::vector<std::uint8_t> out(row * static_cast<std::size_t>(rgba.height()));
  for (int y = 0; y < rgba.height(); ++y)
    std::memcpy(out.data() + row * static_cast<std::size_t>(y), rgba.constScanLine(y), row);
  return out;
}

// The stored small icon of the collection for a wanted size.
const themes::EncodedImage* small_icon(std::uint8_t collection, std::uint32_t size) {
  const std::uint32_t wanted = brand_icon_size(size);
  for (const themes::EncodedImage& icon : themes::icon_handles(collection))
    if (icon.width == wanted) return &icon;
  return nullptr;
}

}  // namespace

std::uint32_t brand_icon_size(std::uint32_t size) {
  if (size <= 16) return 16;
  for (std::uint32_t stored : {20u, 24u, 32u, 40u})
    if (stored >= size) return stored;
  return 48;
}

QImage logo_picture(std::uint8_t collection, int size) {
  if (size > 0 && size <= 48) {
    const themes::EncodedImage* icon = small_icon(collection, static_cast<std::uint32_t>(size));
    QImage image = icon ? decode(*icon) : QImage();
    if (image.isNull() || image.width() == size) return image;
    return image.scaled(size, size, Qt::KeepAspectRatio, Qt::SmoothTransformation);
  }
  const auto& logos = themes::logo_handles(collection > 6 ? 0 : collection);
  if (logos.empty()) return {};
  const themes::EncodedImage* pick = &logos.back();
  for (const auto& logo : logos) {
    if (static_cast<int>(logo.width) >= size) {
      pick = &logo;
      break;
    }
  }
  QImage image = decode(*pick);
  if (image.isNull() || image.width() == size) return image;
  return image.scaled(size, size, Qt::KeepAspectRatio, Qt::SmoothTransformation);
}

std::optional<tk::window::Icon> window_icon_for_collection(std::uint8_t collection) {
  const QImage logo = logo_picture(collection, 256);
  if (logo.isNull()) return std::nullopt;
  auto icon = tk::window::Icon::from_rgba(rgba_bytes(logo), static_cast<std::uint32_t>(logo.width()),
                                          static_cast<std::uint32_t>(logo.height()));
  if (!icon) return std::nullopt;
  for (std::uint32_t size : themes::art::icon_sizes) {
    if (auto small = brand_icon_image(collection, size)) {
      if (auto other = tk::window::Icon::from_rgba(std::move(small->rgba), small->width, small->width))
        icon->other_sizes.push_back(std::move(*other));
    }
  }
  return icon;
}

std::optional<BrandIcon> brand_icon_image(std::uint8_t collection, std::uint32_t size) {
  const themes::EncodedImage* icon = small_icon(collection, size);
  if (!icon) return std::nullopt;
  const QImage image = decode(*icon);
  if (image.isNull() || image.width() != image.height()) return std::nullopt;
  return BrandIcon{static_cast<std::uint32_t>(image.width()), rgba_bytes(image)};
}

std::optional<NativeIconBits> native_icon_bits(std::uint8_t collection, std::uint32_t size) {
  std::optional<BrandIcon> icon = brand_icon_image(collection, size);
  if (!icon) return std::nullopt;
  NativeIconBits bits{icon->width, std::move(icon->rgba), {}};
  for (std::size_t i = 0; i + 3 < bits.bgra.size(); i += 4) std::swap(bits.bgra[i], bits.bgra[i + 2]);
  const std::size_t row_bytes = (icon->width + 15) / 16 * 2;
  bits.mask.assign(row_bytes * icon->width, 0);
  return bits;
}

}  // namespace tegul::ui
