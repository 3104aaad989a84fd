// Scrollbars, the wheel and viewport reports, shared by scrollables and
// virtual lists.

#include "scrolling.hpp"

#include <algorithm>

#include "tk/painter.hpp"

namespace tk::widget::scrolling {

namespace {
// Places the scrollbars, draws them, and turns drags and wheel turns into scroll offsets. The
// rectangles that bars works out feed the drawing, status, drag and cursor functions, so all of
// them agree on where a rail is. The offset, the drag and the last reported viewport live in the
// Scrollable::State passed in. A press on a rail starts a drag there, moves then set the offset,
// and the release of the left button ends it.
constexpr float pixels_per_line = 60;
constexpr float min_handle = 24;
}  // namespace

// A rail and its handle are set together, and only where the content overflows, the bar has a
// width and the direction allows it. The test m > 0 also keeps the divisions by m.y and m.x below
// from dividing by zero.
Bars bars(const Frame& f, const Scrollable::State& s, Rect b) {
  Bars out;
  Vector m = s.max_offset();
  Vector t = s.translation();
  const bool v = m.y > 0 && f.vertical.width > 0 && f.direction != ScrollDirection::Horizontal;
  const bool h = m.x > 0 && f.horizontal.width > 0 && f.direction != ScrollDirection::Vertical;
  if (v) {
    const Scrollbar& bar = f.vertical;
    // With both bars showing, each rail stops short of the corner so that they do not cross: a
    // horizontal bar 10 wide with margin 2 takes 14 off the vertical rail.
    float bottom_room = h ? f.horizontal.width + 2 * f.horizontal.margin : 0;
    Rect rail{b.right() - bar.margin - bar.width, b.y, bar.width, b.height - bottom_room};
    // The handle covers the share of the rail that is in view: a 200 high view and rail over 1000
    // of content give 40. Over 4000 it would be 10 and is raised to 24; the outer min keeps it
    // within a rail shorter than that.
    float len = std::min(rail.height, std::max(min_handle, rail.height * b.height / s.content.height));
    // The handle travels only the rail's length less its own. With rail 200, handle 40 and a
    // translation of 400 out of 800, it sits 80 down.
    float y = rail.y + (rail.height - len) * (t.y / m.y);
    float w = std::min(bar.scroller_width, bar.width);
    out.vertical_rail = rail;
    out.vertical_handle = Rect{rail.x + (rail.width - w) / 2, y, w, len};
  }
  if (h) {
    const Scrollbar& bar = f.horizontal;
    float right_room = v ? f.vertical.width + 2 * f.vertical.margin : 0;
    Rect rail{b.x, b.bottom() - bar.margin - bar.width, b.width - right_room, bar.width};
    float len = std::min(rail.width, std::max(min_handle, rail.width * b.width / s.content.width));
    float x = rail.x + (rail.width - len) * (t.x / m.x);
    float hh = std::min(bar.scroller_width, bar.width);
    out.horizontal_rail = rail;
    out.horizontal_handle = Rect{x, rail.y + (rail.height - hh) / 2, len, hh};
  }
  return out;
}

ScrollableStatus status(const Scrollable::State& s, const Bars& b, Cursor cursor, Rect bounds) {
  using Drag = Scrollable::State::Drag;
  // A drag comes before the hover test, as it goes on with the cursor outside the bounds.
  if (s.drag != Drag::None)
    return {ScrollableStatus::Kind::Dragged, s.drag == Drag::Vertical, s.drag == Drag::Horizontal};
  if (cursor.is_over(bounds)) return {ScrollableStatus::Kind::Hovered, b.over_vertical(cursor), b.over_horizontal(cursor)};
  return {};
}

void draw_bars(Painter& p, const Bars& b, const ScrollableStyle& look) {
  auto rail = [&](const std::optional<Rect>& r, const std::optional<Rect>& handle, const ScrollRail& style) {
    if (!r) return;
    draw_background(p, *r, style.background, style.border, {});
    // Only the rail is tested, since bars never sets a rail without its handle.
    draw_background(p, *handle, style.scroller_color, style.scroller_border, {}, false);
  };
  rail(b.vertical_rail, b.vertical_handle, look.vertical_rail);
  rail(b.horizontal_rail, b.horizontal_handle, look.horizontal_rail);
}

Status handle_bars(const Frame& f, Scrollable::State& s, Tree& tree, const Event& event, const Bars& b, Cursor cursor,
                   Shell& shell) {
  using Drag = Scrollable::State::Drag;
  if (s.drag != Drag::None) {
    if (auto* moved = mouse_event<CursorMoved>(event)) {
      Vector m = s.max_offset();
      if (s.drag == Drag::Vertical && b.vertical_rail) {
        float free = b.vertical_rail->height - b.vertical_handle->height;
        // Where the handle's top would be along the rail, keeping the grabbed point under the
        // cursor. Cursor at 100, handle 40 and grab 0.5 give 80; of 160 free that is half, so t is
        // half of m.y. A handle that fills its rail gives 0.
        float top = moved->position.y - b.vertical_handle->height * s.grab - b.vertical_rail->y;
        float t = free > 0 ? std::clamp(top / free, 0.f, 1.f) * m.y : 0;
        // The offset counts from the anchored end, so t, which counts from the start, is turned
        // round for the other anchor: with m.y 800, t 200 is stored as 600.
        s.offset.y = s.anchor == ScrollAnchor::Start ? t : m.y - t;
      } else if (s.drag == Drag::Horizontal && b.horizontal_rail) {
        float free = b.horizontal_rail->width - b.horizontal_handle->width;
        float left = moved->position.x - b.horizontal_handle->width * s.grab - b.horizontal_rail->x;
        float t = free > 0 ? std::clamp(left / free, 0.f, 1.f) * m.x : 0;
        s.offset.x = s.anchor == ScrollAnchor::Start ? t : m.x - t;
      }
      s.pending_snap.reset();
      return Status::Captured;
    }
    // Other buttons do not end the drag. The pointer interest taken at the press is given back
    // here.
    if (auto* r = mouse_event<ButtonReleased>(event); r && r->button == MouseButton::Left) {
      s.drag = Drag::None;
      shell.set_interest(tree, Tree::Interest::Pointer, false);
      return Status::Captured;
    }
    return Status::Ignored;
  }
  auto* press = mouse_event<ButtonPressed>(event);
  if (!press || press->button != MouseButton::Left || !b.over(cursor)) return Status::Ignored;
  // Grab the handle where it was pressed, or bring its middle under the cursor.
  Point at = *cursor.position;
  if (b.over_vertical(cursor)) {
    const Rect& h = *b.vertical_handle;
    // The drag and grab must be set before the nested call below, whose move event then takes the
    // drag branch above instead of the press branch.
    s.drag = Drag::Vertical;
    // Kept as a fraction of the handle's length, so it still fits if the length changes during the
    // drag. A press at 90 on a handle from 80 to 120 gives 0.25.
    s.grab = h.contains(at) ? (at.y - h.y) / h.height : 0.5f;
  } else {
    const Rect& h = *b.horizontal_handle;
    s.drag = Drag::Horizontal;
    s.grab = h.contains(at) ? (at.x - h.x) / h.width : 0.5f;
  }
  // Dragging goes on when the cursor leaves the bounds, or the view.
  shell.set_interest(tree, Tree::Interest::Pointer, true);
  // Moves the handle at once when the rail was pressed.
  handle_bars(f, s, tree, MouseEvent{CursorMoved{at}}, b, cursor, shell);
  return Status::Captured;
}

bool wheel(const Frame& f, Scrollable::State& s, const WheelScrolled& wheel) {
  const Vector before = s.offset;
  float k = wheel.delta.unit == ScrollDelta::Unit::Lines ? pixels_per_line : 1.f;
  Vector d{wheel.delta.x * k, wheel.delta.y * k};
  // A vertical wheel scrolls a horizontal-only scrollable sideways.
  if (f.direction == ScrollDirection::Horizontal && d.x == 0) d = {d.y, 0};
  if (f.direction == ScrollDirection::Vertical) d.x = 0;
  // Turning the wheel away from the user moves towards the start.
  float sign = s.anchor == ScrollAnchor::Start ? -1.f : 1.f;
  // With the anchor at the start, a delta of one line lowers the offset by 60; with the other
  // anchor it raises it by 60.
  s.offset.x += sign * d.x;
  s.offset.y += sign * d.y;
  s.pending_snap.reset();
  s.clamp();
  // Compared after the clamp, so a turn against the end of the content answers false.
  return !(s.offset == before);
}

void report(Scrollable::State& s, const Viewport& v, const std::function<std::any(const Viewport&)>& on_scroll,
            Shell& shell) {
  if (!on_scroll || (s.notified && *s.notified == v)) return;
  // Noted before publishing, so an equal viewport is not sent again. Without a callback nothing is
  // noted.
  s.notified = v;
  shell.publish(on_scroll(v));
}

std::optional<Interaction> interaction(const Scrollable::State& s, const Bars& b, Cursor cursor) {
  if (s.drag != Scrollable::State::Drag::None || b.over(cursor)) return Interaction::Idle;
  return std::nullopt;
}

}  // namespace tk::widget::scrolling
