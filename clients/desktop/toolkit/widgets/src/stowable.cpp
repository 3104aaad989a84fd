#include "tk/widget/stowable.hpp"

#include <utility>

#include "tk/operation.hpp"
#include "tk/widget/focus_scope.hpp"

namespace tk::widget {

namespace {

// Takes the focus from the fields of the content's tree, and tells its
// focus scopes to offer it again once shown.
void unfocus(const ElementBase& element, Tree& tree) {
  const auto walk = [](auto& self, Tree& t) -> void {
    if (t.tag() == Tag::of<FocusScope::State>()) t.state<FocusScope::State>().entered = false;
    for (Tree& child : t.children()) self(self, child);
  };
  walk(walk, tree);
  element.widget().operate(tree, Layout(tree), *operation::unfocus_all());
}

// Whether the content's tree can be kept while away: nothing in it holds
// the focus (a layer's is taken from it), and nothing holds the pointer
// once told it left (a hovered tooltip lets go; a pressed button or a
// dragged scroll bar does not). What leaving would publish is dropped, as
// when the content goes for good.
bool can_keep(const ElementBase& element, Tree& tree, bool unfocused) {
  tree.gather();
  if (unfocused) unfocus(element, tree);
  else if (tree.wants(Tree::Interest::Focus)) return false;
  if (!tree.wants(Tree::Interest::Pointer)) return true;
  Shell shell([](std::any) {});
  element.widget().update(tree, MouseEvent{CursorLeft{}}, Layout(tree), Cursor::unavailable(), shell, tree.bounds());
  tree.gather();
  return !tree.wants(Tree::Interest::Pointer);
}

}  // namespace

Lengths Stowable::size() const {
  return away() ? Lengths{Length::fixed(0), Length::fixed(0)} : SingleChild::size();
}

std::vector<Tree> Stowable::children() const { return away() ? std::vector<Tree>{} : SingleChild::children(); }

void Stowable::diff(Tree& tree) const {
  State& s = tree.state<State>();
  std::vector<Tree>& shown = tree.children();
  if (away()) {
    if (shown.empty()) return;
    if (layer_) Tree::note_layers_moved();
    s.kept = std::exchange(shown, {});
    if (!can_keep(s.element, s.kept.front(), layer_)) s = State{};
    return;
  }
  if (layer_ && shown.empty()) Tree::note_layers_moved();
  if (shown.empty() && !s.kept.empty()) shown = std::exchange(s.kept, {});
  s.element = content_;
  SingleChild::diff(tree);
}

Size Stowable::layout(Tree& tree, const Limits& limits, const LayoutContext& ctx) const {
  if (away()) return limits.resolve(Length::fixed(0), Length::fixed(0), {});
  return layout_content(tree, limits, ctx);
}

void Stowable::draw(const Tree& tree, Painter& p, const Theme& theme, const InheritedStyle& style, Layout layout,
                    Cursor cursor, const Rect& viewport) const {
  if (!away()) draw_content(tree, p, theme, style, layout, cursor, viewport);
}

void Stowable::operate(Tree& tree, Layout layout, Operation& op) const {
  if (!away()) SingleChild::operate(tree, layout, op);
}

Status Stowable::update(Tree& tree, const Event& event, Layout layout, Cursor cursor, Shell& shell,
                        const Rect& viewport) const {
  return away() ? Status::Ignored : SingleChild::update(tree, event, layout, cursor, shell, viewport);
}

Interaction Stowable::mouse_interaction(const Tree& tree, Layout layout, Cursor cursor, const Rect& viewport) const {
  return away() ? Interaction::None : SingleChild::mouse_interaction(tree, layout, cursor, viewport);
}

std::unique_ptr<Overlay> Stowable::overlay(Tree& tree, Layout layout, const Rect& viewport) const {
  return away() ? nullptr : SingleChild::overlay(tree, layout, viewport);
}

}  // namespace tk::widget
