#pragma once
// The one drawing interface widgets paint through. The light renderer and the
// rich renderer both implement it.

#include <functional>

#include "tk/color.hpp"
#include "tk/geometry.hpp"
#include "tk/image.hpp"
#include "tk/text.hpp"

namespace tk {

struct Quad {
  Rect bounds;
  Border border{};
  Shadow shadow{};
  bool snap = true;  // round the edges to whole pixels
};

struct ImageDraw {
  FilterMethod filter = FilterMethod::Linear;
  float opacity = 1;
  Radius radius{};
  std::optional<Rect> source;  // a crop of the image, in image pixels
};

class Painter {
 public:
  virtual ~Painter() = default;

  virtual void fill_quad(const Quad& quad, const Background& background) = 0;
  virtual void draw_paragraph(const Paragraph& text, Point top_left, Color color) = 0;
  virtual void draw_image(const Image& image, Rect bounds, const ImageDraw& how) = 0;

  // Everything drawn until the matching pop is clipped to the rectangle
  // (rounded by the radii when given).
  virtual void push_clip(Rect bounds, Radius radius = {}) = 0;
  virtual void pop_clip() = 0;
  virtual void push_transform(const Transformation& t) = 0;
  virtual void pop_transform() = 0;
  // A layer composed at once when popped, with the given opacity.
  virtual void push_layer(Rect bounds, float opacity = 1) = 0;
  virtual void pop_layer() = 0;

  void with_clip(Rect bounds, const std::function<void()>& draw, Radius radius = {}) {
    push_clip(bounds, radius);
    draw();
    pop_clip();
  }
  void with_transform(const Transformation& t, const std::function<void()>& draw) {
    push_transform(t);
    draw();
    pop_transform();
  }
  void with_layer(Rect bounds, const std::function<void()>& draw, float opacity = 1) {
    push_layer(bounds, opacity);
    draw();
    pop_layer();
  }
};

}  // namespace tk
