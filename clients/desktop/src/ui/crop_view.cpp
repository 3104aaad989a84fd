#include "ui/crop_view.hpp"

#include <algorithm>
#include <cmath>
#include <limits>

namespace tegul::ui {

namespace {

constexpr float zoomed_in_from = 1.0000001f;

// The smaller of two quotients, leaving out one that is not a number.
float smaller(float a, float b) {
  if (std::isnan(a)) return b;
  if (std::isnan(b)) return a;
  return std::min(a, b);
}

}  // namespace

bool crop_zoomed_in(float zoom) { return zoom > zoomed_in_from; }

std::uint32_t crop_percent(float zoom, tk::Size picture, tk::Size area) {
  const float fit = smaller(area.width / picture.width, area.height / picture.height);
  const double percent = std::round(static_cast<double>(std::min(fit, 1.0f)) * zoom * 100.0);
  if (!(percent > 0)) return 0;
  if (percent >= 4294967040.0) return std::numeric_limits<std::uint32_t>::max();
  return static_cast<std::uint32_t>(percent);
}

float crop_wheel_lines(tk::ScrollDelta delta) {
  return delta.unit == tk::ScrollDelta::Unit::Pixels ? delta.y / 40.0f : delta.y;
}

tk::Interaction crop_pointer(const media::ZoomPan& zoom) {
  if (zoom.dragging) return tk::Interaction::Grabbing;
  if (crop_zoomed_in(zoom.zoom)) return tk::Interaction::Grab;
  return tk::Interaction::None;
}

}  // namespace tegul::ui
