/*
 * Turns a zoom and a centre into the part of the image to draw. derive gives the scale and visible
 * size that the other functions share; drags and wheel steps move the centre, then clamp it so the
 * visible part stays inside the image. The centre is kept as fractions of the image size.
 */
#include "media/zoom_pan.hpp"

#include <algorithm>
#include <cmath>
#include <limits>

namespace tegul::media {

namespace {

struct Derived {
  float scale;        // view pixels per image pixel
  float vis_w, vis_h; // visible image pixels
};

// The smaller of the two, leaving out a quotient that is not a number.
float smaller(float a, float b) {
  // 0 / 0 gives a NaN, and what std::min returns then depends on the order of its arguments.
  if (std::isnan(a)) return b;
  if (std::isnan(b)) return a;
  return std::min(a, b);
}

Derived derive(float zoom, float w, float h, float vw, float vh) {
  // Capped at 1 so that a small image is not enlarged at zoom 1.
  const float fit = smaller(smaller(vw / w, vh / h), 1.0f);
  const float scale = fit * zoom;
  return {scale, std::min(vw / scale, w), std::min(vh / scale, h)};
}

std::uint32_t saturate(float v) {
  // Written as a negation so that NaN also ends up as 0.
  if (!(v > 0)) return 0;
  if (v >= 4294967295.0f) return std::numeric_limits<std::uint32_t>::max();
  return static_cast<std::uint32_t>(v);
}

}  // namespace

void zoom_pan_clamp(ZoomPan& z, float w, float h, float vw, float vh) {
  const Derived d = derive(z.zoom, w, h, vw, vh);
  const float fx = d.vis_w / w, fy = d.vis_h / h;
  z.center.x = std::min(std::max(z.center.x, fx / 2), 1 - fx / 2);
  z.center.y = std::min(std::max(z.center.y, fy / 2), 1 - fy / 2);
}

ZoomPanRect zoom_pan_visible(const ZoomPan& z, float w, float h, float vw, float vh) {
  const Derived d = derive(z.zoom, w, h, vw, vh);
  const float left = std::clamp(z.center.x * w - d.vis_w / 2, 0.0f, std::max(0.0f, w - d.vis_w));
  const float top = std::clamp(z.center.y * h - d.vis_h / 2, 0.0f, std::max(0.0f, h - d.vis_h));
  ZoomPanRect r;
  r.width = std::max<std::uint32_t>(saturate(std::round(d.vis_w)), 1);
  r.height = std::max<std::uint32_t>(saturate(std::round(d.vis_h)), 1);
  const std::uint32_t w_px = saturate(w), h_px = saturate(h);
  // Position and width are rounded apart and may add up to one too many: in an image 7 wide, 3.5
  // and 3.5 both become 4, so x is held to 3.
  r.x = w_px >= r.width ? std::min(saturate(std::round(left)), w_px - r.width) : 0;
  r.y = h_px >= r.height ? std::min(saturate(std::round(top)), h_px - r.height) : 0;
  r.screen_width = d.vis_w * d.scale;
  r.screen_height = d.vis_h * d.scale;
  return r;
}

void zoom_pan_drag(ZoomPan& z, ViewPoint cursor, float w, float h, float vw, float vh) {
  if (z.dragging && z.cursor) {
    const float scale = derive(z.zoom, w, h, vw, vh).scale;
    z.center.x -= (cursor.x - z.cursor->x) / (w * scale);
    z.center.y -= (cursor.y - z.cursor->y) / (h * scale);
    zoom_pan_clamp(z, w, h, vw, vh);
  }
  z.cursor = cursor;
}

void zoom_pan_wheel(ZoomPan& z, float steps, float w, float h, float vw, float vh) {
  const float zoom = std::min(std::max(z.zoom * std::pow(zoom_pan_step, steps), 1.0f), zoom_pan_max_zoom);
  if (std::abs(zoom - z.zoom) < std::numeric_limits<float>::epsilon()) return;
  const float old_scale = derive(z.zoom, w, h, vw, vh).scale;
  const float new_scale = derive(zoom, w, h, vw, vh).scale;
  const ViewPoint offset = z.cursor ? ViewPoint{z.cursor->x - vw / 2, z.cursor->y - vh / 2} : ViewPoint{};
  // The point under the cursor is centre + offset / (size × scale); adding the difference between
  // the two scales keeps it in place.
  z.center.x += offset.x / (w * old_scale) - offset.x / (w * new_scale);
  z.center.y += offset.y / (h * old_scale) - offset.y / (h * new_scale);
  // Set before the clamp, which reads z.zoom to find the visible size.
  z.zoom = zoom;
  zoom_pan_clamp(z, w, h, vw, vh);
}

}  // namespace tegul::media
