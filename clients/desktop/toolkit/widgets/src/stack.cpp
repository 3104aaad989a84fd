// Stacks of layers.

#include "tk/widget/stack.hpp"

namespace tk::widget {

// Lays children over one another, the first at the bottom. The first child's size settles the
// stack's, and the others are laid out within it. Drawing goes from the bottom up, while the
// cursor goes from the top down: layer_cursors works out which layers still see it, and both draw
// and update use its answer.
Size Stack::layout(Tree& tree, const Limits& limits, const LayoutContext& ctx) const {
  Limits outer = limits.width(width_).height(height_);
  // The first child is read right below, so an empty stack has to leave here.
  if (children_.empty()) return outer.resolve(width_, height_, {});
  auto& trees = tree.children();
  Size first = layout_child(children_[0], trees[0], outer.loose(), ctx);
  Size size = outer.resolve(width_, height_, first);
  Limits layer{{0, 0}, size};
  for (std::size_t i = 1; i < children_.size(); ++i) layout_child(children_[i], trees[i], layer, ctx);
  return size;
}

// The count is compared before MultiChild::diff, while the tree still has the children of the last
// build.
void Stack::diff(Tree& tree) const {
  if (hover_follows_layers_ && tree.children().size() != children_.size()) Tree::note_layers_moved();
  MultiChild::diff(tree);
}

namespace {
// The cursor each layer sees: a layer that is interactive under the cursor
// hides it from the layers below.
std::vector<Cursor> layer_cursors(const std::vector<ElementBase>& children, const Tree& tree, Layout layout,
                                  Cursor cursor, const Rect& viewport) {
  std::vector<Cursor> out(children.size(), Cursor::unavailable());
  // Counts down to 0 without wrapping the unsigned index. Each layer gets its cursor before it is
  // asked, so the one that hides it still sees it: if the middle of three is interactive, the
  // bottom one alone gets none.
  for (std::size_t i = children.size(); i-- > 0;) {
    out[i] = cursor;
    if (cursor.position &&
        children[i].widget().mouse_interaction(tree.children()[i], layout.child(i), cursor, viewport) !=
            Interaction::None)
      cursor = Cursor::unavailable();
  }
  return out;
}
}  // namespace

void Stack::draw(const Tree& tree, Painter& p, const Theme& theme, const InheritedStyle& style, Layout layout,
                 Cursor cursor, const Rect& viewport) const {
  auto cursors = layer_cursors(children_, tree, layout, cursor, viewport);
  for (std::size_t i = 0; i < children_.size(); ++i) {
    children_[i].widget().draw(tree.children()[i], p, theme, style, layout.child(i), cursors[i], viewport);
    p.flush_deferred();  // what floats in a layer stays under the next
  }
}

Status Stack::update(Tree& tree, const Event& event, Layout layout, Cursor cursor, Shell& shell,
                     const Rect& viewport) const {
  auto cursors = layer_cursors(children_, tree, layout, cursor, viewport);
  return route_children(
      event, children_.size(), [&](std::size_t i) { return cursors[i].is_over(layout.child(i).bounds()); },
      [&](std::size_t i) {
        Layout cl = layout.child(i);
        if (!reaches(event, tree.children()[i], cl.bounds(), viewport)) return Status::Ignored;
        Status s = children_[i].widget().update(tree.children()[i], event, cl, cursors[i], shell, viewport);
        // A child can capture through the shell and still return something else, so the shell's
        // word is taken too.
        return shell.is_event_captured() ? Status::Captured : s;
      });
}

// Needs no layer_cursors: the first layer from the top with an answer ends the search.
Interaction Stack::mouse_interaction(const Tree& tree, Layout layout, Cursor cursor, const Rect& viewport) const {
  for (std::size_t i = children_.size(); i-- > 0;) {
    auto it = children_[i].widget().mouse_interaction(tree.children()[i], layout.child(i), cursor, viewport);
    if (it != Interaction::None) return it;
  }
  return Interaction::None;
}

}  // namespace tk::widget
