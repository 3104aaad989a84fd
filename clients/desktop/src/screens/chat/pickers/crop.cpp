/*
 * Turns a confirmed crop into the upload action for its target, passing on the picture and a pixel
 * rectangle without cutting anything itself. The banner takes its own path with a free rectangle;
 * the other targets share a table of actions and a square.
 */
#include "screens/chat/pickers/crop.hpp"

#include <iterator>
#include <utility>

namespace tegul::chat {

ChatAction crop_confirm(ChatState& s) {
  // Emptying the session first means the editor closes on every path, including those that return
  // no action.
  auto crop = std::exchange(s.crop_session, std::nullopt);
  if (!crop || !crop->image) return {};
  using media::CropKind;
  const CropKind kind = crop->target.kind;
  const bool needs_owner = kind == CropKind::server_icon || kind == CropKind::group_photo || kind == CropKind::server_photo;
  if (needs_owner && !crop->target.id) return {};
  if (kind == CropKind::banner) {
    const media::RectSelection r = media::crop_rect(crop->crop, crop->image->width, crop->image->height);
    return {ActionTag::upload_banner, CroppedImage{std::nullopt, crop->image, PixelRect{r.x, r.y, r.width, r.height}}};
  }
  // Indexed by the numeric value of CropKind, so the entries must stay in that enum's order. The
  // bounds check below turns a kind past the table into no action.
  static constexpr ActionTag by_kind[] = {ActionTag::upload_avatar, ActionTag::use_new_server_icon,
                                          ActionTag::upload_server_icon, ActionTag::upload_group_icon,
                                          ActionTag::upload_server_avatar};
  const auto index = static_cast<std::size_t>(kind);
  if (index >= std::size(by_kind)) return {};
  const media::SquareSelection q = media::crop_square(*crop);
  // Only targets that need an owner pass the id on; an avatar or a new server's icon goes out
  // without one.
  std::optional<Id> owner = needs_owner ? crop->target.id : std::nullopt;
  return {by_kind[index], CroppedImage{owner, crop->image, PixelRect{q.x, q.y, q.side, q.side}}};
}

}  // namespace tegul::chat
