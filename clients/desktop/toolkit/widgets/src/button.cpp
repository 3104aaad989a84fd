// Buttons and their default looks.

#include "tk/operation.hpp"
#include "tk/painter.hpp"
#include "tk/widget/button.hpp"

namespace tk {

namespace style {

// Wraps one child in a padded, pressable box and publishes a message when a left press that began
// on it is released over it. The held state lives in the tree: update sets and clears it, and
// status reads it back while drawing, so update asks for a redraw at both changes. On draw, the
// status goes through the style function, and the style it returns becomes the box behind the
// child. Without a message to publish, the button counts as disabled and starts no press.
ButtonStyle primary_button(const Theme& theme, ButtonStatus status) {
  const auto& pair = theme.extended().primary.base;
  ButtonStyle s;
  s.text_color = pair.text;
  s.border.radius = 2;
  switch (status) {
    case ButtonStatus::Active: s.background = pair.color; break;
    case ButtonStatus::Hovered: s.background = pair.color.lightened(0.14f); break;
    case ButtonStatus::Pressed: s.background = pair.color.darkened(0.09f); break;
    case ButtonStatus::Disabled:
      // The fade multiplies the alpha the color already has, so a pair color at 0.8 ends at 0.4
      // rather than at a flat 0.5.
      s.background = pair.color.with_alpha(pair.color.a * 0.5f);
      s.text_color = pair.text.with_alpha(pair.text.a * 0.5f);
      break;
  }
  return s;
}

// Only the text color follows the status. Pressed looks the same as Active, and the background
// stays at the ButtonStyle default.
ButtonStyle text_button(const Theme& theme, ButtonStatus status) {
  Color text = theme.palette().text;
  ButtonStyle s;
  s.text_color = text;
  if (status == ButtonStatus::Hovered) s.text_color = text.with_alpha(text.a * 0.8f);
  if (status == ButtonStatus::Disabled) s.text_color = text.with_alpha(text.a * 0.5f);
  return s;
}

}  // namespace style

namespace widget {

Size Button::layout(Tree& tree, const Limits& limits, const LayoutContext& ctx) const {
  Limits l = limits.width(width_).height(height_);
  // The child gets the room inside the padding with no minimum, so it may be smaller than the
  // button. The padding is added back for the final size: a 60 by 20 child with 8 on each side
  // asks for 76 by 36.
  Size child = layout_content(tree, l.shrink(padding_).loose(), ctx);
  Size size = l.resolve(width_, height_, child.expand(padding_.horizontal(), padding_.vertical()));
  tree.children()[0].move_to({padding_.left, padding_.top});
  return size;
}

ButtonStatus Button::status(const Tree& tree, Layout layout, Cursor cursor) const {
  if (!on_press_) return ButtonStatus::Disabled;
  // A held button shows Pressed only while the pointer is over it. Dragged off it looks Active,
  // and it looks Pressed again when the pointer returns, since the flag stays set until the
  // release.
  if (cursor.is_over(layout.bounds()))
    return tree.state<State>().pressed ? ButtonStatus::Pressed : ButtonStatus::Hovered;
  return ButtonStatus::Active;
}

void Button::draw(const Tree& tree, Painter& p, const Theme& theme, const InheritedStyle& style, Layout layout,
                  Cursor cursor, const Rect& viewport) const {
  StyledBox box;
  if (style_) {
    ButtonStyle s = style_(theme, status(tree, layout, cursor));
    box = {s.background, s.border, s.shadow, s.snap, s.text_color};
  }
  draw_in_box(box, clip_, tree, p, theme, style, layout, cursor, viewport);
}

void Button::operate(Tree& tree, Layout layout, Operation& op) const {
  op.container(nullptr, layout.bounds(), [&](Operation& o) { SingleChild::operate(tree, layout, o); });
}

Status Button::update(Tree& tree, const Event& event, Layout layout, Cursor cursor, Shell& shell,
                      const Rect& viewport) const {
  // The child sees the event first, and what it captures never starts or ends a press here.
  if (SingleChild::update(tree, event, layout, cursor, shell, viewport) == Status::Captured) return Status::Captured;
  auto& state = tree.state<State>();
  bool over = cursor.is_over(layout.bounds());
  if (auto* press = mouse_event<ButtonPressed>(event); press && press->button == MouseButton::Left) {
    if (on_press_ && over) {
      state.pressed = true;
      // The release may come away from the button, so pointer interest is held for as long as the
      // press lasts; leaves_drawing checks the same interest.
      shell.set_interest(tree, Tree::Interest::Pointer, true);
      shell.request_redraw();
      shell.capture_event();
      return Status::Captured;
    }
  } else if (auto* release = mouse_event<ButtonReleased>(event); release && release->button == MouseButton::Left) {
    if (state.pressed) {
      // Cleared on a left release anywhere, or a press dragged off the button would stay held.
      state.pressed = false;
      shell.set_interest(tree, Tree::Interest::Pointer, false);
      shell.request_redraw();
      // Checked again because the message may have gone since the press. It is needed even where
      // on_press_bounds_ builds what is published.
      if (on_press_ && over) {
        shell.publish(on_press_bounds_ ? on_press_bounds_(layout.bounds()) : *on_press_);
        shell.capture_event();
        return Status::Captured;
      }
    }
  }
  return Status::Ignored;
}

Interaction Button::mouse_interaction(const Tree&, Layout layout, Cursor cursor, const Rect&) const {
  if (!cursor.is_over(layout.bounds())) return Interaction::None;
  return on_press_ ? Interaction::Pointer : Interaction::Idle;
}

}  // namespace widget
}  // namespace tk
