#pragma once
// What scrollables and virtual lists share: the scrollbars (their geometry,
// looks and drags), the wheel and the viewport reports, all over a
// Scrollable::State.

#include <cmath>
#include <optional>

#include "tk/widget/scrollable.hpp"

namespace tk::widget::scrolling {

// Which ways a widget scrolls and how its bars look.
struct Frame {
  ScrollDirection direction;
  const Scrollbar& vertical;
  const Scrollbar& horizontal;
};

// The scrollbars' geometry, in window coordinates.
struct Bars {
  std::optional<Rect> vertical_rail, vertical_handle, horizontal_rail, horizontal_handle;
  bool over_vertical(Cursor c) const { return vertical_rail && c.is_over(*vertical_rail); }
  bool over_horizontal(Cursor c) const { return horizontal_rail && c.is_over(*horizontal_rail); }
  bool over(Cursor c) const { return over_vertical(c) || over_horizontal(c); }
};
Bars bars(const Frame& f, const Scrollable::State& s, Rect bounds);

// The status style functions get.
ScrollableStatus status(const Scrollable::State& s, const Bars& b, Cursor cursor, Rect bounds);
// The scroller handles on their rails.
void draw_bars(Painter& p, const Bars& b, const ScrollableStyle& look);

// Drags of the handles and presses on the rails: a drag owns the mouse until
// the button is released. Answers Captured when it took the event.
Status handle_bars(const Frame& f, Scrollable::State& s, Tree& tree, const Event& e, const Bars& b, Cursor cursor,
                   Shell& shell);
// A wheel turn: answers whether the offset moved.
bool wheel(const Frame& f, Scrollable::State& s, const WheelScrolled& w);

// Publishes the viewport if it changed since it was last reported.
void report(Scrollable::State& s, const Viewport& v, const std::function<std::any(const Viewport&)>& on_scroll,
            Shell& shell);

// Scrolled content moves by whole pixels.
inline Vector whole(Vector v) { return {std::round(v.x), std::round(v.y)}; }

// The mouse cursor over the bars, or nothing when it is elsewhere.
std::optional<Interaction> interaction(const Scrollable::State& s, const Bars& b, Cursor cursor);

}  // namespace tk::widget::scrolling
