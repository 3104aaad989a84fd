#pragma once
// What changed between two frames of a window, so that a renderer repaints
// only that: scrolled areas whose pixels can be moved as they are, then
// rectangles to draw again. Everything is in whole window pixels.

#include <vector>

#include "tk/display_list.hpp"

namespace tk {

struct Damage {
  // The pixels of the area move by the delta; those that would land outside
  // it are dropped.
  struct Move {
    Rect area;
    Vector delta;
    friend bool operator==(const Move&, const Move&) = default;
  };
  std::vector<Move> moves;  // applied first, in order
  std::vector<Rect> rects;  // then drawn again
  bool full = false;        // draw everything

  static Damage everything() {
    Damage d;
    d.full = true;
    return d;
  }
  bool empty() const { return !full && moves.empty() && rects.empty(); }
  // Whether the point's pixel is drawn again (a moved pixel is not).
  bool repaints(Point p) const;
  // The area of the window drawn again, in pixels.
  float repainted_area(Size window) const;
};

// What to do to a window that shows `before` so that it shows `after`.
Damage damage_between(const DisplayList& before, const DisplayList& after, Size window);

// The first command of the list to draw for the window pixels `area`: the
// last box of one opaque colour, drawn straight, that covers the area clear
// of its border and rounded corners (what lies under it is hidden there),
// else 0 (everything, over the window's background).
std::size_t first_visible(const DisplayList& list, Rect area);

}  // namespace tk
