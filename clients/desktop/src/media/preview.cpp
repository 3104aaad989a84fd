/*
 * Turns a decoded picture into the fixed square still of a video. The picture is checked, made
 * opaque if its alpha is all zero, resampled with weights worked out per axis, then badged and
 * rounded. The badge has fixed coordinates, so it must come after the resampling.
 */
#include "media/preview.hpp"

#include <algorithm>
#include <cmath>
#include <vector>

#include "i18n/tr.hpp"
#include "media/icon.hpp"
#include "media/player/source.hpp"

namespace tegul::media {
namespace {

constexpr std::uint32_t largest_still_side = 4096;
constexpr float preview_corner_fraction = 0.05f;

// The source pixels that make up one target pixel along one axis, and their weights.
struct Taps {
  std::uint32_t first = 0;
  std::vector<double> weights;
};

// Needs source and target above zero. Target pixel i covers a / target to b / target of the
// source, and the source pixels starting in that span share the weight equally. From 680 to 340, i
// = 1 gives 680 and 1360, so pixels 2 and 3 at 0.5 each.
Taps taps_for(std::uint32_t i, std::uint32_t source, std::uint32_t target) {
  // i × r with r = source / target, kept exact as fractions of `target`.
  const std::uint64_t a = std::uint64_t(i) * source, b = std::uint64_t(i + 1) * source;
  const auto ceil_of = [&](std::uint64_t v) { return (v + target - 1) / target; };
  const auto from = static_cast<std::uint32_t>(std::min<std::uint64_t>(ceil_of(a), source - 1));
  const auto to = static_cast<std::uint32_t>(std::clamp<std::uint64_t>(ceil_of(b), from, source));
  Taps t;
  if (to > from) {
    t.first = from;
    t.weights.assign(to - from, 1.0 / double(to - from));
    return t;
  }
  // Enlarging: the two pixels around the position, blended by its fraction.
  const double fraction = (double(a % target) + double(b % target)) / (2.0 * target);
  // No source pixel starts in the span. From 2 to 4, i = 1 gives a = 2 and b = 4, so first is 0
  // and the fraction 0.25: weights 0.75 and 0.25.
  t.first = std::min(static_cast<std::uint32_t>(a / target), source - 1);
  if (t.first + 1 < source) {
    t.weights = {1.0 - fraction, fraction};
  } else {
    t.weights = {1.0};
  }
  return t;
}

std::string failure() { return i18n::tr("Não consegui gerar a prévia do vídeo."); }

}  // namespace

RgbaImage stretch_area(const RgbaImage& image, std::uint32_t width, std::uint32_t height) {
  RgbaImage out = blank_rgba(width, height, 0);
  // taps_for subtracts one from the source side, so an empty picture has to stop here.
  if (image.width == 0 || image.height == 0) return out;
  std::vector<Taps> xs, ys;
  for (std::uint32_t x = 0; x < width; ++x) xs.push_back(taps_for(x, image.width, width));
  for (std::uint32_t y = 0; y < height; ++y) ys.push_back(taps_for(y, image.height, height));
  for (std::uint32_t y = 0; y < height; ++y) {
    for (std::uint32_t x = 0; x < width; ++x) {
      double sum[4] = {0, 0, 0, 0};
      for (std::size_t j = 0; j < ys[y].weights.size(); ++j) {
        const std::uint8_t* row = image.pixels.data() + std::size_t(ys[y].first + j) * image.width * 4;
        for (std::size_t k = 0; k < xs[x].weights.size(); ++k) {
          const double w = ys[y].weights[j] * xs[x].weights[k];
          const std::uint8_t* p = row + std::size_t(xs[x].first + k) * 4;
          for (int c = 0; c < 4; ++c) sum[c] += w * p[c];
        }
      }
      std::uint8_t* dst = out.pixels.data() + (std::size_t(y) * width + x) * 4;
      for (int c = 0; c < 4; ++c) dst[c] = static_cast<std::uint8_t>(std::clamp(std::lround(sum[c]), 0L, 255L));
    }
  }
  return out;
}

void draw_play_badge(RgbaImage& image) {
  // The loops below write up to index 206 on both axes.
  if (image.width < 207 || image.height < 207) return;
  for (std::uint32_t y = 134; y <= 206; ++y) {
    for (std::uint32_t x = 134; x <= 206; ++x) {
      const double cx = x + 0.5, cy = y + 0.5;
      // A disc of radius 34 around (170, 170) with a soft edge one pixel wide: distance 33.5 gives
      // 1, 34 gives 0.5, 34.5 gives 0.
      const double coverage = std::clamp(34.0 - std::hypot(cx - 170.0, cy - 170.0) + 0.5, 0.0, 1.0);
      if (coverage == 0) continue;
      // Signed sides of the triangle (160.65, 153), (186.15, 170), (160.65, 187). A point within
      // has one sign on all three: (170, 170) gives about -275, -275 and -318.
      const double e1 = 17 * (cx - 160.65) - 25.5 * (cy - 153);
      const double e2 = 17 * (cx - 186.15) + 25.5 * (cy - 170);
      const double e3 = -34 * (cx - 160.65);
      const bool inside = (e1 >= 0 && e2 >= 0 && e3 >= 0) || (e1 <= 0 && e2 <= 0 && e3 <= 0);
      std::uint8_t* p = image.pixels.data() + (std::size_t(y) * image.width + x) * 4;
      for (int c = 0; c < 3; ++c) {
        // At full coverage the triangle turns white and the rest of the disc keeps 40%, so 200
        // becomes 80; alpha is left alone.
        const double v = inside ? p[c] * (1 - coverage) + 255 * coverage : p[c] * (1 - 0.6 * coverage);
        p[c] = static_cast<std::uint8_t>(std::clamp(std::round(v), 0.0, 255.0));
      }
    }
  }
}

tl::expected<ImageHandle, std::string> video_preview_from(RgbaImage picture) {
  // stretch_area reads by width and height without checking the buffer, so its size must match
  // them here.
  if (picture.width == 0 || picture.height == 0 || picture.width > largest_still_side ||
      picture.height > largest_still_side || picture.pixels.size() != std::size_t(picture.width) * picture.height * 4) {
    return tl::unexpected(failure());
  }
  // A picture whose alpha is nothing but zeros is opaque.
  bool any_alpha = false;
  for (std::size_t i = 3; i < picture.pixels.size() && !any_alpha; i += 4) any_alpha = picture.pixels[i] != 0;
  if (!any_alpha) {
    for (std::size_t i = 3; i < picture.pixels.size(); i += 4) picture.pixels[i] = 255;
  }
  RgbaImage still = stretch_area(picture, video_preview_side, video_preview_side);
  draw_play_badge(still);
  round_image_corners(still, CornerRadius::fraction_of_side(preview_corner_fraction));
  return to_handle(std::move(still));
}

tl::expected<ImageHandle, std::string> video_preview_frame(const std::string& path) {
  auto frame = first_video_frame(path);
  // The source's own reason, a missing codec included, gives way to the one text.
  if (!frame) return tl::unexpected(failure());
  RgbaImage picture;
  picture.width = frame->width;
  picture.height = frame->height;
  picture.pixels = std::move(frame->pixels);
  return video_preview_from(std::move(picture));
}

}  // namespace tegul::media
