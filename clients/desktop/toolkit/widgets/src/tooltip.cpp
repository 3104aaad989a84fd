// Tooltips.

#include "tk/operation.hpp"
#include "tk/overlay.hpp"
#include "tk/widget/tooltip.hpp"

namespace tk::widget {

// Shows a tip in an overlay beside its content while the cursor is over it. The tree's child 0
// belongs to the content and child 1 to the tip, an order the methods here rely on. Layout,
// drawing and events go to the content alone; update notes hover, press and cursor in the State,
// and overlay reads them to decide whether and where the tip appears.
std::vector<Tree> Tooltip::children() const { return Tree::make_each(content_, tip_); }

void Tooltip::diff(Tree& tree) const {
  // The same order as in children(), or each element would be compared with the other's tree.
  const ElementBase both[] = {content_, tip_};
  tree.diff_children(both);
}

Size Tooltip::layout(Tree& tree, const Limits& limits, const LayoutContext& ctx) const {
  return layout_child(content_, tree.children()[0], limits, ctx);
}

void Tooltip::draw(const Tree& tree, Painter& p, const Theme& theme, const InheritedStyle& style, Layout layout,
                   Cursor cursor, const Rect& viewport) const {
  content_.widget().draw(tree.children()[0], p, theme, style, layout.child(0), cursor, viewport);
}

void Tooltip::operate(Tree& tree, Layout layout, Operation& op) const {
  content_.widget().operate(tree.children()[0], layout.child(0), op);
}

Status Tooltip::update(Tree& tree, const Event& event, Layout layout, Cursor cursor, Shell& shell,
                       const Rect& viewport) const {
  auto& state = tree.state<State>();
  if (mouse_event<CursorMoved>(event) || mouse_event<CursorLeft>(event)) {
    bool over = cursor.is_over(layout.bounds());
    // Moves within the content need no redraw, unless the tip follows the cursor.
    if (over != state.hovered || (over && position_ == TooltipPosition::FollowCursor)) shell.request_redraw();
    state.hovered = over;
    // Only leaving the content clears a press, so a tip hidden by a click stays hidden until the
    // cursor comes back.
    if (!over) state.pressed = false;
    shell.set_interest(tree, Tree::Interest::Pointer, over);
    shell.set_interest(tree, Tree::Interest::Overlay, over && !state.pressed);
    if (over) state.cursor = *cursor.position;
  } else if (mouse_event<ButtonPressed>(event) && state.hovered && !state.pressed && cursor.is_over(layout.bounds())) {
    state.pressed = true;
    shell.request_redraw();
    shell.set_interest(tree, Tree::Interest::Overlay, false);
  }
  // The content gets the event whatever was noted above; the tooltip itself captures nothing.
  if (!reaches(event, tree.children()[0], layout.child(0).bounds(), viewport)) return Status::Ignored;
  return content_.widget().update(tree.children()[0], event, layout.child(0), cursor, shell, viewport);
}

Interaction Tooltip::mouse_interaction(const Tree& tree, Layout layout, Cursor cursor, const Rect& viewport) const {
  const bool over = cursor.is_over(layout.bounds());
  Tree::note_hover(over, tree.state<State>().hovered);
  return content_.widget().mouse_interaction(tree.children()[0], layout.child(0), cursor, viewport);
}

std::unique_ptr<Overlay> Tooltip::overlay(Tree& tree, Layout layout, const Rect& viewport) const {
  auto inner = child_overlay(content_, tree.children()[0], layout.child(0), viewport);
  const State& state = tree.state<State>();
  // The content's own overlay is passed on even when no tip shows.
  if (!state.hovered || state.pressed) return inner;
  ElementOverlay::Options o;
  o.interactive = false;
  o.placement.gap = gap_;
  o.placement.align = Alignment::Center;
  Rect anchor = layout.bounds();
  switch (position_) {
    case TooltipPosition::Above: o.placement.side = Side::Above; break;
    case TooltipPosition::Below: o.placement.side = Side::Below; break;
    case TooltipPosition::Left: o.placement.side = Side::Left; break;
    case TooltipPosition::Right: o.placement.side = Side::Right; break;
    case TooltipPosition::FollowCursor:
      o.placement.side = Side::Below;
      o.placement.align = Alignment::Start;
      // Stands for the pointer: with the cursor at y 50 the anchor reaches down to 66, so the tip
      // is placed below the pointer, not under it.
      anchor = {state.cursor.x, state.cursor.y, 0, 16};
      break;
  }
  std::vector<std::unique_ptr<Overlay>> all;
  all.push_back(std::move(inner));
  all.push_back(std::make_unique<ElementOverlay>(tip_, tree.children()[1], anchor, std::move(o)));
  return overlay_group(std::move(all));
}

}  // namespace tk::widget

