#pragma once
// What changed between two frames of a window, so that a renderer repaints
// only that: scrolled areas whose pixels can be moved as they are, then
// rectangles to draw again. Everything is in whole window pixels.
//
// A frame whose top layer lies over the whole window (a dimmed backdrop
// under a dialog, a page over the screen: see layer_split) has what lies
// under that layer kept apart as a picture of its own. The layer is then
// composed over the picture where the window is drawn again, and the
// picture itself is drawn again only where what lies under the layer
// changed.

#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <vector>

#include "tk/display_list.hpp"

namespace tk {

struct Damage {
  // The pixels of the area move by the delta; those that would land outside
  // it are dropped.
  struct Move {
    Rect area;
    Vector delta;
    // Where in the area the move changes pixels: bands across it, top to
    // bottom, none overlapping (none: the whole area). Outside them the
    // frame before shows the plain backdrop both at a pixel and at the one
    // that moves onto it, so the pixel already shows what the move brings.
    std::vector<Rect> bands;
    friend bool operator==(const Move&, const Move&) = default;
  };
  std::vector<Move> moves;  // applied first, in order
  std::vector<Rect> rects;  // then drawn again
  bool full = false;        // draw everything

  // The picture of what lies under the window's top layer, when this frame
  // or the one before has such a layer. A renderer that keeps the picture
  // brings it to this frame (taken from the window first when `from_window`,
  // then moved and drawn again where `moves` and `rects` say, from the
  // commands before `split`), and draws each of the window's rectangles
  // again by copying the picture there and drawing the commands from
  // `split` on over it. One that keeps none draws the window's rectangles
  // as they are: they hold whatever changed, under the layer too.
  struct Beneath {
    std::uint32_t split = 0;  // the layer's first command; the list's size once the layer went
    std::vector<Move> moves;
    std::vector<Rect> rects;
    bool full = false;         // the picture is drawn again whole
    bool from_window = false;  // the window shows the frame before whole: it lay under no layer
    bool keep = true;          // false once the layer went: the picture is let go after this frame
    friend bool operator==(const Beneath&, const Beneath&) = default;
  };
  std::optional<Beneath> beneath;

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
// How many drawn commands damage_between matched between two frames by
// what they draw, on this thread so far, for tests.
std::size_t commands_matched();
// Everything drawn again (the window's pixels were lost), with the picture
// under the frame's top layer drawn again whole when it has one.
Damage damage_everything(const DisplayList& after, Size window);
// The same frame as `d` drawn again whole, the picture under its layer too
// (a surface found its pixels lost).
Damage whole_again(const Damage& d);

// The same frame for a window of `ratio` device pixels to a pixel: a move
// whose shift is no whole number of device pixels there (a scroll of 37 px
// at a scale of 1.25) cannot be a copy of pixels, and has where it changes
// pixels drawn again instead.
Damage moves_on_device(Damage d, float ratio);

// The first command of the window's top layer: the last box of one colour
// drawn straight at the window's own level (in no clip, transform, layer
// or scrolled area) that covers the whole window see-through, or nine
// tenths of it opaquely, with something drawn before it. None when the
// frame has no such layer.
std::optional<std::uint32_t> layer_split(const DisplayList& list, Size window);

// The first command of the list to draw for the window pixels `area`: the
// last box of one opaque colour, drawn straight, that covers the area clear
// of its border and rounded corners (what lies under it is hidden there),
// else 0 (everything, over the window's background).
std::size_t first_visible(const DisplayList& list, Rect area);

// A part of a rectangle to draw again, and the first command to draw there.
struct VisiblePart {
  Rect area;
  std::size_t first = 0;
  friend bool operator==(const VisiblePart&, const VisiblePart&) = default;
};
// first_visible for each of `parts` (their `first` set) in one walk of the
// list; from `begin` on alone, a command at the window's own level (a
// layer's first), when what lies before it is hidden there: a part no box
// from there covers then starts at `begin`.
void first_visible(const DisplayList& list, std::span<VisiblePart> parts, std::size_t begin = 0);
// The rectangle `area` of whole window pixels in parts, each with the
// first command of the list to draw there: the last box of one opaque
// colour that covers the part whole (its border band included, clear of its
// own rounded corners and of those of a clip it is drawn in, in no layer
// that blends), else 0; the part a picture that `opaque` says hides what
// lies under it covers whole (clear of the same corners) starts from that
// picture. The parts cover the area, each pixel once. From `begin` on
// alone, as first_visible takes it.
std::vector<VisiblePart> visible_parts(const DisplayList& list, Rect area, std::size_t end,
                                       const std::function<bool(const draw::Picture&)>& opaque,
                                       std::size_t begin = 0);

// The parts of `a` that are not in `b`, as up to four rectangles added to
// `out`.
void subtract(Rect a, Rect b, std::vector<Rect>& out);

// The same pixels as `rects`, each in one rectangle only: where rectangles
// overlap, the later ones give way to those before them.
std::vector<Rect> without_overlaps(std::span<const Rect> rects);

// The window pixels where an opaque box of one colour drawn straight shows
// its colour alone (inside its border band, away from its rounded
// corners), as far as they overlap `within`; empty for any other command.
Rect plain_part(const DisplayList& list, std::size_t command, Rect within);

// The largest part of `area`, on whole pixels, where a box of one opaque
// colour drawn straight at command `from` or later shows its colour alone:
// there nothing drawn before that box shows. Empty when no such box reaches
// the area. (A dialog's panel over a dimmed backdrop hides the backdrop and
// the screen beneath it.) `from` is a command at the window's own level (a
// layer's first): what lies before it is not read.
Rect hidden_part(const DisplayList& list, Rect area, std::size_t from);

}  // namespace tk
