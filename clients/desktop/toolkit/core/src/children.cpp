// The shared bases of widgets with children.

#include "tk/children.hpp"

#include <algorithm>

#include "tk/operation.hpp"
#include "tk/painter.hpp"

namespace tk {

// Passes tree building, diffing, operations, overlays, events and drawing from a container widget
// down to the widgets it holds. A child is found by position: one index picks its element, its
// Tree and its Layout, so the tree must have been built or diffed from the same children, in the
// same order, before the other methods run. Events for a single child pass through reaches first,
// which weighs the child's interests and place against the viewport.
std::vector<Tree> MultiChild::children() const {
  std::vector<Tree> out;
  out.reserve(children_.size());
  for (auto& c : children_) out.push_back(Tree::make(c));
  return out;
}

void MultiChild::diff(Tree& tree) const { tree.diff_children(children_); }

void MultiChild::operate(Tree& tree, Layout layout, Operation& op) const {
  op.container(nullptr, layout.bounds(), [&](Operation& o) {
    for (std::size_t i = 0; i < children_.size(); ++i)
      children_[i].widget().operate(tree.children()[i], layout.child(i), o);
  });
}

std::unique_ptr<Overlay> MultiChild::overlay(Tree& tree, Layout layout, const Rect& viewport) const {
  // Children out of view show nothing above the window either.
  std::vector<std::unique_ptr<Overlay>> out;
  for (std::size_t i = 0; i < children_.size(); ++i) {
    Tree& child = tree.children()[i];
    // The cheapest test comes first: a child whose tree wants no overlay is skipped before its
    // layout is looked up.
    if (!child.wants(Tree::Interest::Overlay)) continue;
    Layout cl = layout.child(i);
    if (!cl.bounds().intersects(viewport)) continue;
    if (auto o = children_[i].widget().overlay(child, cl, viewport)) out.push_back(std::move(o));
  }
  return overlay_group(std::move(out));
}

std::vector<Tree> SingleChild::children() const { return Tree::make_each(content_); }
void SingleChild::diff(Tree& tree) const { tree.diff_children({&content_, 1}); }

void SingleChild::operate(Tree& tree, Layout layout, Operation& op) const {
  content_.widget().operate(tree.children()[0], layout.child(0), op);
}

Status SingleChild::update(Tree& tree, const Event& event, Layout layout, Cursor cursor, Shell& shell,
                           const Rect& viewport) const {
  Layout child = layout.child(0);
  // A child the event does not reach is not called at all, and Ignored tells the caller that
  // nothing here handled it.
  if (!reaches(event, tree.children()[0], child.bounds(), viewport)) return Status::Ignored;
  return content_.widget().update(tree.children()[0], event, child, cursor, shell, viewport);
}

Interaction SingleChild::mouse_interaction(const Tree& tree, Layout layout, Cursor cursor, const Rect& viewport) const {
  return content_.widget().mouse_interaction(tree.children()[0], layout.child(0), cursor, viewport);
}

std::unique_ptr<Overlay> SingleChild::overlay(Tree& tree, Layout layout, const Rect& viewport) const {
  return child_overlay(content_, tree.children()[0], layout.child(0), viewport);
}

// Unlike the loop in MultiChild::overlay, this does not test the bounds against the viewport; it
// hands the viewport on to the child.
std::unique_ptr<Overlay> child_overlay(const ElementBase& child, Tree& tree, Layout layout, const Rect& viewport) {
  if (!tree.wants(Tree::Interest::Overlay)) return nullptr;
  return child.widget().overlay(tree, layout, viewport);
}

Size SingleChild::layout_content(Tree& tree, const Limits& limits, const LayoutContext& ctx) const {
  return layout_child(content_, tree.children()[0], limits, ctx);
}

void SingleChild::draw_content(const Tree& tree, Painter& p, const Theme& theme, const InheritedStyle& style,
                               Layout layout, Cursor cursor, const Rect& viewport) const {
  content_.widget().draw(tree.children()[0], p, theme, style, layout.child(0), cursor, viewport);
}

void SingleChild::draw_in_box(const StyledBox& box, bool clip, const Tree& tree, Painter& p, const Theme& theme,
                              const InheritedStyle& style, Layout layout, Cursor cursor, const Rect& viewport) const {
  const Rect bounds = layout.bounds();
  draw_background(p, bounds, box.background, box.border, box.shadow, box.snap);
  InheritedStyle inner = style;
  inner.text_color = box.text_color.value_or(style.text_color);
  // Returning before push_clip keeps the clip calls paired: the unclipped path pushes nothing and
  // so must pop nothing.
  if (!clip) return draw_content(tree, p, theme, inner, layout, cursor, viewport);
  // Inside the border: content that reaches the box's edge (a scrolled
  // row cut at the bottom of a card) never draws over it.
  const float w = box.border.color.a > 0 ? std::max(0.f, box.border.width) : 0.f;
  const Radius& r = box.border.radius;
  // The corners shrink with the edges so that the clip follows the border's inner curve: a width
  // of 1 turns radii 8, 18, 18, 6 into 7, 17, 17, 5. A radius smaller than the border becomes 0,
  // not negative.
  const auto less = [w](float c) { return std::max(0.f, c - w); };
  const Rect inside{bounds.x + w, bounds.y + w, std::max(0.f, bounds.width - 2 * w), std::max(0.f, bounds.height - 2 * w)};
  p.push_clip(inside, Radius(less(r.top_left), less(r.top_right), less(r.bottom_right), less(r.bottom_left)));
  // The viewport is narrowed too, so children that test against it can skip what the clip would
  // hide.
  draw_content(tree, p, theme, inner, layout, cursor, viewport.intersection(inside));
  p.pop_clip();
}

bool is_redraw(const Event& e) { return window_event_as<window_event::RedrawRequested>(e) != nullptr; }

namespace {

bool routed(const Event& e, const Tree& child, const Rect& bounds, const Rect& view) {
  using I = Tree::Interest;
  if (auto* k = std::get_if<KeyboardEvent>(&e)) {
    // A modifier change also goes to visible children without focus interest, while other key
    // events need that interest.
    if (std::holds_alternative<ModifiersChanged>(*k)) return child.wants(I::Focus) || bounds.intersects(view);
    return child.wants(I::Focus);
  }
  if (std::holds_alternative<InputMethodEvent>(e)) return child.wants(I::Focus);
  const bool in_view = bounds.intersects(view);
  if (auto* m = std::get_if<MouseEvent>(&e)) {
    // Decided before the pointer interest is looked at: a wheel event does not reach a child out
    // of view, even one that wants the pointer.
    if (std::holds_alternative<WheelScrolled>(*m)) return in_view;
    if (in_view || child.wants(I::Pointer)) return true;
    // Out of view and without pointer interest, a child that wants focus still gets presses, but
    // no moves or releases.
    return std::holds_alternative<ButtonPressed>(*m) && child.wants(I::Focus);
  }
  // Focus interest lets a redraw through even out of view; redraw interest counts only in view.
  if (is_redraw(e)) return (in_view && child.wants(I::Redraw)) || child.wants(I::Focus);
  if (window_event_as<window_event::Resized>(e) || window_event_as<window_event::Moved>(e)) return in_view;
  return true;
}

}  // namespace

// Callers should ask here rather than routed, since the answer, yes or no, is also recorded on the
// child's tree.
bool reaches(const Event& e, const Tree& child, const Rect& bounds, const Rect& view) {
  const bool reached = routed(e, child, bounds, view);
  child.note_routed(reached);
  return reached;
}

}  // namespace tk
