// Checkboxes and their default look.

#include <algorithm>

#include "tk/painter.hpp"
#include "tk/widget/checkbox.hpp"

namespace tk {

namespace style {

// Draws a square box with an optional tick and a label beside it. On each draw, the look and the
// checked flag form a status, the style function turns it into colors, and the box, tick and label
// are painted from those. The same size_ gives the room kept in layout and the box painted in
// draw, so the two must stay in step.
CheckboxStyle primary_checkbox(const Theme& theme, CheckboxStatus status) {
  const auto& ext = theme.extended();
  const bool hovered = status.kind == CheckboxStatus::Kind::Hovered;
  CheckboxStyle s;
  s.border.width = 1;
  s.border.radius = 2;
  if (status.checked) {
    Color fill = hovered ? ext.primary.base.color.lightened(0.14f) : ext.primary.base.color;
    s.background = fill;
    s.border.color = fill;
    s.icon_color = ext.primary.base.text;
  } else {
    s.background = hovered ? ext.background.weak.color : ext.background.base.color;
    s.border.color = ext.background.strong.color;
    s.icon_color = ext.primary.base.text;
  }
  // Comes last so that it replaces the colors chosen above. Only this case sets a text color;
  // otherwise the label takes the inherited one.
  if (status.kind == CheckboxStatus::Kind::Disabled) {
    s.background = status.checked ? ext.background.strong.color : ext.background.weak.color;
    s.border.color = ext.background.strong.color;
    s.icon_color = ext.background.strong.text;
    s.text_color = theme.palette().text.with_alpha(theme.palette().text.a * 0.5f);
  }
  return s;
}

}  // namespace style

namespace widget {

Size Checkbox::layout(Tree& tree, const Limits& limits, const LayoutContext& ctx) const {
  return layout_beside(tree, limits, ctx, {size_, size_});
}

void Checkbox::draw(const Tree& tree, Painter& p, const Theme& theme, const InheritedStyle& style, Layout layout,
                    Cursor cursor, const Rect&) const {
  const Rect b = layout.bounds();
  const CheckboxStyle s = style_(theme, {look(layout, cursor), on_});
  // The box is centred on the height of the row: 16 in a row of 24 starts 4 down.
  const Rect box{b.x, b.y + (b.height - size_) / 2, size_, size_};
  p.fill_quad({box, s.border, {}, false}, s.background);
  if (on_) {
    // A tick drawn in the box's own units.
    auto at = [&](float x, float y) { return Point{box.x + x * size_, box.y + y * size_}; };
    Path tick;
    tick.move_to(at(0.24f, 0.52f)).line_to(at(0.42f, 0.70f)).line_to(at(0.77f, 0.32f));
    // The stroke grows with the box, 2.4 at a size of 20, but is never thinner than 1.5, which is
    // reached below 12.5.
    p.stroke_path(tick, Stroke::round(s.icon_color, std::max(1.5f, size_ * 0.12f)));
  }
  draw_label(tree, p, box.right() + spacing_, b, s.text_color.value_or(style.text_color));
}

}  // namespace widget
}  // namespace tk
