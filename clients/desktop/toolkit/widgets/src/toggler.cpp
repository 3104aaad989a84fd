// Togglers and their default look.

#include <algorithm>

#include "tk/operation.hpp"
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
  Limits l = limits.width(width_);
  Size sw{2 * size_, size_};
  Size text{};
  if (!label_.empty()) {
    float room = std::max(0.f, l.max.width - sw.width - spacing_);
    text = label_.shape(tree.state<State>().label, room, ctx.theme.text_scale()).size();
  }
  float w = label_.empty() ? sw.width : text.width + spacing_ + sw.width;
  return l.resolve(width_, Length::shrink(), {w, std::max(sw.height, text.height)});
}

TogglerStatus Toggler::status(Layout layout, Cursor cursor) const {
  TogglerStatus s;
  s.toggled = toggled_;
  if (!on_toggle_) s.kind = TogglerStatus::Kind::Disabled;
  else if (cursor.is_over(layout.bounds())) s.kind = TogglerStatus::Kind::Hovered;
  return s;
}

void Toggler::draw(const Tree& tree, Painter& p, const Theme& theme, const InheritedStyle& style, Layout layout,
                   Cursor cursor, const Rect&) const {
  const Rect b = layout.bounds();
  const TogglerStyle s = style_(theme, status(layout, cursor));
  // The switch sits at the right end, the label at the left, both centred vertically.
  const Rect track{b.right() - 2 * size_, b.y + (b.height - size_) / 2, 2 * size_, size_};
  p.fill_quad({track, {s.track_border_color, s.track_border_width, Radius(size_ / 2)}, {}, false}, s.track);
  const float pad = size_ * std::clamp(s.padding_ratio, 0.f, 0.45f);
  const float d = size_ - 2 * pad;
  const Rect knob{toggled_ ? track.right() - pad - d : track.x + pad, track.y + pad, d, d};
  p.fill_quad({knob, {s.knob_border_color, s.knob_border_width, Radius(d / 2)}, {}, false}, s.knob);
  const Paragraph& text = tree.state<State>().label.paragraph;
  if (!label_.empty() && text)
    p.draw_paragraph(text, {b.x, b.y + (b.height - text.size().height) / 2}, s.text_color.value_or(style.text_color));
}

void Toggler::operate(Tree&, Layout layout, Operation& op) const {
  if (!label_.empty()) op.text(nullptr, layout.bounds(), label_.span.text);
}

Status Toggler::update(Tree&, const Event& event, Layout layout, Cursor cursor, Shell& shell, const Rect&) const {
  auto* press = mouse_event<ButtonPressed>(event);
  if (!press || press->button != MouseButton::Left || !on_toggle_ || !cursor.is_over(layout.bounds()))
    return Status::Ignored;
  shell.publish(on_toggle_(!toggled_));
  shell.capture_event();
  return Status::Captured;
}

Interaction Toggler::mouse_interaction(const Tree&, Layout layout, Cursor cursor, const Rect&) const {
  if (!cursor.is_over(layout.bounds())) return Interaction::None;
  return on_toggle_ ? Interaction::Pointer : Interaction::Idle;
}

}  // namespace widget
}  // namespace tk
