/*
 * Turns encoded image bytes into tightly packed RGBA and back. Decoding finds the format from the
 * signature, opens a BoundedReader for it, checks the header's size against the limits and only
 * then reads the pixels, which are copied out of Qt's image. Encoding goes the other way, wrapping
 * the pixels in a QImage without copying them and writing to memory. Failures come back as values
 * and Qt's error text goes to the log.
 */
#include "media/decode.hpp"

#include <algorithm>
#include <bit>
#include <cstring>

#include <QImageWriter>
#include <spdlog/spdlog.h>

#include "media/qt_reader.hpp"

namespace tegul::media {
namespace detail {

namespace {
const char* qt_format_name(ImageFormat format) {
  switch (format) {
    case ImageFormat::png: return "png";
    case ImageFormat::jpeg: return "jpeg";
    case ImageFormat::gif: return "gif";
    case ImageFormat::webp: return "webp";
    case ImageFormat::bmp: return "bmp";
  }
  return "";
}
}  // namespace

// fromRawData does not copy, so the caller's bytes must outlive the reader. buffer_ points at
// data_, which therefore has to stay where it is.
BoundedReader::BoundedReader(Bytes bytes, ImageFormat format, std::uint64_t allocation_bytes)
    : data_(QByteArray::fromRawData(reinterpret_cast<const char*>(bytes.data()), static_cast<qsizetype>(bytes.size()))),
      buffer_(&data_) {
  buffer_.open(QIODevice::ReadOnly);
  reader_.setDevice(&buffer_);
  reader_.setFormat(qt_format_name(format));
  reader_.setDecideFormatFromContent(false);
  // read() applies the orientation, while size() still reports the sides as stored.
  reader_.setAutoTransform(true);
  constexpr std::uint64_t mib = 1024 * 1024;
  // Qt counts this limit in whole MiB, so it is rounded up: 134217728 bytes give 128 and 1 byte
  // gives 1. Zero stays 0, which Qt takes as no limit, so it suits only a reader asked for the
  // size, as in image_header_size. The cap keeps the cast to int in range.
  reader_.setAllocationLimit(static_cast<int>(std::min<std::uint64_t>((allocation_bytes + mib - 1) / mib, 1 << 20)));
}

// Gives rows of width * 4 bytes without padding, whatever the stride of the QImage. A null image
// gives 0 × 0 and no pixels.
RgbaImage rgba_from_qimage(const QImage& image) {
  RgbaImage out;
  out.width = static_cast<std::uint32_t>(std::max(image.width(), 0));
  out.height = static_cast<std::uint32_t>(std::max(image.height(), 0));
  const std::size_t row = std::size_t(out.width) * 4;
  out.pixels.resize(row * out.height);
  const QImage::Format format = image.format();
  if (format == QImage::Format_ARGB32 || format == QImage::Format_RGB32) {
    // What the GIF reader gives, straight alpha as 0xAARRGGBB words: taken
    // apart here rather than through a converted copy of a whole canvas.
    // In memory order R, G, B, A is the word 0xAABBGGRR: red and blue trade places.
    static_assert(std::endian::native == std::endian::little);
    // RGB32 carries no alpha and its top byte may hold anything, so it is forced to 255.
    const std::uint32_t alpha = format == QImage::Format_RGB32 ? 0xFF000000u : 0;
    for (std::uint32_t y = 0; y < out.height; ++y) {
      const auto* from = reinterpret_cast<const std::uint32_t*>(image.constScanLine(static_cast<int>(y)));
      std::uint8_t* to = out.pixels.data() + y * row;
      for (std::uint32_t x = 0; x < out.width; ++x) {
        const std::uint32_t p = from[x];
        // Green and alpha stay in place. 0xFF112233 becomes 0xFF332211, which lies in memory as 11
        // 22 33 FF.
        const std::uint32_t word = (p & 0xFF00FF00u) | ((p >> 16) & 0xFFu) | ((p & 0xFFu) << 16) | alpha;
        std::memcpy(to + std::size_t(x) * 4, &word, 4);
      }
    }
    return out;
  }
  const QImage rgba = format == QImage::Format_RGBA8888 ? image : image.convertToFormat(QImage::Format_RGBA8888);
  for (std::uint32_t y = 0; y < out.height; ++y) {
    std::memcpy(out.pixels.data() + y * row, rgba.constScanLine(static_cast<int>(y)), row);
  }
  return out;
}

// Borrows the pixels: the RgbaImage must outlive the view and its vector must not be resized
// meanwhile. The const pointer makes Qt copy before it writes.
QImage qimage_view(const RgbaImage& image) {
  return QImage(image.pixels.data(), static_cast<int>(image.width), static_cast<int>(image.height),
                static_cast<qsizetype>(image.width) * 4, QImage::Format_RGBA8888);
}

}  // namespace detail

namespace {

bool starts_with(Bytes b, std::size_t at, const char* text) {
  const std::size_t n = std::strlen(text);
  // The length is tested first, so short input is never read past its end.
  return b.size() >= at + n && std::memcmp(b.data() + at, text, n) == 0;
}

// The libjpeg scale (1, 2, 4 or 8) whose output still covers `want`.
int jpeg_scale_for(PixelSize full, PixelSize want) {
  // For 4000 × 3000 and a wanted 1024 × 768, 2 gives 2000 × 1500 and is kept, while 4 gives 1000 ×
  // 750 and is too small. Sides round up, as libjpeg does. When even the full picture is too small
  // the answer is 1.
  int best = 1;
  for (int d : {2, 4, 8}) {
    const std::uint32_t w = (full.width + d - 1) / d, h = (full.height + d - 1) / d;
    if (w >= want.width && h >= want.height) best = d;
  }
  return best;
}

}  // namespace

std::optional<ImageFormat> image_format_of(Bytes b) {
  static constexpr std::uint8_t png[] = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};
  if (b.size() >= 8 && std::memcmp(b.data(), png, 8) == 0) return ImageFormat::png;
  if (b.size() >= 3 && b[0] == 0xFF && b[1] == 0xD8 && b[2] == 0xFF) return ImageFormat::jpeg;
  if (starts_with(b, 0, "GIF87a") || starts_with(b, 0, "GIF89a")) return ImageFormat::gif;
  // RIFF opens other kinds of file too, so the name after the four size bytes decides.
  if (starts_with(b, 0, "RIFF") && starts_with(b, 8, "WEBP")) return ImageFormat::webp;
  // Two letters are a weak sign, so a minimum length is asked for as well.
  if (b.size() >= 26 && starts_with(b, 0, "BM")) return ImageFormat::bmp;
  return std::nullopt;
}

// These are the stored sides: a photo stored as 4000 × 3000 with a quarter-turn tag reports that,
// although decode_rgba returns it as 3000 × 4000.
std::optional<PixelSize> image_header_size(Bytes bytes) {
  auto format = image_format_of(bytes);
  if (!format) return std::nullopt;
  detail::BoundedReader r(bytes, *format, 0);
  const QSize size = r.reader().size();
  if (!size.isValid() || size.width() <= 0 || size.height() <= 0) return std::nullopt;
  return PixelSize{static_cast<std::uint32_t>(size.width()), static_cast<std::uint32_t>(size.height())};
}

tl::expected<RgbaImage, DecodeError> decode_rgba(Bytes bytes, const DecodeLimits& limits) {
  auto format = image_format_of(bytes);
  if (!format) return tl::unexpected(DecodeError::unrecognised);
  detail::BoundedReader r(bytes, *format, limits.allocation_bytes);
  QImageReader& reader = r.reader();
  const QSize declared = reader.size();
  if (!declared.isValid() || declared.width() <= 0 || declared.height() <= 0) {
    spdlog::warn("[tegul::media::decode] cabeçalho ilegível error={}", reader.errorString().toStdString());
    return tl::unexpected(DecodeError::unreadable);
  }
  const PixelSize size{static_cast<std::uint32_t>(declared.width()), static_cast<std::uint32_t>(declared.height())};
  // An orientation tag may turn the picture a quarter, so the header's sides
  // may fit either way round; the decoded picture is checked again below.
  const bool upright = size.width <= limits.max_width && size.height <= limits.max_height;
  // With limits of 4096 × 2048, a stored 2000 × 4000 passes here because a turn would make it fit.
  // Without an orientation tag it is refused after decoding.
  const bool turned = size.height <= limits.max_width && size.width <= limits.max_height;
  if (!upright && !turned) return tl::unexpected(DecodeError::too_large);
  // Widened before multiplying, since the product can exceed 32 bits. The default limit allows
  // 33554432 pixels. A JPEG is measured at its full size here even if it will be read reduced.
  if (std::uint64_t(size.width) * size.height * 4 > limits.allocation_bytes) {
    return tl::unexpected(DecodeError::too_large);
  }
  if (*format == ImageFormat::jpeg && limits.at_least) {
    const int d = jpeg_scale_for(size, *limits.at_least);
    // Rounds the same way as jpeg_scale_for, so the size asked for is the one found large enough.
    if (d > 1) reader.setScaledSize(QSize(int((size.width + d - 1) / d), int((size.height + d - 1) / d)));
  }
  QImage image;
  if (!reader.read(&image) || image.isNull()) {
    spdlog::warn("[tegul::media::decode] imagem ilegível error={}", reader.errorString().toStdString());
    return tl::unexpected(DecodeError::unreadable);
  }
  // These are the sides after turning and any JPEG reduction, so they must fit the limits as they
  // stand.
  if (std::uint32_t(image.width()) > limits.max_width || std::uint32_t(image.height()) > limits.max_height) {
    return tl::unexpected(DecodeError::too_large);
  }
  return detail::rgba_from_qimage(image);
}

namespace {
// A negative quality leaves the writer's default, which is what encode_png asks for.
std::optional<std::vector<std::uint8_t>> encode(const QImage& image, const char* format, int quality) {
  QByteArray out;
  QBuffer buffer(&out);
  if (!buffer.open(QIODevice::WriteOnly)) return std::nullopt;
  QImageWriter writer(&buffer, format);
  if (quality >= 0) writer.setQuality(quality);
  if (!writer.write(image)) {
    spdlog::warn("[tegul::media::decode] codificação falhou format={} error={}", format,
                 writer.errorString().toStdString());
    return std::nullopt;
  }
  return std::vector<std::uint8_t>(out.begin(), out.end());
}
}  // namespace

std::optional<std::vector<std::uint8_t>> encode_png(const RgbaImage& image) {
  if (image.width == 0 || image.height == 0) return std::nullopt;
  return encode(detail::qimage_view(image), "png", -1);
}

std::optional<std::vector<std::uint8_t>> encode_jpeg(const RgbaImage& image, int quality) {
  if (image.width == 0 || image.height == 0) return std::nullopt;
  // The conversion makes a separate three-byte copy, so the picture is in memory twice while it is
  // encoded.
  return encode(detail::qimage_view(image).convertToFormat(QImage::Format_RGB888), "jpeg", quality);
}

RgbaImage blank_rgba(std::uint32_t width, std::uint32_t height, std::uint8_t fill) {
  RgbaImage out;
  out.width = width;
  out.height = height;
  // The fill reaches alpha too: 0 gives transparent black and 255 opaque white. The product is
  // taken in size_t because large sides overflow 32 bits.
  out.pixels.assign(std::size_t(width) * height * 4, fill);
  return out;
}

ImageHandle to_handle(RgbaImage image) {
  // The id is set before the picture becomes const. Callers that move their picture in avoid
  // copying the pixels.
  image.id = themes::next_image_id();
  return std::make_shared<const RgbaImage>(std::move(image));
}

}  // namespace tegul::media
