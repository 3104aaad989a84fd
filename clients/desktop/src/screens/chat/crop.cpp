/*
 * Turns the crop editor's settings into pixels. The tools only change numbers in CropEditor; the
 * picked picture itself stays untouched, and crop_tooled_image renders the turns and mirrors from
 * it when asked. crop_rect then chooses a rectangle in the coordinates of that rendered picture,
 * so it must be given the rendered width and height, which a quarter turn swaps. crop_confirm runs
 * these steps in order and packs the result into the action for the target.
 */
#include "screens/chat/crop.hpp"

#include <QImage>
#include <QTransform>
#include <algorithm>
#include <cmath>

#include "screens/chat/text.hpp"

namespace tegul::chat {
namespace {

constexpr std::uint8_t target_new_server_icon = 1;
constexpr std::uint8_t target_banner = 5;
constexpr double banner_ratio = 3.0;

// Borrows the pixels without copying them, so the source image must outlive the QImage and
// whatever still shares its data.
QImage wrap(const themes::RgbaImage& image) {
  return QImage(image.pixels.data(), static_cast<int>(image.width), static_cast<int>(image.height),
                static_cast<qsizetype>(image.width) * 4, QImage::Format_RGBA8888);
}

themes::ImageHandle to_handle(const QImage& image) {
  if (image.isNull()) return nullptr;
  QImage rgba = image.convertToFormat(QImage::Format_RGBA8888);
  auto width = static_cast<std::uint32_t>(rgba.width());
  auto height = static_cast<std::uint32_t>(rgba.height());
  std::vector<std::uint8_t> pixels(std::size_t(width) * height * 4);
  // Rows are copied one at a time because a QImage row may be longer in memory than width * 4,
  // while the handle's pixels are packed tightly.
  for (std::uint32_t y = 0; y < height; ++y) {
    const uchar* row = rgba.constScanLine(static_cast<int>(y));
    std::copy(row, row + std::size_t(width) * 4, pixels.data() + std::size_t(y) * width * 4);
  }
  return themes::make_image_handle(width, height, std::move(pixels));
}

// Also checks that the buffer is as long as the size claims, since wrap hands the raw pointer to
// Qt, which would read past a shorter one.
bool has_pixels(const themes::ImageHandle& image) {
  return image && image->width > 0 && image->height > 0 &&
         image->pixels.size() >= std::size_t(image->width) * image->height * 4;
}

// Turns first and mirrors after. crop_apply_setting counts its turns for this order, so the two
// must change together.
QImage tooled(const CropEditor& crop, const QImage& source) {
  QImage out = source;
  if (crop.quarter_turns % 4 != 0) out = out.transformed(QTransform().rotate(90.0 * (crop.quarter_turns % 4)));
  if (crop.mirrored || crop.flipped) out = out.mirrored(crop.mirrored, crop.flipped);
  return out;
}

// Gives the start of a span of length centred on a fraction of side. With side 1000 and length
// 400, centre 0.5 gives 300, while 0.9 gives 700 and is held at 600. length must not exceed side,
// or the unsigned subtraction wraps.
std::uint32_t place(float centre, std::uint32_t side, std::uint32_t length) {
  double c = std::isfinite(centre) ? centre : 0.5;
  double start = std::round(c * side - length / 2.0);
  return static_cast<std::uint32_t>(std::clamp(start, 0.0, static_cast<double>(side - length)));
}

}  // namespace

void crop_apply_setting(CropEditor& c, std::uint8_t tool) {
  auto turn = [&](int quarters) {
    // Turning a mirrored picture turns its mirror image the other way.
    if (c.mirrored != c.flipped) quarters = -quarters;
    // Adding 4 keeps the sum from going below zero: from 0, a left turn gives (0 + 4 - 1) % 4 = 3.
    c.quarter_turns = static_cast<std::uint8_t>((c.quarter_turns + 4 + quarters) % 4);
    // The turned picture has other sides: the choice starts again from the
    // whole picture, centred.
    c.zoom = 1.0f;
    c.centre_x = 0.5f;
    c.centre_y = 0.5f;
  };
  switch (tool) {
    case 0: turn(-1); return;
    case 1: turn(1); return;
    case 2: c.mirrored = !c.mirrored; return;
    case 3: c.flipped = !c.flipped; return;
    case 4:
      c.quarter_turns = 0;
      c.mirrored = false;
      c.flipped = false;
      c.zoom = 1.0f;
      c.centre_x = 0.5f;
      c.centre_y = 0.5f;
      c.dragging = false;
      return;
    default: return;
  }
}

PixelRect crop_rect(const CropEditor& c, std::uint32_t width, std::uint32_t height) {
  if (width == 0 || height == 0) return {};
  double ratio = c.target == target_banner ? banner_ratio : 1.0;
  double zoom = std::isfinite(c.zoom) ? std::max(1.0, static_cast<double>(c.zoom)) : 1.0;
  // The widest span whose height still fits. A 1200x900 banner picture gives 1200x400 at zoom 1
  // and 600x200 at zoom 2; a 900x200 one is limited by its height to 600x200.
  double fit_width = std::min(static_cast<double>(width), height * ratio);
  auto w = static_cast<std::uint32_t>(std::clamp(std::round(fit_width / zoom), 1.0, static_cast<double>(width)));
  auto h = static_cast<std::uint32_t>(std::clamp(std::round(w / ratio), 1.0, static_cast<double>(height)));
  return {place(c.centre_x, width, w), place(c.centre_y, height, h), w, h};
}

themes::ImageHandle crop_tooled_image(const CropEditor& c) {
  if (!has_pixels(c.image) || (c.quarter_turns % 4 == 0 && !c.mirrored && !c.flipped)) return c.image;
  return to_handle(tooled(c, wrap(*c.image)));
}

ChatAction crop_confirm(ChatState& s) {
  // The session is taken out before any check, so the editor closes on every path, including
  // failures.
  auto crop = std::exchange(s.crop_session, std::nullopt);
  if (!crop || crop->target > target_banner) return {};
  // Targets 2, 3 and 4 need an owner; 0, 1 and the banner go out without one.
  bool needs_owner = crop->target != 0 && crop->target != target_new_server_icon && crop->target != target_banner;
  if (needs_owner && !crop->owner) return {};
  auto fail = [&]() -> ChatAction {
    s.notice = tr("Não consegui preparar a foto.");
    return {};
  };
  if (!has_pixels(crop->image)) return fail();
  themes::ImageHandle picture = crop_tooled_image(*crop);
  if (!has_pixels(picture)) return fail();
  PixelRect rect = crop_rect(*crop, picture->width, picture->height);
  // The banner leaves uncut, with the rectangle beside it. Returning here also keeps its target,
  // 5, from indexing the five-entry table below.
  if (crop->target == target_banner) return {ActionTag::upload_banner, CroppedImage{std::nullopt, picture, rect}};

  QImage cut = wrap(*picture).copy(static_cast<int>(rect.x), static_cast<int>(rect.y), static_cast<int>(rect.width),
                                   static_cast<int>(rect.height));
  auto side = static_cast<int>(crop_square_side);
  // Ignoring the aspect ratio distorts nothing, as the cut is already square; a cut smaller than
  // 256 is enlarged.
  themes::ImageHandle square = to_handle(cut.scaled(side, side, Qt::IgnoreAspectRatio, Qt::SmoothTransformation));
  if (!has_pixels(square)) return fail();
  static constexpr ActionTag by_target[] = {ActionTag::upload_avatar, ActionTag::use_new_server_icon,
                                            ActionTag::upload_server_icon, ActionTag::upload_group_icon,
                                            ActionTag::upload_server_avatar};
  std::optional<Id> owner = needs_owner ? crop->owner : std::nullopt;
  return {by_target[crop->target], CroppedImage{owner, std::move(square), std::nullopt}};
}

}  // namespace tegul::chat
