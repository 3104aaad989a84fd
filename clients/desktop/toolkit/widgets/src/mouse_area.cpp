// Mouse areas and opaque wrappers.

#include "tk/widget/mouse_area.hpp"
#include "tk/widget/opaque.hpp"

namespace tk::widget {

// Both wrappers hand an event to their single child first and deal with what it leaves. MouseArea
// turns leftover mouse events into published messages and tracks in the tree state whether the
// cursor is over it, which gives the enter and exit messages. Opaque publishes nothing of its own:
// it captures leftover mouse events over its bounds, except for cursor moves, enters and leaves.
// Asked for an interaction, both let the child's answer win and otherwise use Idle to claim the
// area.
Size MouseArea::layout(Tree& tree, const Limits& limits, const LayoutContext& ctx) const {
  return layout_content(tree, limits, ctx);
}

void MouseArea::draw(const Tree& tree, Painter& p, const Theme& theme, const InheritedStyle& style, Layout layout,
                     Cursor cursor, const Rect& viewport) const {
  draw_content(tree, p, theme, style, layout, cursor, viewport);
}

Status MouseArea::update(Tree& tree, const Event& event, Layout layout, Cursor cursor, Shell& shell,
                         const Rect& viewport) const {
  Status status = SingleChild::update(tree, event, layout, cursor, shell, viewport);
  auto& state = tree.state<State>();
  Rect bounds = layout.bounds();
  bool over = cursor.is_over(bounds);

  // Hovering is tracked even when the child captured the move; otherwise the flag would go stale
  // and an enter or exit message would be lost. Only the move message below waits for an ignored
  // event.
  if (mouse_event<CursorMoved>(event) || mouse_event<CursorLeft>(event)) {
    if (over != state.hovered) {
      state.hovered = over;
      shell.set_interest(tree, Tree::Interest::Pointer, over);
      if (over && on_enter_) shell.publish(*on_enter_);
      if (!over && on_exit_) shell.publish(*on_exit_);
    }
    if (over && on_move_ && status == Status::Ignored) {
      // The reported point counts from the area's top left corner: a cursor at (110, 45) over
      // bounds starting at (100, 40) gives (10, 5). An unchanged point is not published again.
      Point rel{cursor.position->x - bounds.x, cursor.position->y - bounds.y};
      if (state.last_position != rel) {
        state.last_position = rel;
        shell.publish(on_move_(rel));
      }
    }
    return status;
  }
  if (status == Status::Captured || !over) return status;

  // Returns whether a message was set, so a button without one leaves the event uncaptured for
  // others.
  auto fire = [&](const std::optional<std::any>& m) {
    if (!m) return false;
    shell.publish(*m);
    shell.capture_event();
    return true;
  };
  if (auto* press = mouse_event<ButtonPressed>(event)) {
    bool handled = false;
    switch (press->button) {
      case MouseButton::Left:
        // A second or later click publishes the double click message and then the press message
        // too, if both are set. The |= keeps the event handled when just one of them is.
        if (press->clicks >= 2) handled |= fire(on_double_click_);
        // The callback that takes the bounds replaces the plain press message when both are set.
        handled |= on_press_bounds_ ? fire(on_press_bounds_(bounds)) : fire(on_press_);
        break;
      case MouseButton::Right: handled = fire(on_right_press_); break;
      case MouseButton::Middle: handled = fire(on_middle_press_); break;
      default: break;
    }
    return handled ? Status::Captured : status;
  }
  if (auto* release = mouse_event<ButtonReleased>(event)) {
    bool handled = false;
    switch (release->button) {
      case MouseButton::Left: handled = fire(on_release_); break;
      case MouseButton::Right: handled = fire(on_right_release_); break;
      case MouseButton::Middle: handled = fire(on_middle_release_); break;
      default: break;
    }
    return handled ? Status::Captured : status;
  }
  if (auto* wheel = mouse_event<WheelScrolled>(event); wheel && on_scroll_) {
    shell.publish(on_scroll_(wheel->delta));
    shell.capture_event();
    return Status::Captured;
  }
  return status;
}

Interaction MouseArea::mouse_interaction(const Tree& tree, Layout layout, Cursor cursor, const Rect& viewport) const {
  const bool over = cursor.is_over(layout.bounds());
  Tree::note_hover(over, tree.state<State>().hovered);
  auto inner = SingleChild::mouse_interaction(tree, layout, cursor, viewport);
  if (inner != Interaction::None) return inner;
  if (!over) return Interaction::None;
  if (interaction_) return *interaction_;
  // An area that takes clicks keeps the layers below from looking hovered.
  bool clickable = on_press_ || on_press_bounds_ || on_release_ || on_right_press_ || on_right_release_ || on_middle_press_ ||
                   on_middle_release_ || on_double_click_;
  return clickable ? Interaction::Idle : Interaction::None;
}

Status Opaque::update(Tree& tree, const Event& event, Layout layout, Cursor cursor, Shell& shell,
                      const Rect& viewport) const {
  Status s = SingleChild::update(tree, event, layout, cursor, shell, viewport);
  if (s == Status::Captured) return s;
  // This is null for events that are not mouse events, which therefore pass on with the child's
  // status.
  auto* mouse = std::get_if<MouseEvent>(&event);
  // Moves go on, so that what lies around sees the cursor come and go.
  if (mouse && !mouse_event<CursorMoved>(event) && !mouse_event<CursorLeft>(event) &&
      !mouse_event<CursorEntered>(event) && cursor.is_over(layout.bounds())) {
    shell.capture_event();
    return Status::Captured;
  }
  return s;
}

Interaction Opaque::mouse_interaction(const Tree& tree, Layout layout, Cursor cursor, const Rect& viewport) const {
  auto inner = SingleChild::mouse_interaction(tree, layout, cursor, viewport);
  if (inner != Interaction::None) return inner;
  return cursor.is_over(layout.bounds()) ? Interaction::Idle : Interaction::None;
}

}  // namespace tk::widget
