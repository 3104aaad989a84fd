#pragma once
// The geometry of the media viewer's zoom and pan: the wheel zooms about the
// cursor, a drag with the button held moves the zoomed image, and the view
// asks which part of the image to draw and at what size.
//
// Image sizes (w, h) are in image pixels; view sizes (vw, vh) and cursor
// positions in the view's logical pixels, from its top-left corner. Images
// have at least one pixel each way.

#include <cstdint>
#include <optional>

namespace tegul::media {

struct ViewPoint {
  float x = 0, y = 0;
  friend bool operator==(const ViewPoint&, const ViewPoint&) = default;
};

struct ZoomPan {
  std::optional<ViewPoint> cursor;  // the last position seen over the view
  float zoom = 1.0f;                // 1 (fitted) to 8
  ViewPoint center{0.5f, 0.5f};     // the image point at the view's middle, as fractions of its size
  bool dragging = false;            // the button is held over the view
};

inline constexpr float zoom_pan_max_zoom = 8.0f;
inline constexpr float zoom_pan_step = 1.25f;

struct ZoomPanRect {
  std::uint32_t x = 0, y = 0, width = 0, height = 0;  // image pixels
  float screen_width = 0, screen_height = 0;          // view pixels
  friend bool operator==(const ZoomPanRect&, const ZoomPanRect&) = default;
};

// Keeps the visible part inside the image.
void zoom_pan_clamp(ZoomPan& z, float w, float h, float vw, float vh);
// The part of the image to draw and its size on screen.
ZoomPanRect zoom_pan_visible(const ZoomPan& z, float w, float h, float vw, float vh);
// A cursor move: moves the image with the cursor while dragging.
void zoom_pan_drag(ZoomPan& z, ViewPoint cursor, float w, float h, float vw, float vh);
// A wheel movement in steps (positive zooms in), about the cursor.
void zoom_pan_wheel(ZoomPan& z, float steps, float w, float h, float vw, float vh);

}  // namespace tegul::media
