// What togglers and checkboxes share.

#include <algorithm>

#include "tk/operation.hpp"
#include "tk/painter.hpp"
#include "tk/theme.hpp"
#include "tk/widget/switchable.hpp"

namespace tk::widget {

// Gives a control with a label its size, its label, its look and its response to a press. Layout
// shapes the label into the tree's State, and draw_label paints it from there, so layout has to
// run first. A press publishes on_toggle_ with the flipped value and leaves on_ as it is. Without
// on_toggle_ the widget is disabled.
Size Switchable::layout_beside(Tree& tree, const Limits& limits, const LayoutContext& ctx, Size control) const {
  Limits l = limits.width(width_);
  Size text{};
  if (!label_.text.empty()) {
    ParagraphSpec spec{{&label_, 1}, label_hash_, font_, text_size_, line_height_, Alignment::Start, Wrapping::Word, 1};
    // What is left for the text: 200 less a control of 16 and spacing of 8 is 176, and never below
    // 0.
    float room = std::max(0.f, l.max.width - control.width - spacing_);
    text = shape_kept(tree.state<State>().label, spec, room, ctx.theme.text_scale()).size();
  }
  // Without a label the spacing goes too.
  float w = label_.text.empty() ? control.width : control.width + spacing_ + text.width;
  return l.resolve(width_, Length::shrink(), {w, std::max(control.height, text.height)});
}

void Switchable::draw_label(const Tree& tree, Painter& p, float x, Rect b, Color color) const {
  const Paragraph& text = tree.state<State>().label.paragraph;
  if (!label_.text.empty() && text) p.draw_paragraph(text, {x, b.y + (b.height - text.size().height) / 2}, color);
}

SwitchLook Switchable::look(Layout layout, Cursor cursor) const {
  if (!on_toggle_) return SwitchLook::Disabled;
  return cursor.is_over(layout.bounds()) ? SwitchLook::Hovered : SwitchLook::Active;
}

void Switchable::operate(Tree&, Layout layout, Operation& op) const {
  if (!label_.text.empty()) op.text(nullptr, layout.bounds(), label_.text);
}

Status Switchable::update(Tree&, const Event& event, Layout layout, Cursor cursor, Shell& shell, const Rect&) const {
  auto* press = mouse_event<ButtonPressed>(event);
  // The whole bounds take the press, label included.
  if (!press || press->button != MouseButton::Left || !on_toggle_ || !cursor.is_over(layout.bounds()))
    return Status::Ignored;
  shell.publish(on_toggle_(!on_));
  shell.capture_event();
  return Status::Captured;
}

Interaction Switchable::mouse_interaction(const Tree&, Layout layout, Cursor cursor, const Rect&) const {
  if (!cursor.is_over(layout.bounds())) return Interaction::None;
  // A disabled one answers Idle rather than None, so a Stack still counts it as interactive and
  // hides the cursor from the layers below.
  return on_toggle_ ? Interaction::Pointer : Interaction::Idle;
}

}  // namespace tk::widget
