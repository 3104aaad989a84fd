// State trees and their diffing, element mapping and the empty element.

#include <unordered_map>

#include "tk/element.hpp"
#include "tk/operation.hpp"
#include "tk/overlay.hpp"
#include "tk/painter.hpp"
#include "tk/theme.hpp"

namespace tk {

namespace {
// The identity a tree is matched by: the element's key, else its widget id.
std::optional<std::uint64_t> identity_of(const ElementBase& e) {
  // An explicit key wins, and the widget id is then not consulted. An id is reduced to its hash,
  // which can collide, so same_identity compares the text as well.
  if (e.key()) return e.key()->value;
  if (auto* id = e.widget().id()) return std::hash<std::string>{}(*id);
  return std::nullopt;
}
}  // namespace

namespace {
std::uint64_t marked_trees = 0;  // the interface thread's alone
}  // namespace

std::uint64_t Tree::trees_marked() { return marked_trees; }

namespace {
std::uint64_t moved_layers = 0;  // the interface thread's alone
}  // namespace

std::uint64_t Tree::layers_moved() { return moved_layers; }
void Tree::note_layers_moved() { ++moved_layers; }

namespace {
std::uint64_t moved_hovers = 0, kept_hovers = 0;  // the interface thread's alone
}  // namespace

std::uint64_t Tree::hovers_moved() { return moved_hovers; }
std::uint64_t Tree::hovers_kept() { return kept_hovers; }
// Counts a move when the pointer enters or leaves, and a kept hover when it was over and still is.
// Being outside both times counts as neither.
void Tree::note_hover(bool over, bool hovered) {
  if (over != hovered) ++moved_hovers;
  else if (over) ++kept_hovers;
}

void Tree::note_widget(const Widget& w) {
  const std::uint8_t marks = std::uint8_t((w.shows_overlay() ? shown_overlay : 0) | (w.takes_redraws() ? taken_redraws : 0));
  // Counts the tree only when a mark appears that it lacked: going from no marks to shown_overlay
  // counts, repeating or losing one does not.
  if (marks & ~own_) ++marked_trees;
  // Replaces just these two marks and leaves the other bits of own_ as they were.
  own_ = std::uint8_t((own_ & ~(shown_overlay | taken_redraws)) | marks);
}

// Builds the tree from the widget alone, taking children as the widget supplies them. Identity is
// left unset here, since a key belongs to the element; the overload below fills it in.
Tree Tree::make(const Widget& w) {
  Tree t;
  t.tag_ = w.tag();
  t.state_ = w.state();
  if (auto* id = w.id()) t.id_ = *id;
  t.children_ = w.children();
  t.note_widget(w);
  t.touch();
  return t;
}

Tree Tree::make(const ElementBase& e) {
  Tree t = make(e.widget());
  t.identify(e);
  return t;
}

void Tree::identify(const ElementBase& e) {
  auto identity = identity_of(e);
  // keyed_ is stored separately because 0 is also a possible identity, so key_ alone could not say
  // that there is none.
  keyed_ = identity.has_value();
  key_ = identity.value_or(0);
}

bool Tree::same_identity(const ElementBase& e) const {
  auto identity = identity_of(e);
  if (identity.has_value() != keyed_) return false;
  // Two sides without identity match here; whether the widget kinds agree is checked by tag in
  // diff.
  if (!identity) return true;
  if (*identity != key_) return false;
  // A widget id must match exactly, not only by its hash.
  auto* id = e.widget().id();
  return e.key() || !id || *id == id_;
}

// State survives only if both tag and identity match; otherwise the tree is rebuilt and its old
// state and children are gone. The marks are noted again after a match because the new widget may
// show or take something different.
void Tree::diff(const ElementBase& e) {
  const Widget& w = e.widget();
  if (tag_ == w.tag() && same_identity(e)) {
    w.diff(*this);
    note_widget(w);
  } else {
    *this = make(e);
  }
}

void Tree::diff_children(std::span<const ElementBase> next) {
  // Nothing moved: each child keeps its tree where it is.
  if (children_.size() == next.size()) {
    bool in_place = true;
    for (std::size_t i = 0; i < next.size() && in_place; ++i) in_place = children_[i].same_identity(next[i]);
    if (in_place) {
      for (std::size_t i = 0; i < next.size(); ++i) children_[i].diff(next[i]);
      return;
    }
  }

  // The old trees are moved aside and handed out one by one; those nobody claims are destroyed on
  // return. From A, B, C to C, A, the trees of C and A move over with their state and B's is
  // dropped.
  std::vector<Tree> old = std::move(children_);
  children_.clear();
  children_.reserve(next.size());
  // Each old tree can be given away once, as it is moved from when matched.
  std::vector<bool> used(old.size(), false);
  std::unordered_map<std::uint64_t, std::size_t> by_identity;
  for (std::size_t j = 0; j < old.size(); ++j)
    if (old[j].keyed_) by_identity.try_emplace(old[j].key_, j);

  for (std::size_t i = 0; i < next.size(); ++i) {
    const ElementBase& e = next[i];
    std::size_t match = old.size();
    if (auto identity = identity_of(e)) {
      auto it = by_identity.find(*identity);
      if (it != by_identity.end() && !used[it->second] && old[it->second].same_identity(e)) match = it->second;
    } else if (i < old.size() && !used[i] && !old[i].keyed_) {
      // A child without identity can only take the tree at its own index, and only if that tree
      // has no identity either.
      match = i;
    }
    if (match < old.size()) {
      used[match] = true;
      children_.push_back(std::move(old[match]));
      // A match here does not promise the same widget kind: diff still compares tags and may
      // replace the tree.
      children_.back().diff(e);
    } else {
      children_.push_back(make(e));
    }
  }
}

// Works bottom-up: each child gathers first, then its own marks and those below it are joined. A
// tree's own marks are not part of its below_.
void Tree::gather() {
  below_ = 0;
  for (auto& c : children_) {
    c.gather();
    below_ |= c.own_ | c.below_;
  }
}

void Tree::gather_touched(std::uint64_t since) {
  // Neither made nor laid out since: nothing below changed what it shows
  // or takes whatever its state, and events are gathered as they go.
  if (touched_ < since) return;
  below_ = 0;
  for (auto& c : children_) {
    c.gather_touched(since);
    below_ |= c.own_ | c.below_;
  }
}

void Tree::gather_routed() {
  below_ = 0;
  for (auto& c : children_) {
    // (What widgets show or take whatever their state is no event changes.)
    if (c.route_ != 1 || ((c.own_ | c.below_) & ~(shown_overlay | taken_redraws))) {
      // Keeps only the lowest bit. A route_ of 3 becomes 1, so the next pass can skip this child
      // if it carries no other marks; 2 becomes 0 and is gathered again.
      c.route_ &= 1;
      c.gather_routed();
    }
    // Skipped children are joined too, with the below_ they already hold, since the parent's value
    // was reset to 0.
    below_ |= c.own_ | c.below_;
  }
}

namespace {

// Publishes through a function; otherwise the element it wraps.
class MapWidget final : public Widget {
 public:
  MapWidget(ElementBase inner, std::function<std::any(std::any&&)> fn) : inner_(std::move(inner)), fn_(std::move(fn)) {}

  Lengths size() const override { return inner_.widget().size(); }
  Lengths size_hint() const override { return inner_.widget().size_hint(); }
  Size layout(Tree& tree, const Limits& limits, const LayoutContext& ctx) const override {
    return inner_.widget().layout(tree, limits, ctx);
  }
  void draw(const Tree& tree, Painter& p, const Theme& theme, const InheritedStyle& style, Layout layout,
            Cursor cursor, const Rect& viewport) const override {
    inner_.widget().draw(tree, p, theme, style, layout, cursor, viewport);
  }
  // Tag, state and children come straight from the inner widget, so the wrapper adds no level to
  // the state tree. The inner widget can therefore be handed the same tree in every call.
  Tag tag() const override { return inner_.widget().tag(); }
  std::any state() const override { return inner_.widget().state(); }
  std::vector<Tree> children() const override { return inner_.widget().children(); }
  void diff(Tree& tree) const override { inner_.widget().diff(tree); }
  const std::string* id() const override { return inner_.widget().id(); }
  void operate(Tree& tree, Layout layout, Operation& op) const override { inner_.widget().operate(tree, layout, op); }
  Status update(Tree& tree, const Event& event, Layout layout, Cursor cursor, Shell& shell,
                const Rect& viewport) const override {
    // The nested shell passes each message through fn_ before it reaches the outer shell, and an
    // empty result is dropped. The lambda holds references to this call's arguments, so the nested
    // shell must not outlive the call.
    Shell inner = shell.nested([&](std::any m) {
      std::any out = fn_(std::move(m));
      if (out.has_value()) shell.publish(std::move(out));
    });
    Status s = inner_.widget().update(tree, event, layout, cursor, inner, viewport);
    // Messages have gone out through the lambda; the merge hands the rest of the nested shell back
    // to the caller's.
    shell.merge(inner);
    return s;
  }
  Interaction mouse_interaction(const Tree& tree, Layout layout, Cursor cursor, const Rect& viewport) const override {
    return inner_.widget().mouse_interaction(tree, layout, cursor, viewport);
  }
  std::unique_ptr<Overlay> overlay(Tree& tree, Layout layout, const Rect& viewport) const override {
    auto o = inner_.widget().overlay(tree, layout, viewport);
    // An overlay handles events on its own, outside update above, so it needs the same function
    // wrapped around it.
    return o ? mapped_overlay(std::move(o), fn_) : nullptr;
  }
  // Forwarded so that note_widget marks the tree by what the inner widget does, not by the
  // wrapper.
  bool shows_overlay() const override { return inner_.widget().shows_overlay(); }
  bool takes_redraws() const override { return inner_.widget().takes_redraws(); }

 private:
  ElementBase inner_;
  std::function<std::any(std::any&&)> fn_;
};

// Takes the smallest size its limits allow, which need not be zero, and draws nothing.
class EmptyWidget final : public Widget {
 public:
  Size layout(Tree&, const Limits& limits, const LayoutContext&) const override { return limits.min; }
  void draw(const Tree&, Painter&, const Theme&, const InheritedStyle&, Layout, Cursor, const Rect&) const override {}
  bool shows_overlay() const override { return false; }
  bool takes_redraws() const override { return false; }
};

}  // namespace

namespace detail {
ElementBase map_element(ElementBase inner, std::function<std::any(std::any&&)> fn) {
  return ElementBase(std::make_shared<MapWidget>(std::move(inner), std::move(fn)));
}
ElementBase empty_element() {
  // The widget holds no data of its own, so one shared instance can serve all empty elements
  // without a new allocation for each.
  static const auto empty = std::make_shared<EmptyWidget>();
  return ElementBase(empty);
}
}  // namespace detail

}  // namespace tk
