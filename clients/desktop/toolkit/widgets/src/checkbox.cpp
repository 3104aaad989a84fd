// Checkboxes and their default look.

#include <algorithm>

#include "tk/operation.hpp"
#include "tk/painter.hpp"
#include "tk/widget/checkbox.hpp"

namespace tk {

namespace style {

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
  Limits l = limits.width(width_);
  Size text{};
  if (!label_.empty()) {
    float room = std::max(0.f, l.max.width - size_ - spacing_);
    text = label_.shape(tree.state<State>().label, room, ctx.theme.text_scale()).size();
  }
  float w = label_.empty() ? size_ : size_ + spacing_ + text.width;
  return l.resolve(width_, Length::shrink(), {w, std::max(size_, text.height)});
}

CheckboxStatus Checkbox::status(Layout layout, Cursor cursor) const {
  CheckboxStatus s;
  s.checked = checked_;
  if (!on_toggle_) s.kind = CheckboxStatus::Kind::Disabled;
  else if (cursor.is_over(layout.bounds())) s.kind = CheckboxStatus::Kind::Hovered;
  return s;
}

void Checkbox::draw(const Tree& tree, Painter& p, const Theme& theme, const InheritedStyle& style, Layout layout,
                    Cursor cursor, const Rect&) const {
  const Rect b = layout.bounds();
  const CheckboxStyle s = style_(theme, status(layout, cursor));
  const Rect box{b.x, b.y + (b.height - size_) / 2, size_, size_};
  p.fill_quad({box, s.border, {}, false}, s.background);
  if (checked_) {
    // A tick drawn in the box's own units.
    auto at = [&](float x, float y) { return Point{box.x + x * size_, box.y + y * size_}; };
    Path tick;
    tick.move_to(at(0.24f, 0.52f)).line_to(at(0.42f, 0.70f)).line_to(at(0.77f, 0.32f));
    Stroke stroke;
    stroke.color = s.icon_color;
    stroke.width = std::max(1.5f, size_ * 0.12f);
    stroke.cap = Stroke::Cap::Round;
    stroke.join = Stroke::Join::Round;
    p.stroke_path(tick, stroke);
  }
  const Paragraph& text = tree.state<State>().label.paragraph;
  if (!label_.empty() && text)
    p.draw_paragraph(text, {box.right() + spacing_, b.y + (b.height - text.size().height) / 2},
                     s.text_color.value_or(style.text_color));
}

void Checkbox::operate(Tree&, Layout layout, Operation& op) const {
  if (!label_.empty()) op.text(nullptr, layout.bounds(), label_.span.text);
}

Status Checkbox::update(Tree&, const Event& event, Layout layout, Cursor cursor, Shell& shell, const Rect&) const {
  auto* press = mouse_event<ButtonPressed>(event);
  if (!press || press->button != MouseButton::Left || !on_toggle_ || !cursor.is_over(layout.bounds()))
    return Status::Ignored;
  shell.publish(on_toggle_(!checked_));
  shell.capture_event();
  return Status::Captured;
}

Interaction Checkbox::mouse_interaction(const Tree&, Layout layout, Cursor cursor, const Rect&) const {
  if (!cursor.is_over(layout.bounds())) return Interaction::None;
  return on_toggle_ ? Interaction::Pointer : Interaction::Idle;
}

}  // namespace widget
}  // namespace tk
