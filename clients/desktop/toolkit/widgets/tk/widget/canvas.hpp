#pragma once
// A canvas: a program's own drawing in the canvas's bounds (line icons,
// marks, doodles). The program draws into a Frame sized like the canvas,
// in the canvas's own coordinates: paths filled or stroked (dashed too),
// rectangles, texts and pictures, under transformations, clips and group
// opacity. Drawing runs whenever the canvas is drawn; a program that draws
// a lot keeps a Cache and draws through it, which records once and hands
// the recording back until the size changes or the cache is cleared.

#include <functional>
#include <memory>
#include <string>

#include "tk/builder.hpp"
#include "tk/display_list.hpp"
#include "tk/theme.hpp"

namespace tk {

namespace paint {

// Something drawn once, drawn again wherever it is needed. Cheap to copy.
class Geometry {
 public:
  Geometry() = default;
  explicit Geometry(std::shared_ptr<const DisplayList> list) : list_(std::move(list)) {}
  const DisplayList* list() const { return list_.get(); }

 private:
  std::shared_ptr<const DisplayList> list_;
};

// A text on a canvas, placed against its position by the alignments.
struct Text {
  std::string content;
  Point position;
  Color color = Color::black();
  float size = 16;  // pixels, unscaled
  Font font;
  float line_height = 1.3f;
  Alignment align_x = Alignment::Start, align_y = Alignment::Start;
};

class Frame {
 public:
  // A frame that records, for into_geometry.
  explicit Frame(Size size);
  // A frame that draws straight onto a painter (its origin at the painter's).
  Frame(Size size, Painter& onto) : size_(size), painter_(&onto) {}
  Size size() const { return size_; }
  float width() const { return size_.width; }
  float height() const { return size_.height; }
  Point center() const { return {size_.width / 2, size_.height / 2}; }

  void fill(const Path& path, const Background& fill);
  void fill_rectangle(Rect r, const Background& fill);
  void stroke(const Path& path, const Stroke& stroke);
  void fill_text(const Text& text);
  void draw_image(const Image& image, Rect bounds, const ImageDraw& how = {});
  // A recorded drawing, under the current transformation.
  void draw(const Geometry& geometry);

  // What fn draws: transformed (scale and translation), clipped to a
  // rectangle, or composed as a group at an opacity.
  void with_transform(const Transformation& t, const std::function<void()>& fn);
  void with_clip(Rect r, const std::function<void()>& fn);
  void with_opacity(float opacity, const std::function<void()>& fn);

  // What a recording frame drew; empty for one that drew straight on.
  Geometry into_geometry() &&;

 private:
  Size size_;
  std::shared_ptr<DisplayList> list_;  // when recording
  Painter* painter_;
};

// Keeps what a program drew until asked to draw anew. Copies share one cache.
class Cache {
 public:
  Cache();
  // The drawing kept for this size; draw records a new one when there is
  // none, the size changed or the cache was cleared.
  Geometry draw(Size size, const std::function<void(Frame&)>& draw) const;
  // The next draw records anew (call when what the drawing shows changed).
  void clear() const;

 private:
  struct Kept;
  std::shared_ptr<Kept> kept_;
};

}  // namespace paint

// What a canvas shows: drawn into a frame of the canvas's size, with the theme.
using CanvasProgram = std::function<void(paint::Frame&, const Theme&)>;

namespace widget {

class Canvas final : public Widget {
 public:
  explicit Canvas(CanvasProgram program) : program_(std::move(program)) {}
  CanvasProgram program_;
  Length width_ = Length::fill(), height_ = Length::fill();

  Lengths size() const override { return {width_, height_}; }
  bool shows_overlay() const override { return false; }
  bool takes_redraws() const override { return false; }
  Size layout(Tree& tree, const Limits& limits, const LayoutContext& ctx) const override;
  void draw(const Tree& tree, Painter& p, const Theme& theme, const InheritedStyle& style, Layout layout,
            Cursor cursor, const Rect& viewport) const override;
};

}  // namespace widget

class Canvas : public PlainBuilder<widget::Canvas, Canvas>, public with::Size<Canvas> {
 public:
  explicit Canvas(CanvasProgram program) : PlainBuilder(std::make_shared<widget::Canvas>(std::move(program))) {}
};
inline Canvas canvas(CanvasProgram program) { return Canvas(std::move(program)); }

}  // namespace tk
