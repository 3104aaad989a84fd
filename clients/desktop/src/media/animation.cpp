/*
 * Recognises animations, reads their timing and decodes their frames through one bounded walk.
 * walk_animation_frames checks the canvas against side, memory and pixel limits before decoding,
 * then passes frames one by one to a visitor. decode_animation_frames supplies a visitor that
 * shrinks, rounds and stores them under a byte budget of its own. attachment_animation_frames adds
 * a fixed corner radius and turns down results of fewer than two frames. Once the walk has begun,
 * stopping early is no error: the frames gathered so far are the result.
 */
#include "media/animation.hpp"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "i18n/tr.hpp"
#include "media/icon.hpp"
#include "media/qt_reader.hpp"
#include "media/scale.hpp"
#include "themes/image_info.hpp"

namespace tegul::media {
namespace {

using i18n::tr;

// One more than decode_frames, so a count of 151 tells that decoding will leave frames out.
constexpr std::size_t inspect_frames = 151;
constexpr std::size_t decode_frames = 150;
constexpr std::uint32_t largest_animation_side = 4096;
constexpr std::uint32_t frame_side = 360;
// Holds 48 frames of 360 by 360, at 518,400 bytes each.
constexpr std::uint64_t frames_budget = 25'165'824;
constexpr std::uint64_t gif_memory_limit = 50'000'000;
constexpr std::uint64_t webp_memory_limit = 268'435'456;
constexpr float attachment_radius_px = 10;

// Low byte first: 0x68 0x01 is 104 + 256 = 360. The caller must make sure that at + 1 is inside
// the bytes.
std::uint32_t le16(Bytes b, std::size_t at) { return b[at] | (std::uint32_t(b[at + 1]) << 8); }

}  // namespace

std::optional<AnimationKind> animation_kind_of(Bytes b) {
  if (b.size() >= 6 && (std::memcmp(b.data(), "GIF87a", 6) == 0 || std::memcmp(b.data(), "GIF89a", 6) == 0)) {
    return AnimationKind::gif;
  }
  // Bytes 4 to 7 hold the RIFF size, which differs from file to file and is not compared.
  if (b.size() >= 12 && std::memcmp(b.data(), "RIFF", 4) == 0 && std::memcmp(b.data() + 8, "WEBP", 4) == 0) {
    return AnimationKind::webp;
  }
  return std::nullopt;
}

std::uint32_t normalise_delay_ms(std::int64_t ms) {
  // Zero and negative delays end here too, so the cast below gets no negative value: 19 becomes
  // 100, 20 stays 20 and 12,000 becomes 10,000.
  if (ms < 20) return 100;
  return static_cast<std::uint32_t>(std::min<std::int64_t>(ms, 10'000));
}

std::optional<AnimationInfo> inspect_animation(Bytes bytes) {
  if (bytes.size() <= 5) return std::nullopt;
  auto kind = animation_kind_of(bytes);
  if (!kind) return std::nullopt;
  AnimationInfo info{*kind, 0, 0, 0, 0};
  std::optional<std::vector<std::uint32_t>> delays;
  if (*kind == AnimationKind::gif) {
    // The signature needs six bytes, but the two sides reach up to the tenth.
    if (bytes.size() < 10) return std::nullopt;
    info.width = le16(bytes, 6);
    info.height = le16(bytes, 8);
    delays = themes::gif_frame_delays(bytes, inspect_frames);
  } else {
    auto canvas = image_header_size(bytes);
    if (!canvas) return std::nullopt;
    info.width = canvas->width;
    info.height = canvas->height;
    delays = themes::webp_frame_delays(bytes, inspect_frames);
  }
  if (!delays || delays->size() < 2) return std::nullopt;
  info.frame_count = static_cast<std::uint32_t>(delays->size());
  for (std::uint32_t d : *delays) info.total_ms += d;
  return info;
}

tl::expected<PixelSize, FrameWalkError> walk_animation_frames(Bytes bytes, const FrameWalkLimits& limits,
                                                              std::stop_token stop, const FrameVisitor& frame) {
  auto kind = animation_kind_of(bytes);
  if (!kind) return tl::unexpected(FrameWalkError::not_animation);
  const bool gif = *kind == AnimationKind::gif;
  const std::uint64_t memory = gif ? gif_memory_limit : webp_memory_limit;
  detail::BoundedReader r(bytes, gif ? ImageFormat::gif : ImageFormat::webp, memory);
  QImageReader& reader = r.reader();
  // The limits below are checked against the canvas as the header gives it, so orientation data
  // must not turn the frames.
  reader.setAutoTransform(false);
  const QSize canvas = reader.size();
  if (!canvas.isValid()) return tl::unexpected(FrameWalkError::bad_header);
  const PixelSize size{static_cast<std::uint32_t>(std::max(canvas.width(), 0)),
                       static_cast<std::uint32_t>(std::max(canvas.height(), 0))};
  // Widened before multiplying, since two 32-bit sides can overflow a 32-bit product.
  const std::uint64_t area = std::uint64_t(size.width) * size.height;
  // At four bytes a pixel, a 4096 by 4096 canvas needs 67,108,864 bytes: too much for a GIF,
  // within the limit for a WebP.
  if (size.width == 0 || size.height == 0 || std::max(size.width, size.height) > limits.largest_side ||
      area * 4 > memory || area > limits.canvas_pixels) {
    return tl::unexpected(FrameWalkError::bad_size);
  }
  // Each frame is decoded only when a whole canvas still fits the budget,
  // and counts at least that much whatever the decoder hands back.
  std::uint64_t spent = 0;
  // That WebP canvas has 16,777,216 pixels, so the default budget of 33,554,432 pays for two
  // frames and the third is not started.
  for (std::size_t n = 0; n < limits.max_frames && spent + area <= limits.canvas_pixels && !stop.stop_requested(); ++n) {
    QImage image;
    // The end of the file and a broken frame both end the walk here, without an error.
    if (!reader.read(&image) || image.isNull()) break;
    spent += std::max(area, std::uint64_t(image.width()) * std::uint64_t(image.height()));
    if (spent > limits.canvas_pixels) break;
    // Asked after the read, so the delay belongs to the image just decoded.
    const std::uint32_t delay = normalise_delay_ms(reader.nextImageDelay());
    if (!frame(detail::rgba_from_qimage(image), delay)) break;
  }
  // Returned even when no frame was handed over; a caller that needs one must check for itself.
  return size;
}

tl::expected<DecodedAnimation, std::string> decode_animation_frames(Bytes bytes, bool round_corners,
                                                                    float radius_px, std::stop_token stop) {
  auto kind = animation_kind_of(bytes);
  if (!kind) return tl::unexpected(tr("não é GIF nem WebP"));
  DecodedAnimation out;
  const FrameWalkLimits limits{largest_animation_side, decode_frames};
  auto walked = walk_animation_frames(bytes, limits, std::move(stop), [&](const RgbaImage& canvas, std::uint32_t delay) {
    RgbaImage picture;
    const std::uint32_t longer = std::max(canvas.width, canvas.height);
    if (longer > frame_side) {
      // 1920 by 1080 gives a ratio of 0.1875 and a picture of 360 by 203, as 202.5 rounds up. The
      // minimum of 1 keeps a very thin picture from losing a side.
      const float ratio = float(frame_side) / float(longer);
      const auto side = [&](std::uint32_t v) {
        return std::max<std::uint32_t>(1, static_cast<std::uint32_t>(std::lround(float(v) * ratio)));
      };
      picture = resample_rgba(canvas, side(canvas.width), side(canvas.height), ResampleFilter::triangle);
    } else {
      picture = canvas;
    }
    // Done after the scaling, so the radius is in pixels of the final picture.
    if (round_corners) round_image_corners(picture, CornerRadius::pixels(radius_px));
    const std::uint64_t bytes_needed = picture.pixels.size();
    // Ends the walk and keeps the frames already stored; the frame that would not fit is dropped.
    if (out.total_bytes + bytes_needed > frames_budget) return false;
    out.total_bytes += bytes_needed;
    if (out.frames.empty()) {
      out.width = picture.width;
      out.height = picture.height;
    }
    // Copied out first, because the picture is moved from before the other fields of the frame are
    // filled.
    const std::uint32_t w = picture.width, h = picture.height;
    out.frames.push_back({to_handle(std::move(picture)), w, h, delay});
    return true;
  });
  if (!walked) {
    switch (walked.error()) {
      case FrameWalkError::not_animation: return tl::unexpected(tr("não é GIF nem WebP"));
      case FrameWalkError::bad_header:
        return tl::unexpected(*kind == AnimationKind::gif ? tr("GIF inválido.") : tr("WebP inválido"));
      case FrameWalkError::bad_size: return tl::unexpected(tr("tamanho de imagem fora do limite"));
    }
  }
  // Reached when the header was good but the first frame was unreadable, or when the stop came
  // before it.
  if (out.frames.empty()) return tl::unexpected(tr("nenhum quadro legível"));
  return out;
}

std::optional<DecodedAnimation> attachment_animation_frames(Bytes bytes, std::stop_token stop) {
  if (!animation_kind_of(bytes)) return std::nullopt;
  auto decoded = decode_animation_frames(bytes, true, attachment_radius_px, std::move(stop));
  // A still picture ends here, and so does an animation cut short by a stop or a limit before its
  // second frame.
  if (!decoded || decoded->frames.size() < 2) return std::nullopt;
  return std::move(*decoded);
}

}  // namespace tegul::media
