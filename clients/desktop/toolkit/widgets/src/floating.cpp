// Floating elements.

#include <cmath>

#include "tk/overlay.hpp"
#include "tk/painter.hpp"
#include "tk/widget/floating.hpp"

namespace tk::widget {

namespace {

// The content drawn transformed above everything else, within the area
// that shows the floating element. It takes no events itself: the content
// takes them in place, through the same transformation.
class Floated final : public Overlay {
 public:
  Floated(const Floating& f, const Tree& tree, Layout layout, Rect clip)
      : floating_(f), tree_(tree), layout_(layout), clip_(clip) {}
  void layout(const LayoutContext&, Size) override {}
  void draw(Painter& p, const Theme& theme, const InheritedStyle& style, Cursor cursor) const override {
    const Transformation t = floating_.transform(layout_.bounds());
    if (t.scale <= 0) return;
    if (cursor.position) cursor.position = t.invert(*cursor.position);
    // What shows of the clip, in the content's own coordinates.
    const Point from = t.invert(clip_.position());
    const Rect seen{from.x, from.y, clip_.width / t.scale, clip_.height / t.scale};
    p.with_clip(clip_, [&] {
      p.with_transform(t, [&] {
        floating_.content_.widget().draw(tree_.children()[0], p, theme, style, layout_.child(0), cursor, seen);
      });
    });
  }
  bool is_over(Point) const override { return false; }
  float index() const override { return 0.5f; }

 private:
  const Floating& floating_;
  const Tree& tree_;
  Layout layout_;
  Rect clip_;
};

}  // namespace

Transformation Floating::transform(Rect b) const {
  // Values that are not numbers leave the content where it is.
  auto finite = [](float v, float otherwise) { return std::isfinite(v) ? v : otherwise; };
  const Vector shift{finite(translation_.x, 0), finite(translation_.y, 0)};
  return Transformation::scale_about(finite(scale_, 1), b.center()).then(Transformation::translate(shift));
}

Cursor Floating::moved(Cursor c, Rect bounds) const {
  if (!floats() || !c.position) return c;
  const Transformation t = transform(bounds);
  if (t.scale <= 0) return Cursor::unavailable();
  c.position = t.invert(*c.position);
  return c;
}

void Floating::draw(const Tree& tree, Painter& p, const Theme& theme, const InheritedStyle& style, Layout layout,
                    Cursor cursor, const Rect& viewport) const {
  if (!floats()) draw_content(tree, p, theme, style, layout, cursor, viewport);
}

Status Floating::update(Tree& tree, const Event& event, Layout layout, Cursor cursor, Shell& shell,
                        const Rect& viewport) const {
  return SingleChild::update(tree, event, layout, moved(cursor, layout.bounds()), shell, viewport);
}

Interaction Floating::mouse_interaction(const Tree& tree, Layout layout, Cursor cursor, const Rect& viewport) const {
  return SingleChild::mouse_interaction(tree, layout, moved(cursor, layout.bounds()), viewport);
}

std::unique_ptr<Overlay> Floating::overlay(Tree& tree, Layout layout, const Rect& viewport) const {
  auto inner = SingleChild::overlay(tree, layout, viewport);
  if (!floats()) return inner;
  std::vector<std::unique_ptr<Overlay>> both;
  both.push_back(std::make_unique<Floated>(*this, tree, layout, viewport));
  both.push_back(std::move(inner));
  return overlay_group(std::move(both));
}

}  // namespace tk::widget
