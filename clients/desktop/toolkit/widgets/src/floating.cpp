// Floating elements.

#include <cmath>

#include "tk/painter.hpp"
#include "tk/widget/floating.hpp"

namespace tk::widget {

// Shows its child scaled about its centre and shifted, without changing the layout. Drawing
// applies the transform, while the pointer goes through its inverse before the child sees it, so
// both must come from the same transform of the same bounds. When nothing floats, drawing and
// pointer pass straight through.
Transformation Floating::transform(Rect b) const {
  // Values that are not numbers leave the content where it is.
  auto finite = [](float v, float otherwise) { return std::isfinite(v) ? v : otherwise; };
  const Vector shift{finite(translation_.x, 0), finite(translation_.y, 0)};
  return Transformation::scale_about(finite(scale_, 1), b.center()).then(Transformation::translate(shift));
}

Cursor Floating::moved(Cursor c, Rect bounds) const {
  if (!floats() || !c.position) return c;
  const Transformation t = transform(bounds);
  // At this scale nothing is drawn and the transform cannot be undone, so the child gets no
  // pointer.
  if (t.scale <= 0) return Cursor::unavailable();
  // With scale 2 about (50, 50) and a shift of (10, 0), a pointer at (80, 50) becomes (60, 50).
  c.position = t.invert(*c.position);
  return c;
}

void Floating::draw(const Tree& tree, Painter& p, const Theme& theme, const InheritedStyle& style, Layout layout,
                    Cursor cursor, const Rect& viewport) const {
  if (!floats()) return draw_content(tree, p, theme, style, layout, cursor, viewport);
  const Transformation t = transform(layout.bounds());
  if (t.scale <= 0) return;
  // What shows of the view, in the content's own coordinates.
  const Point from = t.invert(viewport.position());
  const Rect seen{from.x, from.y, viewport.width / t.scale, viewport.height / t.scale};
  // Above the neighbours: drawn once the rest of the scope is.
  p.defer([this, &tree, &p, &theme, inherited = style, layout, cursor = moved(cursor, layout.bounds()), seen, t] {
    p.with_transform(t, [&] { draw_content(tree, p, theme, inherited, layout, cursor, seen); });
  });
}

Status Floating::update(Tree& tree, const Event& event, Layout layout, Cursor cursor, Shell& shell,
                        const Rect& viewport) const {
  return SingleChild::update(tree, event, layout, moved(cursor, layout.bounds()), shell, viewport);
}

Interaction Floating::mouse_interaction(const Tree& tree, Layout layout, Cursor cursor, const Rect& viewport) const {
  return SingleChild::mouse_interaction(tree, layout, moved(cursor, layout.bounds()), viewport);
}

}  // namespace tk::widget
