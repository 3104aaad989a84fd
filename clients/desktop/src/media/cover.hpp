#pragma once
// The chat background and theme previews scaled to the window. A cover is
// made on the blocking pool for the window size rounded up to 32 px and kept
// in a shared slot, so small resizes reuse it and the views draw whatever the
// slot holds meanwhile. Covers are never enlarged beyond the source's pixels.
// Also the choice between the two sizes of a cached user photo.

#include <cstdint>
#include <memory>
#include <optional>

#include "media/icon.hpp"
#include "theme/images.hpp"
#include "themes/avatar_cache.hpp"
#include "themes/background.hpp"

namespace tegul::media {

// A decoded background (none until it is decoded), how it fits, and its slot.
struct CoverSource {
  ImageHandle image;
  theme::BackgroundFit fit = theme::BackgroundFit::cover;
  std::shared_ptr<themes::CoverCacheSlot> slot = std::make_shared<themes::CoverCacheSlot>();
  bool ready() const { return image && image->width > 0 && image->height > 0; }
};

// The smallest multiple of 32 not below max(n, 1); the largest value near the top.
std::uint32_t round_up32(std::uint32_t n);

// False when a new cover must be made for this window size.
bool cover_slot_is_current(const CoverSource& source, std::uint32_t width, std::uint32_t height);
// The cover for this window size, made now unless the slot holds it; nothing
// while the source is not ready.
std::optional<PreparedImage> cover_image_for_size(const CoverSource& source, std::uint32_t width,
                                                  std::uint32_t height);
// What the slot holds now.
ImageHandle image_slot_get(const CoverSource& source);

// The 48 px photo up to a drawn size of 56, else the 96 px one.
ImageHandle avatar_image_pick(const themes::AvatarPictures& photo, float draw_size);

}  // namespace tegul::media
