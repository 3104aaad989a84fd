// Scrollables.

#include <algorithm>
#include <cmath>

#include "scrolling.hpp"
#include "tk/painter.hpp"
#include "tk/widget/scrollable.hpp"

namespace tk {

// Content is laid out without limit along the scrolled directions and shown through a window moved
// by an offset in the tree state. The offset counts from the anchor, and translation() turns it
// into the distance from the content's start. Layout stores the bounds and the content size first,
// since the largest offset, clamping and snapping all depend on them. Events go to the scroll
// bars, then to the content, and a wheel turn nobody took scrolls last.
Vector Viewport::absolute_offset_reversed() const {
  float max_x = std::max(0.f, content_bounds.width - bounds.width);
  float max_y = std::max(0.f, content_bounds.height - bounds.height);
  return {max_x - offset.x, max_y - offset.y};
}

RelativeOffset Viewport::relative_offset() const {
  float max_x = std::max(0.f, content_bounds.width - bounds.width);
  float max_y = std::max(0.f, content_bounds.height - bounds.height);
  // With a content of 1000, bounds of 400 and an offset of 150 this is 150 / 600 = 0.25. Content
  // that fits has no range, and 0 avoids dividing by it.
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
  // In the Active kind neither rail is lit, whatever the two flags say.
  const bool active = status.kind != ScrollableStatus::Kind::Active;
  s.vertical_rail = rail(active && status.vertical);
  s.horizontal_rail = rail(active && status.horizontal);
  return s;
}
}  // namespace style

namespace widget {

// ---- state ----

Vector Scrollable::State::max_offset() const {
  // Content smaller than the bounds gives 0, never a negative range, which std::clamp relies on
  // below.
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
  // Anchored at the end, an offset of 0 with a maximum of 600 translates by 600, so the end is
  // shown.
  return {m.x - offset.x, m.y - offset.y};
}

void Scrollable::State::snap_to(RelativeOffset rel) {
  // A part that is no number asks for nothing.
  if (rel.x && !std::isfinite(*rel.x)) rel.x.reset();
  if (rel.y && !std::isfinite(*rel.y)) rel.y.reset();
  if (!rel.x && !rel.y) return;
  Vector m = max_offset();
  // Fractions are limited to 0 to 1: 0.5 of a maximum of 600 is 300. An axis without a value keeps
  // its offset.
  if (rel.x) offset.x = std::clamp(*rel.x, 0.f, 1.f) * m.x;
  if (rel.y) offset.y = std::clamp(*rel.y, 0.f, 1.f) * m.y;
  // Resolved again at the next layout, when the content may have changed.
  pending_snap = rel;
}

void Scrollable::State::scroll_to(AbsoluteOffset abs) {
  if (abs.x) offset.x = *abs.x;
  if (abs.y) offset.y = *abs.y;
  // An explicit position replaces a waiting snap, which would otherwise override it at the next
  // layout.
  pending_snap.reset();
  clamp();
}

void Scrollable::State::scroll_by(AbsoluteOffset delta, Rect, Rect) {
  offset.x += delta.x.value_or(0);
  offset.y += delta.y.value_or(0);
  pending_snap.reset();
  clamp();
}

namespace {
// How far the content must move up (left) for [start, start + size) to lie
// within [view_start, view_start + view_size).
float shortfall(float start, float size, float view_start, float view_size) {
  // In a view from 0 to 100, a target at 120 of size 50 needs 70, one at -20 needs -20, and one
  // wholly inside needs 0. A target larger than the view is lined up by its start.
  if (start < view_start || size > view_size) return start - view_start;
  return std::max(0.f, start + size - (view_start + view_size));
}
}  // namespace

Vector Scrollable::State::scroll_into_view(Rect target, Rect view) {
  const Vector before = scrolling::whole(translation());
  const Vector move{shortfall(target.x, target.width, view.x, view.width),
                    shortfall(target.y, target.height, view.y, view.height)};
  // The offset counts from the anchor: from the end it runs the other way.
  if (anchor == ScrollAnchor::Start) offset = {offset.x + move.x, offset.y + move.y};
  else offset = {offset.x - move.x, offset.y - move.y};
  pending_snap.reset();
  clamp();
  // Measured again after clamping, so the caller learns how far the content really moved, which
  // may be less than asked for.
  const Vector after = scrolling::whole(translation());
  return {after.x - before.x, after.y - before.y};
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
  // Along a scrolled direction the content may be as long as it likes; across it, it is held to
  // the space available.
  Limits content{{0, 0}, {horizontal ? infinite : l.max.width, vertical ? infinite : l.max.height}};
  Size c = layout_content(tree, content, ctx);
  Size size = l.resolve(width_, height_, c);
  auto& s = tree.state<State>();
  s.anchor = anchor_;
  s.bounds = size;
  s.content = c;
  // Must follow the new bounds and content size, which the fraction is resolved against. It is
  // copied and then reset because snap_to stores it as pending again; without the reset every
  // layout would snap back.
  if (s.pending_snap) {
    RelativeOffset rel = *s.pending_snap;
    s.snap_to(rel);
    s.pending_snap.reset();
  }
  // Content that shrank or bounds that grew may leave the offset past the new end.
  s.clamp();
  return size;
}

Layout Scrollable::content_layout(const Tree& tree, Layout layout) const {
  Vector t = scrolling::whole(tree.state<State>().translation());
  // Scrolling down moves the content up, hence the minus signs.
  return layout.child(0, {-t.x, -t.y});
}

Viewport Scrollable::viewport_of(const State& s, Layout layout) const {
  Rect bounds = layout.bounds();
  Vector t = s.translation();
  return {s.offset, bounds, Rect{bounds.x - t.x, bounds.y - t.y, s.content.width, s.content.height}, s.anchor};
}

scrolling::Frame Scrollable::frame() const { return {direction_, vertical_, horizontal_}; }

void Scrollable::draw(const Tree& tree, Painter& p, const Theme& theme, const InheritedStyle& style, Layout layout,
                      Cursor cursor, const Rect& viewport) const {
  const auto& s = tree.state<State>();
  Rect bounds = layout.bounds();
  scrolling::Bars b = scrolling::bars(frame(), s, bounds);
  ScrollableStyle look = style_ ? style_(theme, scrolling::status(s, b, cursor, bounds)) : ScrollableStyle{};
  draw_background(p, bounds, look.container.background, look.container.border, look.container.shadow,
                  look.container.snap);
  InheritedStyle inner = style;
  if (look.container.text_color) inner.text_color = *look.container.text_color;

  // The content is drawn where it lies unscrolled, moved as a whole: a
  // scroll moves the pixels shown and draws only what comes into view.
  const Vector t = scrolling::whole(s.translation());
  // While the cursor is over a bar or outside the bounds the content sees none, so nothing beneath
  // a bar looks hovered.
  Cursor content_cursor = cursor.is_over(bounds) && !b.over(cursor) ? cursor : Cursor::unavailable();
  // The content is drawn in unscrolled coordinates, so the cursor must be moved into them: y 50
  // with a translation of 30 becomes 80. The viewport passed below is shifted likewise.
  if (content_cursor.position) content_cursor.position = *content_cursor.position + t;
  p.push_scroll(bounds, -t);
  content_.widget().draw(tree.children()[0], p, theme, inner, layout.child(0), content_cursor,
                         viewport.intersection(bounds).translate(t));
  p.pop_scroll();
  // Drawn after the scroll is popped, so the bars stay in place and lie over the content.
  scrolling::draw_bars(p, b, look);
}

void Scrollable::operate(Tree& tree, Layout layout, Operation& op) const {
  auto& s = tree.state<State>();
  Viewport v = viewport_of(s, layout);
  Vector t = s.translation();
  op.scrollable(s, id(), v.bounds, v.content_bounds, {-t.x, -t.y});
  op.container(id(), layout.bounds(), [&](Operation& o) {
    // The layout is worked out inside the callback, so an offset changed by op.scrollable above is
    // already taken into account.
    content_.widget().operate(tree.children()[0], content_layout(tree, layout), o);
  });
}

Status Scrollable::update(Tree& tree, const Event& event, Layout layout, Cursor cursor, Shell& shell,
                          const Rect& viewport) const {
  auto& s = tree.state<State>();
  const Rect bounds = layout.bounds();
  const scrolling::Bars b = scrolling::bars(frame(), s, bounds);
  const Vector before = s.offset;
  Status status = scrolling::handle_bars(frame(), s, tree, event, b, cursor, shell);
  if (status == Status::Ignored) {
    Cursor content_cursor = cursor.is_over(bounds) && !b.over(cursor) ? cursor : Cursor::unavailable();
    Layout content = content_layout(tree, layout);
    const Rect view = viewport.intersection(bounds);
    if (reaches(event, tree.children()[0], content.bounds(), view))
      status = content_.widget().update(tree.children()[0], event, content, content_cursor, shell, view);
    // The content comes first, so a scrollable nested inside takes the wheel before this one. The
    // shell is asked as well, because an event can be captured there while the status still says
    // ignored.
    if (status == Status::Ignored && !shell.is_event_captured()) {
      auto* w = mouse_event<WheelScrolled>(event);
      if (w && cursor.is_over(bounds) && scrolling::wheel(frame(), s, *w)) status = Status::Captured;
    }
  }
  if (!(s.offset == before)) shell.request_redraw();
  if (status == Status::Captured) shell.capture_event();
  // Report the viewport when it changed: after scrolling, and at redraws
  // (when the content or the bounds may have changed).
  if (on_scroll_ && (!(s.offset == before) || is_redraw(event) || !s.notified))
    scrolling::report(s, viewport_of(s, layout), on_scroll_, shell);
  return status;
}

Interaction Scrollable::mouse_interaction(const Tree& tree, Layout layout, Cursor cursor, const Rect& viewport) const {
  const auto& s = tree.state<State>();
  Rect bounds = layout.bounds();
  // During a drag the bar keeps its interaction even when the cursor strays outside the bounds.
  if (s.drag == State::Drag::None && !cursor.is_over(bounds)) return Interaction::None;
  if (auto bar = scrolling::interaction(s, scrolling::bars(frame(), s, bounds), cursor)) return *bar;
  return content_.widget().mouse_interaction(tree.children()[0], content_layout(tree, layout), cursor,
                                             viewport.intersection(bounds));
}

std::unique_ptr<Overlay> Scrollable::overlay(Tree& tree, Layout layout, const Rect& viewport) const {
  // The scrolled layout is passed on, so an overlay opens beside its widget where that is shown
  // now.
  return child_overlay(content_, tree.children()[0], content_layout(tree, layout), viewport.intersection(layout.bounds()));
}

}  // namespace widget
}  // namespace tk
