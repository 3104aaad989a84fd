/*
 * Turns a zoom, a centre and an aspect into a pixel rectangle and renders the previews from it.
 * Dragging and zooming change the crop state, pull the centre back inside and render; the tools
 * replace the working picture and render. The picked picture is kept beside the working one, so a
 * reset needs no new decoding. The functions take no lock and read the session's picture without a
 * null check, so a session needs a picture from the start.
 */
#include "media/crop.hpp"

#include <algorithm>
#include <cmath>
#include <limits>
#include <utility>

#include "media/turn.hpp"

namespace tegul::media {
namespace {

// A floor for the aspect, which crop_rect and crop_clamp_center divide by.
constexpr float min_aspect = 0.1f;
constexpr std::uint32_t square_preview_side = 260;
constexpr std::uint32_t banner_preview_width = 480, banner_preview_height = 160;
constexpr std::uint32_t banner_strip_width = 300, banner_strip_height = 100;
constexpr std::uint32_t small_sides[] = {52, 34, 22};

// Floats to pixels: NaN and negatives give 0, values past the range the largest.
std::uint32_t to_u32(float v) {
  if (!(v > 0)) return 0;
  // As a float this literal rounds to 4294967296, so what passes the test fits the cast below.
  if (v >= 4294967295.0f) return std::numeric_limits<std::uint32_t>::max();
  return static_cast<std::uint32_t>(v);
}

// A share of the side rather than a pixel count, so the large and small previews have corners of
// the same shape.
float corner_fraction(CropKind kind) {
  switch (kind) {
    case CropKind::profile_photo:
    case CropKind::server_photo: return 0.22f;
    case CropKind::new_server_icon:
    case CropKind::server_icon:
    case CropKind::group_photo: return 0.30f;
    case CropKind::banner: return 0.0f;
  }
  return 0.0f;
}

// A failed cut becomes one transparent pixel, so a preview never holds a null handle.
ImageHandle handle_or_clear(std::optional<RgbaImage> image) {
  return to_handle(image ? std::move(*image) : blank_rgba(1, 1, 0));
}

// A quarter turn swaps the picture's sides, so the old centre may lie outside it. The middle at
// zoom 1 fits whatever the sides are.
void centre_at_zoom_one(CropSession& s) {
  s.crop.zoom = 1.0f;
  s.crop.center_x = static_cast<float>(s.image->width) * 0.5f;
  s.crop.center_y = static_cast<float>(s.image->height) * 0.5f;
  s.crop.aspect = std::max(s.crop.aspect, min_aspect);
}

}  // namespace

float crop_preview_width(CropKind kind) {
  return static_cast<float>(kind == CropKind::banner ? banner_preview_width : square_preview_side);
}

RectSelection crop_rect(const CropState& c, std::uint32_t width, std::uint32_t height) {
  const float W = static_cast<float>(width), H = static_cast<float>(height);
  // The largest rectangle of this aspect that fits, divided by the zoom; zoom and aspect must be
  // above 0. In a 4000 × 3000 picture, aspect 1 at zoom 2 gives 1500 × 1500 at (1250, 750) when
  // centred; aspect 3 at zoom 1 gives 4000 × 1333 at (0, 834).
  const float cw = std::min(H * c.aspect, W) / c.zoom;
  std::uint32_t w = to_u32(std::round(cw)), h = to_u32(std::round(cw / c.aspect));
  w = w == 0 ? 1 : std::min(w, width);
  h = h == 0 ? 1 : std::min(h, height);
  const std::uint32_t x = std::min(to_u32(std::round(c.center_x - static_cast<float>(w) * 0.5f)), width - std::min(w, width));
  const std::uint32_t y = std::min(to_u32(std::round(c.center_y - static_cast<float>(h) * 0.5f)), height - std::min(h, height));
  return {x, y, w, h};
}

void crop_clamp_center(CropState& c, std::uint32_t width, std::uint32_t height) {
  const float W = static_cast<float>(width), H = static_cast<float>(height);
  const float cw = std::min(c.aspect * H, W) / c.zoom;
  const float half_w = cw * 0.5f, half_h = (cw / c.aspect) * 0.5f;
  // Rounding can put W - half_w just below half_w when the rectangle fills the width; the max
  // keeps the bounds in order for std::clamp. At zoom 2 on 4000 × 3000 with aspect 1, center_x may
  // run from 750 to 3250.
  c.center_x = std::clamp(c.center_x, half_w, std::max(half_w, W - half_w));
  c.center_y = std::clamp(c.center_y, half_h, std::max(half_h, H - half_h));
}

CropSession crop_session_new(ImageHandle image, CropTarget target) {
  CropSession s;
  s.image = image;
  s.picked = std::move(image);
  s.target = target;
  s.crop.aspect = target.kind == CropKind::banner ? 3.0f : 1.0f;
  s.crop.center_x = static_cast<float>(s.image->width) * 0.5f;
  s.crop.center_y = static_cast<float>(s.image->height) * 0.5f;
  s.preview = to_handle(blank_rgba(1, 1, 0));
  crop_preview_render(s);
  return s;
}

// Drops the height, so the result matches the rectangle only for the kinds with aspect 1.
SquareSelection crop_square(const CropSession& s) {
  const RectSelection r = crop_rect(s.crop, s.image->width, s.image->height);
  return {r.x, r.y, r.width};
}

void crop_preview_render(CropSession& s) {
  const RgbaImage& image = *s.image;
  const RectSelection rect = crop_rect(s.crop, image.width, image.height);
  s.small_previews.clear();
  if (s.target.kind == CropKind::banner) {
    s.preview = handle_or_clear(crop_scale_rect(image, rect, banner_preview_width, banner_preview_height));
    s.small_previews.push_back({handle_or_clear(crop_scale_rect(image, rect, banner_strip_width, banner_strip_height)),
                                banner_strip_width, banner_strip_height});
    return;
  }
  const SquareSelection square{rect.x, rect.y, rect.width};
  const CornerRadius corners = CornerRadius::fraction_of_side(corner_fraction(s.target.kind));
  // Each size is cut from the full picture, not from the large preview, and its corners are
  // rounded after scaling.
  auto rendered = [&](std::uint32_t side) {
    auto cut = crop_scale_square(image, square, side);
    if (cut) round_image_corners(*cut, corners);
    return handle_or_clear(std::move(cut));
  };
  s.preview = rendered(square_preview_side);
  for (std::uint32_t side : small_sides) s.small_previews.push_back({rendered(side), side, side});
}

void crop_drag_to(CropSession& s, float x, float y) {
  if (!s.pressed) return;
  // The first move after a press only records the cursor, so the picture does not jump.
  // last_cursor has to be empty when a new drag starts, or the distance from the last one is
  // added.
  const auto previous = std::exchange(s.last_cursor, std::array<float, 2>{x, y});
  if (!previous) return;
  const float W = static_cast<float>(s.image->width), H = static_cast<float>(s.image->height);
  // Picture pixels per preview pixel: 3000 / 2 / 260 is about 5.77, so dragging 10 px right moves
  // the centre about 58 px left and the picture follows the cursor.
  const float scale = std::min(H * s.crop.aspect, W) / s.crop.zoom / crop_preview_width(s.target.kind);
  s.crop.center_x -= scale * (x - (*previous)[0]);
  s.crop.center_y -= scale * (y - (*previous)[1]);
  crop_clamp_center(s.crop, s.image->width, s.image->height);
  crop_preview_render(s);
}

void crop_set_zoom(CropSession& s, float zoom) {
  // std::clamp would let NaN through. The centre is clamped next because zooming out widens the
  // rectangle, which may then cross an edge.
  s.crop.zoom = std::isnan(zoom) ? crop_min_zoom : std::clamp(zoom, crop_min_zoom, crop_max_zoom);
  crop_clamp_center(s.crop, s.image->width, s.image->height);
  crop_preview_render(s);
}

void crop_apply_tool(CropSession& s, CropTool tool) {
  switch (tool) {
    case CropTool::rotate_left:
    case CropTool::rotate_right:
      // A left turn is made as three right turns.
      s.image = to_handle(turn_rgba(*s.image, tool == CropTool::rotate_right ? 1 : 3));
      centre_at_zoom_one(s);
      break;
    // Mirror and flip keep the sides, so the zoom and centre remain valid and are left alone.
    case CropTool::mirror: s.image = to_handle(mirror_rgba(*s.image)); break;
    case CropTool::flip: s.image = to_handle(flip_rgba(*s.image)); break;
    case CropTool::reset:
      s.image = s.picked;
      centre_at_zoom_one(s);
      break;
    default: return;
  }
  crop_preview_render(s);
}

}  // namespace tegul::media
