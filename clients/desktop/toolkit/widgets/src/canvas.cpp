// Canvases: frames, recorded drawings and their caches.

#include "tk/widget/canvas.hpp"

namespace tk {

namespace paint {

// Records drawing calls into a display list that can be kept and replayed, and shows a program's
// drawing inside a widget's bounds. A Frame made from a size alone writes to its own list, which
// into_geometry hands over as a Geometry. Cache keeps one such Geometry and runs the drawing
// function again only after a clear or a change of size. Canvas instead gives its frame the
// painter it is drawn with, so its program runs at each draw.
Frame::Frame(Size size) : size_(size), list_(std::make_shared<DisplayList>()), painter_(list_.get()) {}

void Frame::fill(const Path& path, const Background& fill) { painter_->fill_path(path, fill); }

void Frame::fill_rectangle(Rect r, const Background& fill) { painter_->fill_quad({r, {}, {}, false}, fill); }

void Frame::stroke(const Path& path, const Stroke& stroke) { painter_->stroke_path(path, stroke); }

void Frame::fill_text(const Text& text) {
  // Laid out without wrapping or a width limit, then aligned in a room of zero, so the position is
  // the point the text is aligned to and not the corner of a box.
  TextSpec spec{text.content, text.font, text.size, text.line_height, Alignment::Start, Wrapping::None};
  Paragraph p = layout_text(spec, infinite);
  if (!p) return;
  Size s = p.size();
  painter_->draw_paragraph(p, {text.position.x + align_offset(text.align_x, 0, s.width),
                               text.position.y + align_offset(text.align_y, 0, s.height)},
                           text.color);
}

void Frame::draw_image(const Image& image, Rect bounds, const ImageDraw& how) {
  painter_->draw_image(image, bounds, how);
}

void Frame::draw(const Geometry& geometry) {
  if (geometry.list()) replay(*geometry.list(), *painter_);
}

void Frame::with_transform(const Transformation& t, const std::function<void()>& fn) {
  painter_->with_transform(t, fn);
}

void Frame::with_clip(Rect r, const std::function<void()>& fn) { painter_->with_clip(r, fn); }

void Frame::with_opacity(float opacity, const std::function<void()>& fn) {
  // The layer covers the frame's own size from its origin, whatever fn draws.
  painter_->with_layer({0, 0, size_.width, size_.height}, fn, opacity);
}

// Callable only on an expiring frame, since it gives the list away.
Geometry Frame::into_geometry() && { return Geometry(std::move(list_)); }

struct Cache::Kept {
  std::optional<Geometry> geometry;
  Size size;
};

Cache::Cache() : kept_(std::make_shared<Kept>()) {}

Geometry Cache::draw(Size size, const std::function<void(Frame&)>& draw) const {
  // Only the size is compared. A change in what the function would draw goes unnoticed until clear
  // is called.
  if (kept_->geometry && kept_->size == size) return *kept_->geometry;
  Frame frame(size);
  draw(frame);
  kept_->geometry = std::move(frame).into_geometry();
  kept_->size = size;
  return *kept_->geometry;
}

void Cache::clear() const { kept_->geometry.reset(); }

}  // namespace paint

namespace widget {

Size Canvas::layout(Tree&, const Limits& limits, const LayoutContext&) const {
  return limits.width(width_).height(height_).resolve(width_, height_, {});
}

void Canvas::draw(const Tree&, Painter& p, const Theme& theme, const InheritedStyle&, Layout layout, Cursor,
                  const Rect&) const {
  const Rect b = layout.bounds();
  // The program is not run for an empty area, so it can divide by the frame's width or height.
  if (!program_ || b.width <= 0 || b.height <= 0) return;
  // The program draws from its own origin: on a canvas at (30, 40), its point (5, 5) lands at (35,
  // 45).
  p.with_transform(Transformation::translate({b.x, b.y}), [&] {
    paint::Frame frame(b.size(), p);
    program_(frame, theme);
  });
}

}  // namespace widget
}  // namespace tk
