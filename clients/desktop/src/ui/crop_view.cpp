/*
 * Does the arithmetic behind the picture area: the percent label, wheel steps, the pointer's
 * shape, and which image to draw from with which source rectangle. The functions are pure; zoom
 * and pan come in from the caller. Button and open hand share one zoom test, so they appear
 * together.
 */
#include "ui/crop_view.hpp"

#include <algorithm>
#include <cmath>
#include <limits>

namespace tegul::ui {

namespace {

// The next float above 1, so a zoom one rounding step off 1 still counts as not zoomed in.
constexpr float zoomed_in_from = 1.0000001f;

// The smaller of two quotients, leaving out one that is not a number.
float smaller(float a, float b) {
  // A side that is 0 in both area and picture gives 0/0, which is not a number; the other side
  // then decides.
  if (std::isnan(a)) return b;
  if (std::isnan(b)) return a;
  return std::min(a, b);
}

}  // namespace

bool crop_zoomed_in(float zoom) { return zoom > zoomed_in_from; }

std::uint32_t crop_percent(float zoom, tk::Size picture, tk::Size area) {
  // A 4000 x 2000 picture in a 1000 x 800 area gives 0.25 and 0.4, so the fit is 0.25, and a zoom
  // of 2 shows 50 percent.
  const float fit = smaller(area.width / picture.width, area.height / picture.height);
  const double percent = std::round(static_cast<double>(std::min(fit, 1.0f)) * zoom * 100.0);
  // Written as a negation so that a result that is not a number also gives 0.
  if (!(percent > 0)) return 0;
  // Converting a value outside the u32 range is undefined in C++, so large ones are caught before
  // the cast.
  if (percent >= 4294967040.0) return std::numeric_limits<std::uint32_t>::max();
  return static_cast<std::uint32_t>(percent);
}

float crop_wheel_lines(tk::ScrollDelta delta) {
  return delta.unit == tk::ScrollDelta::Unit::Pixels ? delta.y / 40.0f : delta.y;
}

CropDrawn crop_drawn(const CropPicture& picture, const media::ZoomPanRect& shown) {
  const tk::Rect part{static_cast<float>(shown.x), static_cast<float>(shown.y), static_cast<float>(shown.width),
                      static_cast<float>(shown.height)};
  const auto own = static_cast<float>(picture.width);
  const tk::Size copy = picture.image.dimensions().value_or(tk::Size{own, static_cast<float>(picture.height)});
  // The part's width is turned into the copy's pixels first: 2000 of 4000 pixels in a copy 1000
  // wide are 500, and shown 800 wide they would be enlarged.
  const bool enlarged = own > 0 && part.width * copy.width / own < shown.screen_width;
  const tk::Image& drawn = enlarged && picture.detail ? *picture.detail : picture.image;
  const tk::Size size = drawn.dimensions().value_or(copy);
  if (own <= 0 || picture.height == 0 || size.width == own) return {drawn, part};
  // The part is in the full picture's pixels, so it is scaled to the chosen image: at a quarter of
  // the size, x 400 becomes 100.
  const float sx = size.width / own, sy = size.height / static_cast<float>(picture.height);
  return {drawn, {part.x * sx, part.y * sy, part.width * sx, part.height * sy}};
}

tk::Interaction crop_pointer(const media::ZoomPan& zoom) {
  if (zoom.dragging) return tk::Interaction::Grabbing;
  if (crop_zoomed_in(zoom.zoom)) return tk::Interaction::Grab;
  return tk::Interaction::None;
}

}  // namespace tegul::ui
