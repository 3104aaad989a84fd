#pragma once
// Bounded decoding of untrusted image bytes, and the PNG and JPEG encoders. The format is told from the
// first bytes, never from a file name, and only PNG, JPEG, GIF, WebP and BMP
// decoders are ever used. The size is read from the header and checked
// against the caller's largest sides and allocation limit before a single
// pixel is allocated, so a file that declares a huge picture costs nothing.

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include <tl/expected.hpp>

#include "themes/pictures.hpp"

namespace tegul::media {

using Bytes = std::span<const std::uint8_t>;
using themes::ImageHandle;
using themes::RgbaImage;

enum class ImageFormat : std::uint8_t { png, jpeg, gif, webp, bmp };

// The format the first bytes announce; none for anything else.
std::optional<ImageFormat> image_format_of(Bytes bytes);

struct PixelSize {
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  friend bool operator==(const PixelSize&, const PixelSize&) = default;
};

struct DecodeLimits {
  std::uint32_t max_width = 4096;
  std::uint32_t max_height = 4096;
  std::uint64_t allocation_bytes = 134'217'728;
  // When set, a JPEG may be decoded at a reduced scale (1/2, 1/4 or 1/8) as
  // long as the result still covers this size; other formats ignore it.
  std::optional<PixelSize> at_least;
};

enum class DecodeError : std::uint8_t {
  unrecognised,  // no known signature
  too_large,     // a side or the allocation over the limit
  unreadable,    // damaged or cut short, or a zero side
};

// The picture's size as its header gives it, without decoding pixels.
std::optional<PixelSize> image_header_size(Bytes bytes);

// The first frame as straight RGBA (id 0: not a handle yet), turned upright
// when the file carries an orientation.
tl::expected<RgbaImage, DecodeError> decode_rgba(Bytes bytes, const DecodeLimits& limits);

// PNG of the RGBA pixels; none when the encoder fails.
std::optional<std::vector<std::uint8_t>> encode_png(const RgbaImage& image);
// JPEG of the colours (alpha dropped as it is) at that quality.
std::optional<std::vector<std::uint8_t>> encode_jpeg(const RgbaImage& image, int quality);

// An RGBA picture of that size with every byte set to `fill`.
RgbaImage blank_rgba(std::uint32_t width, std::uint32_t height, std::uint8_t fill = 0xFF);

// The picture as a handle with a fresh id.
ImageHandle to_handle(RgbaImage image);

}  // namespace tegul::media
