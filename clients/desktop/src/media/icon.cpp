/*
 * Turns encoded pictures into drawable handles or JPEG bytes, working on plain RGBA buffers with
 * no state kept between calls. Downloaded art takes one road: decoded under a side limit, refused
 * below a minimum size, scaled to cover a fixed size, its corners cut through alpha, then wrapped
 * in a handle. Corners are cut after scaling, so a pixel radius counts output pixels. A picked
 * picture is checked and fitted first; the photo and banner crops take an image already in memory,
 * scale the selection and flatten transparency before encoding.
 */
#include "media/icon.hpp"

#include <algorithm>
#include <cmath>

#include "i18n/tr.hpp"
#include "media/scale.hpp"

namespace tegul::media {
namespace {

using i18n::tr;

constexpr std::uint32_t upload_fit_side = 1024;
constexpr std::uint32_t upload_min_side = 16;
constexpr std::uint32_t upload_max_side = 8192;
constexpr std::uint32_t avatar_upload_side = 256;
constexpr std::uint32_t banner_width = 1200;
constexpr std::uint32_t banner_height = 400;
constexpr int photo_jpeg_quality = 88;
constexpr int server_banner_jpeg_quality = 85;
constexpr std::uint8_t dark_background[3] = {23, 27, 30};

// Never gives 0: a header of 8192 × 3 fitted to 1024 makes the short side 0.375, which rounds to 0
// and is raised to 1.
std::uint32_t round_side(double v) { return std::max<std::uint32_t>(1, static_cast<std::uint32_t>(std::lround(v))); }

// The members of the family built on icon_decode.
struct IconShape {
  std::uint32_t largest_decoded;
  // The least size is checked on the decoded picture, before any scaling.
  std::uint32_t min_width, min_height;
  std::uint32_t width, height;
};

// A failed decode and a picture that is too small give the same text, so callers can pass the
// error on as it is. On success the result has exactly the shape's width and height.
Outcome<RgbaImage> decode_icon_shape(Bytes file, const IconShape& shape) {
  auto decoded = icon_decode(file, shape.largest_decoded);
  if (!decoded) return decoded;
  if (decoded->width < shape.min_width || decoded->height < shape.min_height) {
    return tl::unexpected(tr("Não consegui abrir essa imagem. Use um arquivo PNG ou JPEG."));
  }
  return cover_rgba(*decoded, shape.width, shape.height);
}

// The size is read before the image is moved away, because the braces below evaluate to_handle
// first.
PreparedImage prepared(RgbaImage image) {
  const std::uint32_t w = image.width, h = image.height;
  return {to_handle(std::move(image)), w, h};
}

}  // namespace

// Measures how far each pixel's centre lies outside the rectangle inset by the radius; beyond the
// radius, alpha fades to zero.
void round_image_corners(RgbaImage& image, CornerRadius radius) {
  const float w = static_cast<float>(image.width), h = static_cast<float>(image.height);
  const float s = std::min(w, h);
  float r = radius.kind == CornerRadius::Kind::fraction ? radius.value * s : radius.value;
  // Half the shorter side is the most a corner can take: a square then becomes a circle, and
  // opposite corners never overlap.
  r = std::min(r, s / 2);
  // Written as a negation so that a NaN radius also leaves the picture alone, like zero, a
  // negative radius or an empty picture.
  if (!(r > 0)) return;
  for (std::uint32_t y = 0; y < image.height; ++y) {
    const float cy = static_cast<float>(y) + 0.5f;
    const float dy = std::max({r - cy, cy - (h - r), 0.0f});
    for (std::uint32_t x = 0; x < image.width; ++x) {
      const float cx = static_cast<float>(x) + 0.5f;
      const float dx = std::max({r - cx, cx - (w - r), 0.0f});
      if (dx == 0 && dy == 0) continue;
      // The half pixel centres a one-pixel fade on the arc and keeps straight edges whole. With a
      // radius of 30, pixel (0, 40) of a 150 px square is 29.5 away and gets 1.0; pixel (8, 8) is
      // 30.41 away and gets 0.09, so alpha 255 becomes 24; pixel (9, 9) is 28.99 away and stays as
      // it was.
      const float coverage = std::clamp(r - std::sqrt(dx * dx + dy * dy) + 0.5f, 0.0f, 1.0f);
      if (coverage >= 1.0f) continue;
      std::uint8_t& alpha = image.pixels[(std::size_t(y) * image.width + x) * 4 + 3];
      alpha = static_cast<std::uint8_t>(std::clamp(std::round(coverage * alpha), 0.0f, 255.0f));
    }
  }
}

// Tests only the left corner and mirrors each cut to the right. With a radius of 4, pixel (1, 0)
// gives 2.5² + 3.5² = 18.5, over 16, and is cleared; pixel (2, 0) gives 14.5 and stays. Limiting
// the radius to half the width and the full height keeps both writes inside the picture.
void round_top_corners(RgbaImage& image, std::uint32_t radius) {
  const std::uint32_t r = std::min({radius, image.width / 2, image.height});
  if (r == 0) return;
  const float rf = static_cast<float>(r);
  for (std::uint32_t y = 0; y < r; ++y) {
    for (std::uint32_t x = 0; x < r; ++x) {
      const float dx = rf - static_cast<float>(x) - 0.5f, dy = rf - static_cast<float>(y) - 0.5f;
      if (dx * dx + dy * dy <= rf * rf) continue;
      const std::size_t row = std::size_t(y) * image.width;
      image.pixels[(row + x) * 4 + 3] = 0;
      image.pixels[(row + image.width - 1 - x) * 4 + 3] = 0;
    }
  }
}

RgbaImage cover_rgba(const RgbaImage& image, std::uint32_t width, std::uint32_t height) {
  width = std::max(width, 1u);
  height = std::max(height, 1u);
  // The ratios below divide by the source's sides.
  if (image.width == 0 || image.height == 0) return blank_rgba(width, height, 0);
  // The larger ratio makes both sides reach the target. 300 × 100 onto 600 × 236 gives ratios 2
  // and 2.36, so it is scaled to 708 × 236 and the window starts at x = 54.
  const double ratio = std::max(double(width) / image.width, double(height) / image.height);
  const std::uint32_t sw = round_side(image.width * ratio), sh = round_side(image.height * ratio);
  std::uint32_t x = 0, y = 0;
  // Compares the two aspect ratios by cross-multiplying in 64 bits, to find the side that sticks
  // out. The guards keep the unsigned subtraction from wrapping.
  if (std::uint64_t(height) * sw < std::uint64_t(width) * sh) {
    y = sh > height ? (sh - height) / 2 : 0;
  } else {
    x = sw > width ? (sw - width) / 2 : 0;
  }
  return resample_rgba_window(image, sw, sh, x, y, width, height, ResampleFilter::triangle);
}

Outcome<RgbaImage> image_prepare_upload(Bytes file) {
  if (file.size() > picked_image_max_bytes) return tl::unexpected(tr("A imagem é grande demais (máximo de 8 MB)."));
  DecodeLimits limits{upload_max_side, upload_max_side, still_allocation_limit, PixelSize{upload_fit_side, upload_fit_side}};
  // The reduced JPEG scale must still cover the final fit, whichever side is longer.
  if (auto size = image_header_size(file)) {
    const double ratio = std::min(double(upload_fit_side) / size->width, double(upload_fit_side) / size->height);
    // For 4000 × 3000 the ratio is 0.256, so the decode must keep at least 1024 × 768.
    limits.at_least = PixelSize{round_side(size->width * ratio), round_side(size->height * ratio)};
  }
  auto decoded = decode_rgba(file, limits);
  if (!decoded) return tl::unexpected(tr("Não consegui abrir essa imagem. Use um arquivo PNG, JPEG, GIF ou WebP."));
  // The header's size decides, not a reduced decoding's.
  PixelSize full = image_header_size(file).value_or(PixelSize{decoded->width, decoded->height});
  // A 4000 × 3000 header with a 3000 × 4000 decode means the picture was turned; without the swap
  // it would be stretched back to a lying shape. A square decode tells nothing about turning, so
  // it is left out.
  if ((decoded->width > decoded->height) != (full.width > full.height) && decoded->width != decoded->height) {
    std::swap(full.width, full.height);  // turned upright by its orientation tag
  }
  if (full.width < upload_min_side || full.height < upload_min_side) {
    return tl::unexpected(tr("A imagem é pequena demais."));
  }
  const double ratio = std::min(double(upload_fit_side) / full.width, double(upload_fit_side) / full.height);
  return resample_rgba(*decoded, round_side(full.width * ratio), round_side(full.height * ratio), ResampleFilter::area);
}

// The start is limited before the size, so the subtractions cannot wrap. In a picture 100 wide, x
// = 90 with width 50 leaves 10 columns, and x = 120 leaves none. What remains is stretched to the
// full target, so a selection cut at the edge changes its proportions.
std::optional<RgbaImage> crop_scale_rect(const RgbaImage& image, RectSelection sel, std::uint32_t width,
                                         std::uint32_t height) {
  const std::uint32_t x = std::min(sel.x, image.width), y = std::min(sel.y, image.height);
  const std::uint32_t w = std::min(sel.width, image.width - x), h = std::min(sel.height, image.height - y);
  if (w == 0 || h == 0 || width == 0 || height == 0) return std::nullopt;
  // Copying the part out first keeps the filter from mixing in pixels from outside the selection.
  RgbaImage part = blank_rgba(w, h, 0);
  for (std::uint32_t row = 0; row < h; ++row) {
    const auto* from = image.pixels.data() + ((std::size_t(y) + row) * image.width + x) * 4;
    std::copy(from, from + std::size_t(w) * 4, part.pixels.data() + std::size_t(row) * w * 4);
  }
  return resample_rgba(part, width, height, ResampleFilter::triangle);
}

std::optional<RgbaImage> crop_scale_square(const RgbaImage& image, SquareSelection sel, std::uint32_t side) {
  return crop_scale_rect(image, {sel.x, sel.y, sel.side, sel.side}, side, side);
}

Outcome<EncodedBytes> encode_jpeg_on_dark(const RgbaImage& image, const std::string& error_text) {
  RgbaImage flat = image;
  for (std::size_t i = 0; i + 3 < flat.pixels.size(); i += 4) {
    const std::uint32_t a = flat.pixels[i + 3];
    for (int c = 0; c < 3; ++c) {
      // Adding 127 rounds to the nearest value: red 200 at alpha 128 over 23 gives (25600 + 2921 +
      // 127) / 255 = 112.
      flat.pixels[i + c] = static_cast<std::uint8_t>((flat.pixels[i + c] * a + (255 - a) * dark_background[c] + 127) / 255);
    }
    flat.pixels[i + 3] = 255;
  }
  auto jpeg = encode_jpeg(flat, photo_jpeg_quality);
  if (!jpeg) return tl::unexpected(error_text);
  return std::move(*jpeg);
}

// Fails before encoding when the selection is empty or lies wholly outside the picture.
Outcome<EncodedBytes> avatar_photo_prepare(const RgbaImage& image, SquareSelection selection) {
  auto square = crop_scale_square(image, selection, avatar_upload_side);
  if (!square) return tl::unexpected(tr("Não consegui preparar a foto."));
  return encode_jpeg_on_dark(*square, tr("Não consegui preparar a foto."));
}

Outcome<EncodedBytes> banner_prepare(const RgbaImage& image, RectSelection selection) {
  auto banner = crop_scale_rect(image, selection, banner_width, banner_height);
  if (!banner) return tl::unexpected(tr("Não consegui preparar o banner."));
  return encode_jpeg_on_dark(*banner, tr("Não consegui preparar o banner."));
}

// Takes the middle at 3:1, so a 1200 × 1200 picture keeps only its middle 400 rows.
Outcome<EncodedBytes> banner_from_image(const RgbaImage& image) {
  auto jpeg = encode_jpeg(cover_rgba(image, banner_width, banner_height), server_banner_jpeg_quality);
  if (!jpeg) return tl::unexpected(tr("Não consegui preparar a imagem."));
  return std::move(*jpeg);
}

Outcome<RgbaImage> icon_decode(Bytes file, std::uint32_t largest_side) {
  auto decoded = decode_rgba(file, {largest_side, largest_side, still_allocation_limit, std::nullopt});
  if (!decoded) return tl::unexpected(tr("Não consegui abrir essa imagem. Use um arquivo PNG ou JPEG."));
  return std::move(*decoded);
}

Outcome<PreparedImage> icon_image_prepare(Bytes file, std::uint32_t side, CornerRadius radius) {
  auto image = decode_icon_shape(file, {512, 16, 16, side, side});
  if (!image) return tl::unexpected(image.error());
  round_image_corners(*image, radius);
  return prepared(std::move(*image));
}

// The radius is in pixels of the 600 × 236 result, whatever the size of the file.
Outcome<PreparedImage> banner_card_prepare(Bytes file, std::uint32_t top_radius) {
  auto image = decode_icon_shape(file, {1500, 30, 10, 600, 236});
  if (!image) return tl::unexpected(image.error());
  round_top_corners(*image, top_radius);
  return prepared(std::move(*image));
}

Outcome<PreparedImage> store_preview_prepare(Bytes file, std::uint32_t top_radius) {
  auto image = decode_icon_shape(file, {2400, 16, 9, 240, 135});
  if (!image) return tl::unexpected(image.error());
  round_top_corners(*image, top_radius);
  return prepared(std::move(*image));
}

}  // namespace tegul::media
