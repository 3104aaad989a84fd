// Responsive elements.

#include "tk/children.hpp"
#include "tk/overlay.hpp"
#include "tk/widget/responsive.hpp"

namespace tk::widget {

namespace {
// A child element is built from the space it may take and built again when that space or the
// builder changes. Only layout calls the builder; it keeps the element, the size and the builder's
// serial in the tree state. The other methods pass their work to the kept child and do nothing
// until a layout has built one.
std::atomic<std::uint64_t> serials{1};
}

// Each call of this constructor takes a new serial, so a newly made widget rebuilds its child even
// at an unchanged size. Serials start at 1, which leaves 0 to mean that nothing was built yet.
Responsive::Responsive(std::function<ElementBase(Size)> build) : build_(std::move(build)), serial_(serials++) {}

const ElementBase* Responsive::built(const Tree& tree) {
  const State& s = tree.state<State>();
  return s.built_by != 0 && !tree.children().empty() ? &s.element : nullptr;
}

Size Responsive::layout(Tree& tree, const Limits& limits, const LayoutContext& ctx) const {
  State& s = tree.state<State>();
  const Limits l = limits.width(width_).height(height_);
  const Size available = l.max;
  // Both must match: the serial alone would miss a resize, the size alone a new builder.
  if (s.built_by != serial_ || s.size != available) {
    s.element = build_(available);
    s.built_by = serial_;
    s.size = available;
    if (tree.children().empty()) tree.children().push_back(Tree::make(s.element));
    else tree.children()[0].diff(s.element);
  }
  // The child gets loose limits and may be smaller than the space it was built for; the widget's
  // own size is resolved afterwards.
  Size inner = layout_child(s.element, tree.children()[0], l.loose(), ctx);
  return l.resolve(width_, height_, inner);
}

void Responsive::draw(const Tree& tree, Painter& p, const Theme& theme, const InheritedStyle& style, Layout layout,
                      Cursor cursor, const Rect& viewport) const {
  if (auto* e = built(tree)) e->widget().draw(tree.children()[0], p, theme, style, layout.child(0), cursor, viewport);
}

void Responsive::operate(Tree& tree, Layout layout, Operation& op) const {
  if (auto* e = built(tree)) e->widget().operate(tree.children()[0], layout.child(0), op);
}

Status Responsive::update(Tree& tree, const Event& event, Layout layout, Cursor cursor, Shell& shell,
                          const Rect& viewport) const {
  auto* e = built(tree);
  return e ? e->widget().update(tree.children()[0], event, layout.child(0), cursor, shell, viewport) : Status::Ignored;
}

Interaction Responsive::mouse_interaction(const Tree& tree, Layout layout, Cursor cursor, const Rect& viewport) const {
  auto* e = built(tree);
  return e ? e->widget().mouse_interaction(tree.children()[0], layout.child(0), cursor, viewport) : Interaction::None;
}

std::unique_ptr<Overlay> Responsive::overlay(Tree& tree, Layout layout, const Rect& viewport) const {
  auto* e = built(tree);
  return e ? child_overlay(*e, tree.children()[0], layout.child(0), viewport) : nullptr;
}

}  // namespace tk::widget
