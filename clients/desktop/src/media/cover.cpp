/*
 * Scales a background picture to a window size and keeps the last result in the source's shared
 * slot. A request rounds both window sides up to 32, looks in the slot under its lock, and on a
 * miss resamples with the lock released, then locks again to store. Contain shrinks the whole
 * picture; the other fit cuts a centred part with the window's proportions. The slot is keyed by
 * the rounded size alone, so it must belong to one picture and one fit.
 */
#include "media/cover.hpp"

#include <algorithm>
#include <cmath>
#include <limits>

#include "media/scale.hpp"

namespace tegul::media {
namespace {

constexpr float small_photo_up_to = 56.0f;

// The inner max keeps the upper bound at 1 or more, because std::clamp is undefined when its
// bounds are reversed.
std::uint32_t limited(std::uint64_t v, std::uint32_t high) {
  return static_cast<std::uint32_t>(std::clamp<std::uint64_t>(v, 1, std::max<std::uint32_t>(high, 1)));
}

}  // namespace

std::uint32_t round_up32(std::uint32_t n) {
  // Above 4294967264 adding 31 would wrap past 32 bits. Below that, 0 and 1 give 32 and 33 gives
  // 64.
  if (n > 4'294'967'264u) return std::numeric_limits<std::uint32_t>::max();
  return (std::max<std::uint32_t>(n, 1) + 31) / 32 * 32;
}

bool cover_slot_is_current(const CoverSource& source, std::uint32_t width, std::uint32_t height) {
  // A source that is not ready counts as current, since there is nothing to make a cover from yet.
  if (!source.ready()) return true;
  std::lock_guard guard(source.slot->lock);
  const auto& entry = source.slot->entry;
  return entry && entry->rounded_width == round_up32(width) && entry->rounded_height == round_up32(height);
}

std::optional<PreparedImage> cover_image_for_size(const CoverSource& source, std::uint32_t width,
                                                  std::uint32_t height) {
  if (!source.ready()) return std::nullopt;
  const std::uint32_t w = round_up32(width), h = round_up32(height);
  {
    std::lock_guard guard(source.slot->lock);
    if (const auto& e = source.slot->entry; e && e->rounded_width == w && e->rounded_height == h) {
      return PreparedImage{e->image, e->width, e->height};
    }
  }
  const RgbaImage& image = *source.image;
  const std::uint64_t sw = std::max<std::uint32_t>(image.width, 1), sh = std::max<std::uint32_t>(image.height, 1);
  // Compares w/h with sw/sh by cross-multiplying in 64 bits, so nothing is lost to division or
  // overflow.
  const bool wider = std::uint64_t(w) * sh >= std::uint64_t(h) * sw;
  RgbaImage out;
  if (source.fit == theme::BackgroundFit::contain) {
    std::uint32_t ow, oh;
    if (wider) {
      oh = static_cast<std::uint32_t>(std::min<std::uint64_t>(h, sh));
      ow = limited(sw * oh / sh, static_cast<std::uint32_t>(sw));
    } else {
      ow = static_cast<std::uint32_t>(std::min<std::uint64_t>(w, sw));
      oh = limited(sh * ow / sw, static_cast<std::uint32_t>(sh));
    }
    out = resample_rgba(image, ow, oh, ResampleFilter::triangle);
  } else {
    std::uint32_t part_w, part_h, left = 0, top = 0;
    if (wider) {
      part_w = static_cast<std::uint32_t>(sw);
      // For a 4000 × 3000 picture and a 1920 × 1088 window the part is 4000 wide and 1088 * 4000 /
      // 1920 = 2266 high, starting at row 367. It comes out at 1920 × 1087, because each division
      // rounds down.
      part_h = limited(std::uint64_t(h) * sw / w, static_cast<std::uint32_t>(sh));
      top = std::min<std::uint32_t>(static_cast<std::uint32_t>(std::round(float(sh - part_h) * 0.5f)), image.height);
    } else {
      part_h = static_cast<std::uint32_t>(sh);
      part_w = limited(std::uint64_t(w) * sh / h, static_cast<std::uint32_t>(sw));
      left = std::min<std::uint32_t>(static_cast<std::uint32_t>(std::round(float(sw - part_w) * 0.5f)), image.width);
    }
    const std::uint32_t ow = std::min(w, part_w);
    const std::uint32_t oh = std::max<std::uint32_t>(1, static_cast<std::uint32_t>(std::uint64_t(part_h) * ow / part_w));
    part_w = std::min(part_w, image.width - left);
    part_h = std::min(part_h, image.height - top);
    // Only the part is scaled: a window onto the picture resampled so that
    // the part comes out at ow × oh.
    const std::uint32_t full_w = std::max<std::uint32_t>(
        1, static_cast<std::uint32_t>(std::llround(double(image.width) * ow / std::max<std::uint32_t>(part_w, 1))));
    // The whole picture is sized so that the part alone gets ow × oh: in the same example 3000 *
    // 1087 / 2266 gives 1439 rows, and the window starts at row 176 of them.
    const std::uint32_t full_h = std::max<std::uint32_t>(
        1, static_cast<std::uint32_t>(std::llround(double(image.height) * oh / std::max<std::uint32_t>(part_h, 1))));
    const auto x = static_cast<std::uint32_t>(std::llround(double(left) * ow / std::max<std::uint32_t>(part_w, 1)));
    const auto y = static_cast<std::uint32_t>(std::llround(double(top) * oh / std::max<std::uint32_t>(part_h, 1)));
    out = resample_rgba_window(image, full_w, full_h, x, y, ow, oh, ResampleFilter::triangle);
  }
  const std::uint32_t ow = out.width, oh = out.height;
  ImageHandle handle = to_handle(std::move(out));
  std::lock_guard guard(source.slot->lock);
  // The rounded sides are the key and ow × oh the real size, which can be smaller. When two calls
  // scale at once, the later store stays.
  source.slot->entry = themes::CoverCacheEntry{w, h, handle, ow, oh};
  return PreparedImage{handle, ow, oh};
}

ImageHandle image_slot_get(const CoverSource& source) {
  if (!source.ready()) return nullptr;
  std::lock_guard guard(source.slot->lock);
  return source.slot->entry ? source.slot->entry->image : nullptr;
}

ImageHandle avatar_image_pick(const themes::AvatarPictures& photo, float draw_size) {
  return draw_size <= small_photo_up_to ? photo.small : photo.large;
}

}  // namespace tegul::media
