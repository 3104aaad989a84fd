#pragma once
// Bases for widgets with children: they keep the children's trees, diff
// them, walk operations into them and gather their overlays. Widgets of
// the toolkit and of programs build on them.

#include <memory>
#include <optional>
#include <vector>

#include "tk/element.hpp"
#include "tk/overlay.hpp"

namespace tk {

// A widget with a list of children, matched by key or position.
class MultiChild : public Widget {
 public:
  std::vector<ElementBase> children_;

  std::vector<Tree> children() const override;
  void diff(Tree& tree) const override;
  // Walks into every child.
  void operate(Tree& tree, Layout layout, Operation& op) const override;
  // The children's overlays, as one group.
  std::unique_ptr<Overlay> overlay(Tree& tree, Layout layout, const Rect& viewport) const override;
  bool shows_overlay() const override { return false; }
  bool takes_redraws() const override { return false; }
};

// The box a container or button style draws around its content.
struct StyledBox {
  std::optional<Background> background;
  Border border{};
  Shadow shadow{};
  bool snap = true;
  std::optional<Color> text_color;  // nothing: inherited
};

// A widget that wraps one element; by default it forwards everything to it.
class SingleChild : public Widget {
 public:
  ElementBase content_;

  Lengths size() const override { return content_.widget().size_hint(); }
  std::vector<Tree> children() const override;
  void diff(Tree& tree) const override;
  void operate(Tree& tree, Layout layout, Operation& op) const override;
  Status update(Tree& tree, const Event& event, Layout layout, Cursor cursor, Shell& shell,
                const Rect& viewport) const override;
  Interaction mouse_interaction(const Tree& tree, Layout layout, Cursor cursor, const Rect& viewport) const override;
  std::unique_ptr<Overlay> overlay(Tree& tree, Layout layout, const Rect& viewport) const override;
  // A subclass that shows an overlay of its own or takes redraws says so (see Widget).
  bool shows_overlay() const override { return false; }
  bool takes_redraws() const override { return false; }

 protected:
  // Lays the content out at the widget's top-left, taking its size.
  Size layout_content(Tree& tree, const Limits& limits, const LayoutContext& ctx) const;
  void draw_content(const Tree& tree, Painter& p, const Theme& theme, const InheritedStyle& style, Layout layout,
                    Cursor cursor, const Rect& viewport) const;
  // Draws the box, then the content with the box's text colour, clipped
  // inside the box's border (following its corners) when asked.
  void draw_in_box(const StyledBox& box, bool clip, const Tree& tree, Painter& p, const Theme& theme,
                   const InheritedStyle& style, Layout layout, Cursor cursor, const Rect& viewport) const;
};

// A child's overlay; nothing, without a walk, when its tree wants no
// Interest::Overlay (no widget in it shows one).
std::unique_ptr<Overlay> child_overlay(const ElementBase& child, Tree& tree, Layout layout, const Rect& viewport);

// Whether a window event is a redraw.
bool is_redraw(const Event& e);
// Whether a child sees an event, so that nothing walks every widget of a
// long list: keys and input-method events go only down the path to the
// focused widget; the pointer's moves, presses and releases to the children
// in view and to those hovered or dragging (Tree::Interest), and presses
// also to the focused one (it loses the focus); wheel turns, redraws and
// window resizes to the children in view (redraws only to those whose
// subtrees take them, Tree::Interest::Redraw, and to the focused one, whose
// caret blinks); other window events to every child. A widget hands
// a child an event only when this says so: the runtime then gathers
// interests only where events went.
bool reaches(const Event& e, const Tree& child, const Rect& child_bounds, const Rect& view);

// Hands an event to children from the last to the first (later children
// are drawn on top), until one captures it. Cursor moves go to the children
// the cursor is not over first, so that leaving one is reported before
// entering the next. visit(i) answers whether child i captured the event;
// over(i) whether the cursor is over child i.
template <class Over, class Visit>
Status route_children(const Event& e, std::size_t n, Over over, Visit visit) {
  const bool moving = mouse_event<CursorMoved>(e) || mouse_event<CursorLeft>(e);
  for (int pass = moving ? 0 : 1; pass < 2; ++pass)
    for (std::size_t i = n; i-- > 0;) {
      if (moving && over(i) != (pass == 1)) continue;
      if (visit(i) == Status::Captured) return Status::Captured;
    }
  return Status::Ignored;
}

}  // namespace tk
