// Scrollables.

#include <algorithm>
#include <cmath>

#include "tk/painter.hpp"
#include "tk/widget/scrollable.hpp"

namespace tk {

namespace {
constexpr float pixels_per_line = 60;
constexpr float min_handle = 24;
}  // namespace

Vector Viewport::absolute_offset_reversed() const {
  float max_x = std::max(0.f, content_bounds.width - bounds.width);
  float max_y = std::max(0.f, content_bounds.height - bounds.height);
  return {max_x - offset.x, max_y - offset.y};
}

RelativeOffset Viewport::relative_offset() const {
  float max_x = std::max(0.f, content_bounds.width - bounds.width);
  float max_y = std::max(0.f, content_bounds.height - bounds.height);
  return {max_x > 0 ? offset.x / max_x : 0.f, max_y > 0 ? offset.y / max_y : 0.f};
}

namespace style {
ScrollableStyle scrollable(const Theme& theme, ScrollableStatus status) {
  Color text = theme.palette().text;
  ScrollableStyle s;
  auto rail = [&](bool lit) {
    ScrollRail r;
    r.scroller_color = text.with_alpha(lit ? 0.5f : 0.28f);
    r.scroller_border.radius = 5;
    return r;
  };
  const bool active = status.kind != ScrollableStatus::Kind::Active;
  s.vertical_rail = rail(active && status.vertical);
  s.horizontal_rail = rail(active && status.horizontal);
  return s;
}
}  // namespace style

namespace widget {

// ---- state ----

Vector Scrollable::State::max_offset() const {
  return {std::max(0.f, content.width - bounds.width), std::max(0.f, content.height - bounds.height)};
}

void Scrollable::State::clamp() {
  Vector m = max_offset();
  offset.x = std::clamp(offset.x, 0.f, m.x);
  offset.y = std::clamp(offset.y, 0.f, m.y);
}

Vector Scrollable::State::translation() const {
  if (anchor == ScrollAnchor::Start) return offset;
  Vector m = max_offset();
  return {m.x - offset.x, m.y - offset.y};
}

void Scrollable::State::snap_to(RelativeOffset rel) {
  Vector m = max_offset();
  if (rel.x) offset.x = std::clamp(*rel.x, 0.f, 1.f) * m.x;
  if (rel.y) offset.y = std::clamp(*rel.y, 0.f, 1.f) * m.y;
  // Resolved again at the next layout, when the content may have changed.
  pending_snap = rel;
}

void Scrollable::State::scroll_to(AbsoluteOffset abs) {
  if (abs.x) offset.x = *abs.x;
  if (abs.y) offset.y = *abs.y;
  pending_snap.reset();
  clamp();
}

void Scrollable::State::scroll_by(AbsoluteOffset delta, Rect, Rect) {
  offset.x += delta.x.value_or(0);
  offset.y += delta.y.value_or(0);
  pending_snap.reset();
  clamp();
}

// ---- widget ----

std::any Scrollable::state() const {
  State s;
  s.anchor = anchor_;
  return s;
}

Size Scrollable::layout(Tree& tree, const Limits& limits, const LayoutContext& ctx) const {
  Limits l = limits.width(width_).height(height_);
  const bool vertical = direction_ != ScrollDirection::Horizontal;
  const bool horizontal = direction_ != ScrollDirection::Vertical;
  Limits content{{0, 0}, {horizontal ? infinite : l.max.width, vertical ? infinite : l.max.height}};
  Size c = layout_content(tree, content, ctx);
  Size size = l.resolve(width_, height_, c);
  auto& s = tree.state<State>();
  s.anchor = anchor_;
  s.bounds = size;
  s.content = c;
  if (s.pending_snap) {
    RelativeOffset rel = *s.pending_snap;
    s.snap_to(rel);
    s.pending_snap.reset();
  }
  s.clamp();
  return size;
}

Layout Scrollable::content_layout(const Tree& tree, Layout layout) const {
  Vector t = tree.state<State>().translation();
  return layout.child(0, {-t.x, -t.y});
}

Viewport Scrollable::viewport_of(const State& s, Layout layout) const {
  Rect bounds = layout.bounds();
  Vector t = s.translation();
  return {s.offset, bounds, Rect{bounds.x - t.x, bounds.y - t.y, s.content.width, s.content.height}, s.anchor};
}

Scrollable::Bars Scrollable::bars(const State& s, Rect b) const {
  Bars out;
  Vector m = s.max_offset();
  Vector t = s.translation();
  const bool v = m.y > 0 && vertical_.width > 0 && direction_ != ScrollDirection::Horizontal;
  const bool h = m.x > 0 && horizontal_.width > 0 && direction_ != ScrollDirection::Vertical;
  if (v) {
    float bottom_room = h ? horizontal_.width + 2 * horizontal_.margin : 0;
    Rect rail{b.right() - vertical_.margin - vertical_.width, b.y, vertical_.width, b.height - bottom_room};
    float len = std::min(rail.height, std::max(min_handle, rail.height * b.height / s.content.height));
    float y = rail.y + (rail.height - len) * (t.y / m.y);
    float w = std::min(vertical_.scroller_width, vertical_.width);
    out.vertical_rail = rail;
    out.vertical_handle = Rect{rail.x + (rail.width - w) / 2, y, w, len};
  }
  if (h) {
    float right_room = v ? vertical_.width + 2 * vertical_.margin : 0;
    Rect rail{b.x, b.bottom() - horizontal_.margin - horizontal_.width, b.width - right_room, horizontal_.width};
    float len = std::min(rail.width, std::max(min_handle, rail.width * b.width / s.content.width));
    float x = rail.x + (rail.width - len) * (t.x / m.x);
    float hh = std::min(horizontal_.scroller_width, horizontal_.width);
    out.horizontal_rail = rail;
    out.horizontal_handle = Rect{x, rail.y + (rail.height - hh) / 2, len, hh};
  }
  return out;
}

void Scrollable::draw(const Tree& tree, Painter& p, const Theme& theme, const InheritedStyle& style, Layout layout,
                      Cursor cursor, const Rect& viewport) const {
  const auto& s = tree.state<State>();
  Rect bounds = layout.bounds();
  Bars b = bars(s, bounds);
  ScrollableStatus status;
  const bool over_v = b.vertical_rail && cursor.is_over(*b.vertical_rail);
  const bool over_h = b.horizontal_rail && cursor.is_over(*b.horizontal_rail);
  if (s.drag != State::Drag::None) {
    status = {ScrollableStatus::Kind::Dragged, s.drag == State::Drag::Vertical, s.drag == State::Drag::Horizontal};
  } else if (cursor.is_over(bounds)) {
    status = {ScrollableStatus::Kind::Hovered, over_v, over_h};
  }
  ScrollableStyle look = style_ ? style_(theme, status) : ScrollableStyle{};
  draw_background(p, bounds, look.container.background, look.container.border, look.container.shadow,
                  look.container.snap);
  InheritedStyle inner = style;
  if (look.container.text_color) inner.text_color = *look.container.text_color;

  Cursor content_cursor = cursor.is_over(bounds) && !over_v && !over_h ? cursor : Cursor::unavailable();
  p.push_clip(bounds);
  content_.widget().draw(tree.children()[0], p, theme, inner, content_layout(tree, layout), content_cursor,
                         viewport.intersection(bounds));
  p.pop_clip();

  auto rail = [&](const std::optional<Rect>& r, const std::optional<Rect>& handle, const ScrollRail& look) {
    if (!r) return;
    draw_background(p, *r, look.background, look.border, {});
    draw_background(p, *handle, look.scroller_color, look.scroller_border, {}, false);
  };
  rail(b.vertical_rail, b.vertical_handle, look.vertical_rail);
  rail(b.horizontal_rail, b.horizontal_handle, look.horizontal_rail);
}

void Scrollable::operate(Tree& tree, Layout layout, Operation& op) const {
  auto& s = tree.state<State>();
  Viewport v = viewport_of(s, layout);
  Vector t = s.translation();
  op.scrollable(s, id(), v.bounds, v.content_bounds, {-t.x, -t.y});
  op.container(id(), layout.bounds(), [&](Operation& o) {
    content_.widget().operate(tree.children()[0], content_layout(tree, layout), o);
  });
}

Status Scrollable::update(Tree& tree, const Event& event, Layout layout, Cursor cursor, Shell& shell,
                          const Rect& viewport) const {
  auto& s = tree.state<State>();
  const Rect bounds = layout.bounds();
  Bars b = bars(s, bounds);
  const bool over_v = b.vertical_rail && cursor.is_over(*b.vertical_rail);
  const bool over_h = b.horizontal_rail && cursor.is_over(*b.horizontal_rail);
  const Vector before = s.offset;
  Status status = Status::Ignored;

  // A drag of a handle owns the mouse until the button is released.
  if (s.drag != State::Drag::None) {
    if (auto* moved = mouse_event<CursorMoved>(event)) {
      Vector m = s.max_offset();
      if (s.drag == State::Drag::Vertical && b.vertical_rail) {
        float free = b.vertical_rail->height - b.vertical_handle->height;
        float top = moved->position.y - b.vertical_handle->height * s.grab - b.vertical_rail->y;
        float t = free > 0 ? std::clamp(top / free, 0.f, 1.f) * m.y : 0;
        s.offset.y = s.anchor == ScrollAnchor::Start ? t : m.y - t;
      } else if (s.drag == State::Drag::Horizontal && b.horizontal_rail) {
        float free = b.horizontal_rail->width - b.horizontal_handle->width;
        float left = moved->position.x - b.horizontal_handle->width * s.grab - b.horizontal_rail->x;
        float t = free > 0 ? std::clamp(left / free, 0.f, 1.f) * m.x : 0;
        s.offset.x = s.anchor == ScrollAnchor::Start ? t : m.x - t;
      }
      s.pending_snap.reset();
      status = Status::Captured;
    } else if (auto* r = mouse_event<ButtonReleased>(event); r && r->button == MouseButton::Left) {
      s.drag = State::Drag::None;
      status = Status::Captured;
    }
  }

  if (status == Status::Ignored) {
    if (auto* press = mouse_event<ButtonPressed>(event); press && press->button == MouseButton::Left && (over_v || over_h)) {
      // Grab the handle where it was pressed, or bring its middle under the cursor.
      Point at = *cursor.position;
      if (over_v) {
        const Rect& h = *b.vertical_handle;
        s.drag = State::Drag::Vertical;
        s.grab = h.contains(at) ? (at.y - h.y) / h.height : 0.5f;
      } else {
        const Rect& h = *b.horizontal_handle;
        s.drag = State::Drag::Horizontal;
        s.grab = h.contains(at) ? (at.x - h.x) / h.width : 0.5f;
      }
      shell.capture_event();
      // Moves the handle at once when the rail was pressed.
      return update(tree, MouseEvent{CursorMoved{at}}, layout, cursor, shell, viewport);
    }
  }

  if (status == Status::Ignored) {
    const bool over_content = cursor.is_over(bounds) && !over_v && !over_h;
    Cursor content_cursor = over_content ? cursor : Cursor::unavailable();
    status = content_.widget().update(tree.children()[0], event, content_layout(tree, layout), content_cursor, shell,
                                      viewport.intersection(bounds));
    if (status == Status::Ignored && !shell.is_event_captured()) {
      if (auto* wheel = mouse_event<WheelScrolled>(event); wheel && cursor.is_over(bounds)) {
        float k = wheel->delta.unit == ScrollDelta::Unit::Lines ? pixels_per_line : 1.f;
        Vector d{wheel->delta.x * k, wheel->delta.y * k};
        // A vertical wheel scrolls a horizontal-only scrollable sideways.
        if (direction_ == ScrollDirection::Horizontal && d.x == 0) d = {d.y, 0};
        if (direction_ == ScrollDirection::Vertical) d.x = 0;
        // Turning the wheel away from the user moves towards the start.
        float sign = s.anchor == ScrollAnchor::Start ? -1.f : 1.f;
        s.offset.x += sign * d.x;
        s.offset.y += sign * d.y;
        s.pending_snap.reset();
        s.clamp();
        if (!(s.offset == before)) status = Status::Captured;
      }
    }
  }

  if (!(s.offset == before)) shell.request_redraw();
  if (status == Status::Captured) shell.capture_event();
  // Report the viewport when it changed: after scrolling, and at redraws
  // (when the content or the bounds may have changed).
  if (on_scroll_ && (!(s.offset == before) || is_redraw(event) || !s.notified)) {
    Viewport v = viewport_of(s, layout);
    if (!s.notified || !(*s.notified == v)) {
      s.notified = v;
      shell.publish(on_scroll_(v));
    }
  }
  return status;
}

Interaction Scrollable::mouse_interaction(const Tree& tree, Layout layout, Cursor cursor, const Rect& viewport) const {
  const auto& s = tree.state<State>();
  Rect bounds = layout.bounds();
  if (s.drag != State::Drag::None) return Interaction::Idle;
  if (!cursor.is_over(bounds)) return Interaction::None;
  Bars b = bars(s, bounds);
  if ((b.vertical_rail && cursor.is_over(*b.vertical_rail)) || (b.horizontal_rail && cursor.is_over(*b.horizontal_rail)))
    return Interaction::Idle;
  return content_.widget().mouse_interaction(tree.children()[0], content_layout(tree, layout), cursor,
                                             viewport.intersection(bounds));
}

std::unique_ptr<Overlay> Scrollable::overlay(Tree& tree, Layout layout, const Rect& viewport) const {
  return content_.widget().overlay(tree.children()[0], content_layout(tree, layout), viewport.intersection(layout.bounds()));
}

}  // namespace widget
}  // namespace tk
