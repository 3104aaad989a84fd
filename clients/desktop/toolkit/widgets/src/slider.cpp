// Sliders and their default look.

#include <algorithm>
#include <cmath>

#include "tk/painter.hpp"
#include "tk/widget/slider.hpp"

namespace tk {

namespace style {

// Shows a value as a handle on a rail and turns presses and drags into new values. Drawing maps
// value_ to a position with handle_box, and update maps the cursor back with value_at. The widget
// never changes value_ itself: it publishes the new value through on_change_. The tree's State
// holds the drag, the last value sent and the handle's size, which layout must have stored before
// update can map a cursor position.
SliderStyle slider(const Theme& theme, SliderStatus status) {
  const auto& ext = theme.extended();
  SliderStyle s;
  s.rail.before = ext.primary.base.color;
  s.rail.after = ext.background.strong.color;
  s.rail.width = 4;
  s.rail.border.radius = 2;
  Color handle = ext.primary.base.color;
  if (status == SliderStatus::Hovered) handle = handle.lightened(0.14f);
  if (status == SliderStatus::Dragged) handle = handle.darkened(0.09f);
  s.handle.radius = 7;
  s.handle.background = handle;
  s.handle.border_width = 2;
  s.handle.border_color = ext.background.base.color;
  return s;
}

}  // namespace style

namespace widget {

namespace {
Size handle_size(const SliderStyle::Handle& h, float height) {
  // A circle keeps its size whatever the slider's height; the other shape fills the height.
  if (h.shape == SliderStyle::Handle::Shape::Circle) return {2 * h.radius, 2 * h.radius};
  return {h.width, height};
}
}  // namespace

Size Slider::layout(Tree& tree, const Limits& limits, const LayoutContext& ctx) const {
  Limits l = limits.width(width_).height(height_);
  Size size = l.resolve(width_, height_, {0, 16});
  // Kept for update, which gets no theme to ask for the style. It is measured in the Active look,
  // whatever the status is later.
  tree.state<State>().handle = handle_size(style_(ctx.theme, SliderStatus::Active).handle, size.height);
  return size;
}

Rect Slider::handle_box(Rect b, const SliderStyle::Handle& handle) const {
  Size hs = handle_size(handle, b.height);
  // An empty or reversed range would divide by zero or flip the sign, so it shows at the start.
  double t = max_ > min_ ? (value_ - min_) / (max_ - min_) : 0.0;
  t = std::isfinite(t) ? std::clamp(t, 0.0, 1.0) : 0.0;  // a value that is not a number shows at the start
  // The handle stays inside the bounds: 25 in 0 to 100, on a slider 214 wide with a handle of 14,
  // puts its left edge at 50. A handle wider than the slider stays at the left edge.
  float x = b.x + float(t) * std::max(0.f, b.width - hs.width);
  return {x, b.y + (b.height - hs.height) / 2, hs.width, hs.height};
}

double Slider::value_at(float x, Rect b, Size handle) const {
  // The handle's centre follows the cursor.
  float travel = b.width - handle.width;
  // The inverse of handle_box, less half a handle: on that slider of 214 a cursor 57 from the left
  // gives (57 - 7) / 200 = 0.25. With no travel, the two halves of the slider stand for the two
  // ends.
  double t = travel > 0 ? (x - b.x - (b.width - travel) / 2) / travel : (x >= b.center().x ? 1 : 0);
  t = std::clamp(t, 0.0, 1.0);
  double v = min_ + t * (max_ - min_);
  // Steps count from min_, not from zero: with min 5 and step 10, 22 becomes 25.
  if (step_ > 0) v = min_ + std::round((v - min_) / step_) * step_;
  // Rounding can overshoot: in 0 to 10 with step 4, 10 rounds to 12 and comes back to 10, so the
  // maximum can be reached off the steps. The bounds are sorted because std::clamp needs them in
  // order, also for a reversed range.
  return std::clamp(v, std::min(min_, max_), std::max(min_, max_));
}

SliderStatus Slider::status(const Tree& tree, Layout layout, Cursor cursor) const {
  if (tree.state<State>().dragging) return SliderStatus::Dragged;
  return cursor.is_over(layout.bounds()) ? SliderStatus::Hovered : SliderStatus::Active;
}

void Slider::draw(const Tree& tree, Painter& p, const Theme& theme, const InheritedStyle&, Layout layout,
                  Cursor cursor, const Rect&) const {
  const Rect b = layout.bounds();
  const SliderStyle s = style_(theme, status(tree, layout, cursor));
  const Rect handle = handle_box(b, s.handle);
  // The rail changes colour under the handle's centre, and the handle is drawn last to cover the
  // seam.
  const float split = handle.center().x;
  const float y = b.center().y - s.rail.width / 2;
  const Border& border = s.rail.border;
  p.fill_quad({{b.x, y, std::max(0.f, split - b.x), s.rail.width}, border, {}, false}, s.rail.before);
  p.fill_quad({{split, y, std::max(0.f, b.right() - split), s.rail.width}, border, {}, false}, s.rail.after);
  const bool circle = s.handle.shape == SliderStyle::Handle::Shape::Circle;
  Border edge{s.handle.border_color, s.handle.border_width,
              Radius(circle ? s.handle.radius : s.handle.corner_radius)};
  p.fill_quad({handle, edge, {}, false}, s.handle.background);
}

Status Slider::update(Tree& tree, const Event& event, Layout layout, Cursor cursor, Shell& shell, const Rect&) const {
  State& state = tree.state<State>();
  const Rect b = layout.bounds();
  auto change_to = [&](Point at) {
    double v = value_at(at.x, b, state.handle);
    if (v == value_ || (state.sent && *state.sent == v)) return;
    state.sent = v;
    shell.publish(on_change_(v));
  };
  if (auto* press = mouse_event<ButtonPressed>(event); press && press->button == MouseButton::Left) {
    if (!cursor.is_over(b)) return Status::Ignored;
    state.dragging = true;
    // Forgets the last drag's value, so that a new press can publish the same one again.
    state.sent.reset();
    shell.set_interest(tree, Tree::Interest::Pointer, true);  // followed even when scrolled away
    change_to(*cursor.position);
    shell.request_redraw();
    shell.capture_event();
    return Status::Captured;
  }
  // Past this point only a drag that began with a press on the slider matters.
  if (!state.dragging) return Status::Ignored;
  // Moves go on to the others: there is no grab. Where a clip around the
  // slider hides the cursor, the handle still follows it.
  if (auto* moved = mouse_event<CursorMoved>(event)) change_to(cursor.position.value_or(moved->position));
  if (auto* release = mouse_event<ButtonReleased>(event); release && release->button == MouseButton::Left) {
    state.dragging = false;
    shell.set_interest(tree, Tree::Interest::Pointer, false);
    // Comes after the changes the moves published. The release itself does not set a value from
    // its position.
    if (on_release_) shell.publish(*on_release_);
    shell.request_redraw();
    shell.capture_event();
    return Status::Captured;
  }
  return Status::Ignored;
}

Interaction Slider::mouse_interaction(const Tree& tree, Layout layout, Cursor cursor, const Rect&) const {
  // Holds wherever the cursor is, since a drag goes on outside the bounds.
  if (tree.state<State>().dragging) return Interaction::Grabbing;
  return cursor.is_over(layout.bounds()) ? Interaction::Pointer : Interaction::None;
}

}  // namespace widget
}  // namespace tk
