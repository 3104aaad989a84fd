#pragma once
// Still pictures made ready for the service and the views: a picked picture
// checked and brought to fit 1024 × 1024 for the crop editor; the JPEG files
// uploaded for photos, icons and banners; the small pictures drawn from
// downloaded files (user photos, server icons, banner cards, theme previews);
// and rounded corners.
//
// Every error is a short text, already translated.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include <tl/expected.hpp>

#include "media/decode.hpp"

namespace tegul::media {

template <typename T>
using Outcome = tl::expected<T, std::string>;

using EncodedBytes = std::vector<std::uint8_t>;

inline constexpr std::uint64_t picked_image_max_bytes = 8'388'608;
inline constexpr std::uint64_t still_allocation_limit = 268'435'456;

struct CornerRadius {
  enum class Kind : std::uint8_t { fraction, pixels };
  Kind kind = Kind::fraction;
  float value = 0;
  static CornerRadius fraction_of_side(float f) { return {Kind::fraction, f}; }
  static CornerRadius pixels(float px) { return {Kind::pixels, px}; }
};

struct SquareSelection {
  std::uint32_t x = 0, y = 0, side = 0;
  friend bool operator==(const SquareSelection&, const SquareSelection&) = default;
};
struct RectSelection {
  std::uint32_t x = 0, y = 0, width = 0, height = 0;
  friend bool operator==(const RectSelection&, const RectSelection&) = default;
};

// A picture ready to draw: the handle and its size.
struct PreparedImage {
  ImageHandle image;
  std::uint32_t width = 0;
  std::uint32_t height = 0;
};

// Anti-aliased rounding of all four corners, through alpha only.
void round_image_corners(RgbaImage& image, CornerRadius radius);
// Hard-edged rounding of the two top corners.
void round_top_corners(RgbaImage& image, std::uint32_t radius);

// Scaled to cover width × height (triangle kernel), the middle cut out.
RgbaImage cover_rgba(const RgbaImage& image, std::uint32_t width, std::uint32_t height);

// A picked file checked (at most 8 MiB, 16 px a side or more) and brought to
// fit 1024 × 1024, enlarged when smaller.
Outcome<RgbaImage> image_prepare_upload(Bytes file);

// The selection cut to the picture and stretched to the target size; none
// when nothing of it lies inside the picture.
std::optional<RgbaImage> crop_scale_square(const RgbaImage& image, SquareSelection selection, std::uint32_t side);
std::optional<RgbaImage> crop_scale_rect(const RgbaImage& image, RectSelection selection, std::uint32_t width,
                                         std::uint32_t height);

// JPEG of quality 88 with transparency laid over the dark background colour
// (23, 27, 30); `error_text` when encoding fails.
Outcome<EncodedBytes> encode_jpeg_on_dark(const RgbaImage& image, const std::string& error_text);
// The uploads: a 256 × 256 photo, a 1200 × 400 banner from a selection, and a
// 1200 × 400 server banner covering the whole picture (quality 85).
Outcome<EncodedBytes> avatar_photo_prepare(const RgbaImage& image, SquareSelection selection);
Outcome<EncodedBytes> banner_prepare(const RgbaImage& image, RectSelection selection);
Outcome<EncodedBytes> banner_from_image(const RgbaImage& image);

// Downloaded art decoded with at most `largest_side` pixels a side.
Outcome<RgbaImage> icon_decode(Bytes file, std::uint32_t largest_side);
// side × side, corners rounded (user photos at 48 and 96, icons at 128).
Outcome<PreparedImage> icon_image_prepare(Bytes file, std::uint32_t side, CornerRadius radius);
// 600 × 236 banner cards and 240 × 135 theme previews, top corners rounded.
Outcome<PreparedImage> banner_card_prepare(Bytes file, std::uint32_t top_radius);
Outcome<PreparedImage> store_preview_prepare(Bytes file, std::uint32_t top_radius);

}  // namespace tegul::media
