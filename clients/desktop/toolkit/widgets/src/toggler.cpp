// Togglers and their default look.

#include <algorithm>

#include "tk/painter.hpp"
#include "tk/widget/toggler.hpp"

namespace tk {

namespace style {

TogglerStyle toggler(const Theme& theme, TogglerStatus status) {
  const auto& ext = theme.extended();
  TogglerStyle s;
  const bool hovered = status.kind == TogglerStatus::Kind::Hovered;
  if (status.toggled) {
    s.track = hovered ? ext.primary.base.color.lightened(0.14f) : ext.primary.base.color;
    s.knob = ext.primary.base.text;
  } else {
    s.track = hovered ? ext.background.strong.color : ext.background.weak.color.mixed(ext.background.strong.color, 0.5f);
    // A light knob on the grey track, in light and dark themes alike.
    s.knob = ext.is_dark ? theme.palette().text : ext.background.base.color;
  }
  if (status.kind == TogglerStatus::Kind::Disabled) {
    s.track = ext.background.weak.color;
    s.knob = ext.background.strong.color;
  }
  return s;
}

}  // namespace style

namespace widget {

Size Toggler::layout(Tree& tree, const Limits& limits, const LayoutContext& ctx) const {
  return layout_beside(tree, limits, ctx, {2 * size_, size_});
}

void Toggler::draw(const Tree& tree, Painter& p, const Theme& theme, const InheritedStyle& style, Layout layout,
                   Cursor cursor, const Rect&) const {
  const Rect b = layout.bounds();
  const TogglerStyle s = style_(theme, {look(layout, cursor), on_});
  // The switch sits at the right end, the label at the left, both centred vertically.
  const Rect track{b.right() - 2 * size_, b.y + (b.height - size_) / 2, 2 * size_, size_};
  p.fill_quad({track, {s.track_border_color, s.track_border_width, Radius(size_ / 2)}, {}, false}, s.track);
  const float pad = size_ * std::clamp(s.padding_ratio, 0.f, 0.45f);
  const float d = size_ - 2 * pad;
  const Rect knob{on_ ? track.right() - pad - d : track.x + pad, track.y + pad, d, d};
  p.fill_quad({knob, {s.knob_border_color, s.knob_border_width, Radius(d / 2)}, {}, false}, s.knob);
  draw_label(tree, p, b.x, b, s.text_color.value_or(style.text_color));
}

}  // namespace widget
}  // namespace tk
