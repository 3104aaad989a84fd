// Text, space, image, button and mouse area, and the default button looks.

#include <cmath>

#include "tk/operation.hpp"
#include "tk/painter.hpp"
#include "tk/widgets.hpp"

namespace tk {

namespace style {

namespace {
// Moves each channel the fraction t of its remaining way to 1 and keeps alpha: with t = 0.14, a
// channel of 0.5 becomes 0.57.
Color lighten(Color c, float t) { return {c.r + (1 - c.r) * t, c.g + (1 - c.g) * t, c.b + (1 - c.b) * t, c.a}; }
// Scales each channel towards 0 and keeps alpha: with t = 0.09, a channel of 0.5 becomes 0.455.
Color darken(Color c, float t) { return {c.r * (1 - t), c.g * (1 - t), c.b * (1 - t), c.a}; }
}  // namespace

ButtonStyle primary_button(const Theme& theme, ButtonStatus status) {
  const auto& pair = theme.extended().primary.base;
  ButtonStyle s;
  s.text_color = pair.text;
  s.border.radius = 2;
  switch (status) {
    case ButtonStatus::Active: s.background = pair.color; break;
    case ButtonStatus::Hovered: s.background = lighten(pair.color, 0.14f); break;
    case ButtonStatus::Pressed: s.background = darken(pair.color, 0.09f); break;
    case ButtonStatus::Disabled:
      // Halves the alpha the theme colour already has instead of setting a fixed one, so 0.6
      // becomes 0.3 and a translucent theme colour never gets more opaque when disabled.
      s.background = pair.color.with_alpha(pair.color.a * 0.5f);
      s.text_color = pair.text.with_alpha(pair.text.a * 0.5f);
      break;
  }
  return s;
}

// Sets no background, so the label's alpha alone shows the status. Active and Pressed share the
// full colour: pressing a hovered button takes it from 0.8 of its alpha back to all of it.
ButtonStyle text_button(const Theme& theme, ButtonStatus status) {
  Color text = theme.palette().text;
  ButtonStyle s;
  s.text_color = text;
  if (status == ButtonStatus::Hovered) s.text_color = text.with_alpha(text.a * 0.8f);
  if (status == ButtonStatus::Disabled) s.text_color = text.with_alpha(text.a * 0.5f);
  return s;
}

}  // namespace style

// ---- text ----

Node TextWidget::layout(Tree&, const Limits& limits) {
  Limits l = limits.width(width_).height(height_);
  // The text is laid out against the largest width left once width_ has been applied. The result
  // is kept because draw paints this same paragraph, so layout has to run first.
  paragraph_ = layout_text(spec_, l.max.width);
  return Node(l.resolve(width_, height_, paragraph_.size()));
}

void TextWidget::draw(const Tree&, Painter& p, const Theme&, const InheritedStyle& style, Layout layout, Cursor,
                      const Rect&) const {
  // Until layout has produced a paragraph there is nothing to paint.
  if (!paragraph_) return;
  Rect b = layout.bounds();
  Size s = paragraph_.size();
  // The bounds can be larger than the text, so both alignments work on the difference between the
  // two sizes. The widget's own colour wins over the inherited one; the inherited one is how
  // Button::draw hands its status colour to a label.
  p.draw_paragraph(paragraph_,
                   {b.x + align_offset(spec_.align_x, b.width, s.width), b.y + align_offset(align_y_, b.height, s.height)},
                   color_.value_or(style.text_color));
}

void TextWidget::operate(Tree&, Layout layout, Operation& op) { op.text(nullptr, layout.bounds(), spec_.content); }

// ---- space ----

Node Space::layout(Tree&, const Limits& limits) {
  // The content size passed is zero, so only the two lengths and the limits decide the extent.
  return Node(limits.width(width_).height(height_).resolve(width_, height_, {}));
}

// ---- image ----

Node ImageWidget::layout(Tree&, const Limits& limits) {
  // A picture whose dimensions are not known counts as 0 x 0, which also skips the aspect step
  // below and its divisions.
  Size native = handle_.dimensions().value_or(Size{});
  Limits l = limits.width(width_).height(height_);
  Size box = l.resolve(width_, height_, native);
  // A side left to the content follows the picture's aspect.
  if (native.width > 0 && native.height > 0 && fit_ != ContentFit::Fill) {
    bool w_free = width_.kind == Length::Kind::Shrink, h_free = height_.kind == Length::Kind::Shrink;
    // The scale at which the picture fits the resolved box. A 200 x 100 picture in a box resolved
    // to 100 x 100 gives min(0.5, 1) = 0.5, so a height left to the content becomes 50.
    float scale = std::min(box.width / native.width, box.height / native.height);
    // These two fits do not enlarge the picture, so the box must not grow past its native size
    // either.
    if (fit_ == ContentFit::ScaleDown || fit_ == ContentFit::None) scale = std::min(scale, 1.f);
    // The scaled side cannot exceed the resolved one, since scale is at most their ratio; only the
    // minimum has to be applied again.
    if (w_free) box.width = std::max(l.min.width, native.width * scale);
    if (h_free) box.height = std::max(l.min.height, native.height * scale);
  }
  return Node(box);
}

// Gives the rectangle the whole picture is drawn into, which for Cover and None may reach beyond
// b; draw clips it then. When only a source part is shown, the aspect is that of the part. With no
// known dimensions the box's own size stands in, so the picture fills it.
Rect ImageWidget::placement(Rect b) const {
  Size native = how_.source ? how_.source->size() : handle_.dimensions().value_or(b.size());
  // Keeps the divisions below from running on a zero side.
  if (native.width <= 0 || native.height <= 0) return b;
  // The smaller factor fits the picture inside, the larger one covers the box. For 200 x 100 in a
  // 100 x 100 box, sx is 0.5 and sy is 1: Contain gives 100 x 50, Cover 200 x 100.
  float sx = b.width / native.width, sy = b.height / native.height;
  Size s;
  switch (fit_) {
    case ContentFit::Fill: return b;
    case ContentFit::Contain: s = {native.width * std::min(sx, sy), native.height * std::min(sx, sy)}; break;
    case ContentFit::Cover: s = {native.width * std::max(sx, sy), native.height * std::max(sx, sy)}; break;
    case ContentFit::None: s = native; break;
    case ContentFit::ScaleDown: {
      float k = std::min({sx, sy, 1.f});
      s = {native.width * k, native.height * k};
      break;
    }
  }
  // Centres the picture. The offset is negative when it is larger than the box: a width of 200 in
  // 100 starts 50 to the left of b.x.
  return {b.x + (b.width - s.width) / 2, b.y + (b.height - s.height) / 2, s.width, s.height};
}

void ImageWidget::draw(const Tree&, Painter& p, const Theme&, const InheritedStyle&, Layout layout, Cursor,
                       const Rect&) const {
  Rect b = layout.bounds();
  Rect at = placement(b);
  // The small tolerance keeps float rounding in the scale from causing a clip. With a real
  // overflow the picture's corners lie outside the box, so the clip has to carry the radius.
  bool overflow = at.width > b.width + 0.01f || at.height > b.height + 0.01f;
  if (overflow) p.push_clip(b, how_.radius);
  p.draw_image(handle_, at, how_);
  if (overflow) p.pop_clip();
}

// ---- button ----

Node Button::layout(Tree& tree, const Limits& limits) {
  Limits l = limits.width(width_).height(height_);
  Node child = content_.widget().layout(tree.children()[0], l.shrink(padding_).loose());
  // The button wraps the content plus its padding where its lengths leave the size open. The
  // content then sits at the top left inside the padding, even if the button came out larger.
  Size size = l.resolve(width_, height_, child.size().expand(padding_.horizontal(), padding_.vertical()));
  child.move_to({padding_.left, padding_.top});
  return Node(size, {std::move(child)});
}

// A missing on_press_ means disabled, wherever the cursor is. A button held down while the cursor
// is dragged off shows Active, and Pressed again on return, because the pressed flag stays set
// until the release.
ButtonStatus Button::status(const Tree& tree, Layout layout, Cursor cursor) const {
  if (!on_press_) return ButtonStatus::Disabled;
  if (cursor.is_over(layout.bounds()))
    return tree.state<State>().pressed ? ButtonStatus::Pressed : ButtonStatus::Hovered;
  return ButtonStatus::Active;
}

void Button::draw(const Tree& tree, Painter& p, const Theme& theme, const InheritedStyle& style, Layout layout,
                  Cursor cursor, const Rect& viewport) const {
  Rect bounds = layout.bounds();
  InheritedStyle inner = style;
  Radius radius{};
  // Without a style function nothing is painted behind the content, the inherited text colour
  // passes through, and a clip has square corners.
  if (style_) {
    ButtonStyle s = style_(theme, status(tree, layout, cursor));
    draw_background(p, bounds, s.background, s.border, s.shadow, s.snap);
    inner.text_color = s.text_color;
    radius = s.border.radius;
  }
  if (clip_) p.push_clip(bounds, radius);
  content_.widget().draw(tree.children()[0], p, theme, inner, layout.child(0), cursor,
                         clip_ ? viewport.intersection(bounds) : viewport);
  if (clip_) p.pop_clip();
}

void Button::operate(Tree& tree, Layout layout, Operation& op) {
  op.container(nullptr, layout.bounds(),
               [&](Operation& o) { content_.widget().operate(tree.children()[0], layout.child(0), o); });
}

Status Button::update(Tree& tree, const Event& event, Layout layout, Cursor cursor, Shell& shell,
                      const Rect& viewport) {
  // The content gets the event first, so a nested widget that captures a click keeps this button
  // from acting on the same one.
  if (content_.widget().update(tree.children()[0], event, layout.child(0), cursor, shell, viewport) ==
      Status::Captured)
    return Status::Captured;
  auto& state = tree.state<State>();
  bool over = cursor.is_over(layout.bounds());
  if (auto* press = mouse_event<ButtonPressed>(event); press && press->button == MouseButton::Left) {
    if (on_press_ && over) {
      // A press only records the state; the message goes out on release, which lets the user
      // cancel by moving off the button first.
      state.pressed = true;
      shell.request_redraw();
      shell.capture_event();
      return Status::Captured;
    }
  } else if (auto* release = mouse_event<ButtonReleased>(event); release && release->button == MouseButton::Left) {
    if (state.pressed) {
      // Cleared wherever the release happens, so a later release without a press on this button
      // publishes nothing.
      state.pressed = false;
      shell.request_redraw();
      // The flag lives in the tree and on_press_ in the widget, so the message is checked again
      // here. A release outside ends the press silently and leaves the event to others.
      if (on_press_ && over) {
        shell.publish(*on_press_);
        shell.capture_event();
        return Status::Captured;
      }
    }
  }
  return Status::Ignored;
}

Interaction Button::mouse_interaction(const Tree&, Layout layout, Cursor cursor, const Rect&) const {
  if (!cursor.is_over(layout.bounds())) return Interaction::None;
  // A disabled button answers Idle, not None, so in a Stack it still hides the cursor from the
  // layers below.
  return on_press_ ? Interaction::Pointer : Interaction::Idle;
}

// ---- mouse area ----

Lengths MouseArea::size() const { return content_.widget().size_hint(); }

// The area takes the size of its content exactly and adds no lengths or padding of its own.
Node MouseArea::layout(Tree& tree, const Limits& limits) {
  Node child = content_.widget().layout(tree.children()[0], limits);
  Size s = child.size();
  return Node(s, {std::move(child)});
}

void MouseArea::draw(const Tree& tree, Painter& p, const Theme& theme, const InheritedStyle& style, Layout layout,
                     Cursor cursor, const Rect& viewport) const {
  content_.widget().draw(tree.children()[0], p, theme, style, layout.child(0), cursor, viewport);
}

void MouseArea::operate(Tree& tree, Layout layout, Operation& op) {
  content_.widget().operate(tree.children()[0], layout.child(0), op);
}

Status MouseArea::update(Tree& tree, const Event& event, Layout layout, Cursor cursor, Shell& shell,
                         const Rect& viewport) {
  // The content goes first; its status decides below whether moves, clicks and scrolling are
  // reported here.
  Status status = content_.widget().update(tree.children()[0], event, layout.child(0), cursor, shell, viewport);
  auto& state = tree.state<State>();
  Rect bounds = layout.bounds();
  bool over = cursor.is_over(bounds);

  // Entering and leaving are reported whatever the content did with the event.
  if (mouse_event<CursorMoved>(event) || mouse_event<CursorLeft>(event)) {
    // Comparing with the stored flag publishes one message per crossing, not one per move. The
    // flag is updated even if no handler is set.
    if (over != state.hovered) {
      state.hovered = over;
      if (over && on_enter_) shell.publish(*on_enter_);
      if (!over && on_exit_) shell.publish(*on_exit_);
    }
    if (over && on_move_ && status == Status::Ignored) {
      // Relative to the area's top left: with bounds at (10, 20), a cursor at (15, 28) gives (5,
      // 8). Reading the position relies on `over` being true.
      Point rel{cursor.position->x - bounds.x, cursor.position->y - bounds.y};
      if (state.last_position != rel) {
        state.last_position = rel;
        shell.publish(on_move_(rel));
      }
    }
    return status;
  }
  // Clicks and scrolling count only over the area. No press is remembered, so a release here is
  // reported even when the button went down elsewhere.
  if (status == Status::Captured || !over) return status;

  // Captures the event only if there is a message to publish; a button without a handler stays
  // available to the widgets behind.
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
        // A double click publishes its own message and then the press message too, as `|=`
        // evaluates both calls.
        if (press->clicks >= 2) handled |= fire(on_double_click_);
        handled |= fire(on_press_);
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
  auto inner = content_.widget().mouse_interaction(tree.children()[0], layout.child(0), cursor, viewport);
  // The content's own interaction wins, then the one set on the area.
  if (inner != Interaction::None) return inner;
  if (!cursor.is_over(layout.bounds())) return Interaction::None;
  if (interaction_) return *interaction_;
  // An area that takes clicks keeps the layers below from looking hovered.
  bool clickable = on_press_ || on_release_ || on_right_press_ || on_right_release_ || on_middle_press_ ||
                   on_middle_release_ || on_double_click_;
  // Handlers for entering, leaving, moving or scrolling do not count as clickable, so an area with
  // only those lets layers below react to the cursor.
  return clickable ? Interaction::Idle : Interaction::None;
}

}  // namespace tk
