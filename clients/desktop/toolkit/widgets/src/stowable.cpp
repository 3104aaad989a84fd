#include "tk/widget/stowable.hpp"

#include <optional>
#include <utility>
#include <vector>

#include "tk/operation.hpp"
#include "tk/widget/focus_scope.hpp"
#include "tk/widget/scrollable.hpp"
#include "tk/widget/text_input.hpp"

namespace tk::widget {

namespace {

// The fields of a layer's tree by the focus scope they are in (the
// innermost), in the order of the tree, and those in none.
struct Scopes {
  std::vector<std::pair<FocusScope::State*, std::vector<const TextInput::State*>>> scopes;
  bool focused_outside = false;
  bool scrolled = false;  // a scrollable is away from its start
};

void gather_fields(Tree& tree, Scopes& out, std::optional<std::size_t> scope) {
  if (tree.tag() == Tag::of<FocusScope::State>()) {
    out.scopes.push_back({&tree.state<FocusScope::State>(), {}});
    scope = out.scopes.size() - 1;
  } else if (tree.tag() == Tag::of<TextInput::State>()) {
    const TextInput::State& field = tree.state<TextInput::State>();
    if (scope) out.scopes[*scope].second.push_back(&field);
    else out.focused_outside = out.focused_outside || field.is_focused();
  } else if (tree.tag() == Tag::of<Scrollable::State>()) {
    const Vector offset = tree.state<Scrollable::State>().offset;
    out.scrolled = out.scrolled || offset.x != 0 || offset.y != 0;
  }
  for (Tree& child : tree.children()) gather_fields(child, out, scope);
}

// Scrolls every scrollable back to its start.
class ToStart final : public Operation {
 public:
  void scrollable(operation::Scrollable& state, const std::string*, Rect, Rect, Vector) override {
    state.scroll_to({0, 0});
  }
};

// Whether a list or a scrollable is scrolled away from its start.
class AwayFromStart final : public Operation {
 public:
  bool away = false;
  void scrollable(operation::Scrollable&, const std::string*, Rect, Rect, Vector translation) override {
    away = away || translation.x != 0 || translation.y != 0;
  }
};

// Leaves a layer's tree as it would be shown anew: scrolled to its start,
// and a focus scope whose first field alone holds the focus (the one it
// gave) keeps it; otherwise every field lets go of it and each scope offers
// it again once shown. What is as it would be is left alone, with the
// drawings kept inside it.
void settle_layer(const ElementBase& element, Tree& tree) {
  Scopes found;
  gather_fields(tree, found, std::nullopt);
  bool as_given = !found.focused_outside;
  for (const auto& [scope, fields] : found.scopes)
    for (std::size_t i = 0; i < fields.size(); ++i)
      as_given = as_given && fields[i]->is_focused() == (i == 0 && scope->entered && scope->gives_first);
  if (found.scrolled) {
    ToStart to_start;
    element.widget().operate(tree, Layout(tree), to_start);
  }
  if (as_given) return;
  for (auto& [scope, fields] : found.scopes) scope->entered = false;
  element.widget().operate(tree, Layout(tree), *operation::unfocus_all());
}

// Whether the content's tree can be kept while away: nothing in it holds
// the focus (a layer's is taken from it), and nothing holds the pointer
// once told it left (a hovered tooltip lets go; a pressed button or a
// dragged scroll bar does not). What leaving would publish is dropped, as
// when the content goes for good.
bool can_keep(const ElementBase& element, Tree& tree, bool unfocused) {
  tree.gather();
  if (unfocused) settle_layer(element, tree);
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
    if (!can_keep(s.element, s.kept.front(), layer_)) {
      s = State{};
    } else if (from_start_) {
      AwayFromStart away_from_start;
      s.element.widget().operate(s.kept.front(), Layout(s.kept.front()), away_from_start);
      if (away_from_start.away) s = State{};
    }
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
