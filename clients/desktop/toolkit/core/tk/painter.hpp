#pragma once
// The one drawing interface widgets paint through. Frames are recorded
// into display lists (tk/display_list.hpp) that the renderers replay.

#include <functional>
#include <optional>
#include <vector>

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
  // Its copy at the size shown is made on a worker thread when it is new
  // and would take a while: meanwhile the window keeps showing the frame
  // before (a photograph opening in a viewer that shows it is loading).
  bool made_aside = false;
};

// A shape of straight and curved segments, for canvases.
class Path {
 public:
  struct Segment {
    enum class Kind : std::uint8_t { Move, Line, Quad, Cubic, Close };
    Kind kind;
    Point points[3]{};  // controls, then the end point
  };
  Path& move_to(Point p);
  Path& line_to(Point p);
  Path& quad_to(Point control, Point to);
  Path& cubic_to(Point c1, Point c2, Point to);
  // An arc of a circle from angle start to angle end (radians, clockwise
  // from the positive x axis, as the y axis points down).
  Path& arc(Point center, float radius, float start, float end);
  Path& rectangle(Rect r);
  Path& rounded_rectangle(Rect r, Radius radius);
  Path& circle(Point center, float radius);
  Path& close();
  // Every point mapped through the transformation.
  Path transformed(const Transformation& t) const;
  const std::vector<Segment>& segments() const { return segments_; }
  bool empty() const { return segments_.empty(); }
  friend bool operator==(const Path&, const Path&);

 private:
  std::vector<Segment> segments_;
};

struct Stroke {
  enum class Cap : std::uint8_t { Butt, Round, Square };
  enum class Join : std::uint8_t { Miter, Round, Bevel };
  Color color = Color::black();
  float width = 1;
  Cap cap = Cap::Butt;
  Join join = Join::Miter;
  std::vector<float> dash;  // lengths of dashes and gaps in turn; empty: solid
  float dash_offset = 0;
  // A solid line with round ends and corners (marks and line icons).
  static Stroke round(Color color, float width) { return {color, width, Cap::Round, Join::Round, {}, 0}; }
  friend bool operator==(const Stroke&, const Stroke&) = default;
};

class Painter {
 public:
  virtual ~Painter() = default;

  virtual void fill_quad(const Quad& quad, const Background& background) = 0;
  // The paragraph's spans without a colour of their own take the colour.
  virtual void draw_paragraph(const Paragraph& text, Point top_left, Color color) = 0;
  virtual void draw_image(const Image& image, Rect bounds, const ImageDraw& how) = 0;
  virtual void fill_path(const Path& path, const Background& fill) = 0;
  virtual void stroke_path(const Path& path, const Stroke& stroke) = 0;

  // Everything drawn until the matching pop is clipped to the rectangle
  // (rounded by the radii when given).
  virtual void push_clip(Rect bounds, Radius radius = {}) = 0;
  virtual void pop_clip() = 0;
  virtual void push_transform(const Transformation& t) = 0;
  virtual void pop_transform() = 0;
  // An offscreen layer covering the bounds, composed at once when popped
  // with the given opacity (group opacity: overlapping parts do not add up).
  virtual void push_layer(Rect bounds, float opacity = 1) = 0;
  virtual void pop_layer() = 0;
  // Scrolled content: clipped to the bounds and moved by the offset. Drawn
  // this way (rather than at moved coordinates) a scroll moves the pixels
  // already shown and draws only what came into view.
  virtual void push_scroll(Rect bounds, Vector offset) {
    push_clip(bounds);
    push_transform(Transformation::translate(offset));
  }
  virtual void pop_scroll() {
    pop_transform();
    pop_clip();
  }

  // Draws what draw draws after everything else of the current scope: when
  // the innermost clip, transform or layer open now is closed, or where the
  // drawing's owner flushes (between a stack's layers, after a window's
  // content). Content floating above its neighbours is drawn so. Painters
  // that do not keep it draw it at once.
  virtual void defer(std::function<void()> draw) { draw(); }
  // Draws now what was deferred in the current scope.
  virtual void flush_deferred() {}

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

// Draws the box of a container or button style: its shadow, background and
// border. Draws nothing when all three are invisible.
void draw_background(Painter& p, Rect bounds, const std::optional<Background>& background, const Border& border,
                     const Shadow& shadow, bool snap = true);

}  // namespace tk
