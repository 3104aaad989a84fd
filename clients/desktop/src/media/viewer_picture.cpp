#include "media/viewer_picture.hpp"

#include <algorithm>
#include <cmath>
#include <utility>

#include "i18n/tr.hpp"
#include "media/intake.hpp"
#include "media/scale.hpp"

namespace tegul::media {
namespace {

constexpr DecodeLimits whole_limits{viewer_max_side, viewer_max_side, viewer_allocation_limit, std::nullopt};

// The size inside the box with the same proportions, never larger than the
// picture, at least one pixel each way.
PixelSize fitted_in_box(PixelSize size) {
  const double scale = std::min({1.0, double(viewer_fitted_box.width) / size.width,
                                 double(viewer_fitted_box.height) / size.height});
  if (scale >= 1.0) return size;
  return {std::max<std::uint32_t>(1, static_cast<std::uint32_t>(std::lround(size.width * scale))),
          std::max<std::uint32_t>(1, static_cast<std::uint32_t>(std::lround(size.height * scale)))};
}

std::string unreadable() { return i18n::tr("Não consegui abrir essa imagem."); }

bool opaque(const RgbaImage& image) {
  for (std::size_t i = 3; i < image.pixels.size(); i += 4)
    if (image.pixels[i] != 0xFF) return false;
  return true;
}

// An opaque picture (every JPEG) takes the box average, several times faster
// than the resampling that keeps transparency.
RgbaImage reduced(const RgbaImage& image, PixelSize size) {
  if (!opaque(image)) return resample_rgba(image, size.width, size.height, ResampleFilter::area);
  RgbaImage out;
  out.width = size.width;
  out.height = size.height;
  out.pixels = scale_rgba_image(image.pixels, image.width, image.height, size.width, size.height);
  return out;
}

}  // namespace

tl::expected<ViewerDecoded, std::string> viewer_picture_fitted(Bytes bytes) {
  const auto header = image_header_size(bytes);
  if (!header) return tl::unexpected(unreadable());
  // The header's sides come before any turn the file asks for: the reduced
  // decode must cover the copy whichever way round the picture stands.
  const PixelSize straight = fitted_in_box(*header);
  const PixelSize turned = fitted_in_box({header->height, header->width});
  DecodeLimits limits = whole_limits;
  limits.at_least = PixelSize{std::max(straight.width, turned.height), std::max(straight.height, turned.width)};
  auto image = decode_rgba(bytes, limits);
  if (!image || image->width == 0 || image->height == 0) return tl::unexpected(unreadable());
  const bool was_turned = (image->width > image->height) != (header->width > header->height) &&
                          header->width != header->height;
  const PixelSize whole = was_turned ? PixelSize{header->height, header->width} : *header;
  const PixelSize copy = fitted_in_box(whole);
  if (image->width != copy.width || image->height != copy.height) {
    *image = reduced(*image, copy);
  }
  return ViewerDecoded{std::move(*image), whole};
}

tl::expected<RgbaImage, std::string> viewer_picture_whole(Bytes bytes) {
  auto image = decode_rgba(bytes, whole_limits);
  if (!image || image->width == 0 || image->height == 0) return tl::unexpected(unreadable());
  return std::move(*image);
}

}  // namespace tegul::media
