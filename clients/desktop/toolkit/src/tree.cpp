// State trees, element mapping and overlay groups.

#include <algorithm>

#include "tk/element.hpp"
#include "tk/operation.hpp"
#include "tk/painter.hpp"
#include "tk/theme.hpp"

namespace tk {

// Builds a new state node from the widget's tag, first state, id and children. A widget without an
// id leaves id_ empty, and diff and diff_children read an empty id_ as "no id".
Tree Tree::make(const Widget& w) {
  Tree t;
  t.tag_ = w.tag();
  t.state_ = w.state();
  if (auto* id = w.id()) t.id_ = *id;
  t.children_ = w.children();
  return t;
}

// Keeps this node, and so its state, when the tag and the id both agree, and lets the widget
// update the node itself. Otherwise the whole subtree is replaced, state included: a node saved
// under id "a" is dropped when the new widget has the same tag but no id.
void Tree::diff(const Widget& w) {
  const std::string* id = w.id();
  if (tag_ == w.tag() && (id ? *id == id_ : id_.empty())) {
    w.diff(*this);
  } else {
    *this = make(w);
  }
}

// Pairs the old child nodes with a new list of elements so that state follows its widget. A child
// with an id is looked up by id and tag at any position; one without is paired by position alone.
// With old ids a, b and new ids b, a both states are kept, only swapped. Old nodes nobody claims
// are destroyed with the local vector at the end.
void Tree::diff_children(std::span<const ElementBase> children) {
  std::vector<Tree> old = std::move(children_);
  // A matched node is moved from, so it must not be matched again. With one old "a" and two new
  // children called "a", the first takes the node and the second gets a new one.
  std::vector<bool> used(old.size(), false);
  children_.clear();
  children_.reserve(children.size());
  for (std::size_t i = 0; i < children.size(); ++i) {
    const Widget& w = children[i].widget();
    const std::string* id = w.id();
    // The size of the old list, one past its last index, stands for "no match".
    std::size_t match = old.size();
    if (id) {
      for (std::size_t j = 0; j < old.size(); ++j)
        if (!used[j] && old[j].id_ == *id && old[j].tag_ == w.tag()) {
          match = j;
          break;
        }
    } else if (i < old.size() && !used[i] && old[i].id_.empty()) {
      // Only the node at the same index is considered, and only if it too has no id. Tags are not
      // compared here, because the diff below rebuilds the node when they differ.
      match = i;
    }
    if (match < old.size()) {
      used[match] = true;
      children_.push_back(std::move(old[match]));
      children_.back().diff(w);
    } else {
      children_.push_back(make(w));
    }
  }
}

namespace {

// Publishes through a function; otherwise the element it wraps.
class MapWidget final : public Widget {
 public:
  MapWidget(ElementBase inner, std::function<std::any(std::any&&)> fn) : inner_(std::move(inner)), fn_(std::move(fn)) {}

  Lengths size() const override { return inner_.widget().size(); }
  Lengths size_hint() const override { return inner_.widget().size_hint(); }
  Node layout(Tree& tree, const Limits& limits) override { return inner_.widget().layout(tree, limits); }
  void draw(const Tree& tree, Painter& p, const Theme& theme, const InheritedStyle& style, Layout layout,
            Cursor cursor, const Rect& viewport) const override {
    inner_.widget().draw(tree, p, theme, style, layout, cursor, viewport);
  }
  // Tag, state, children, diff and id all come from the wrapped widget, so the mapping adds no
  // tree node of its own. The tree passed to each method here is the wrapped widget's tree, and
  // its state survives when an element gains or loses a mapping.
  Tag tag() const override { return inner_.widget().tag(); }
  std::any state() const override { return inner_.widget().state(); }
  std::vector<Tree> children() const override { return inner_.widget().children(); }
  void diff(Tree& tree) const override { inner_.widget().diff(tree); }
  const std::string* id() const override { return inner_.widget().id(); }
  void operate(Tree& tree, Layout layout, Operation& op) override { inner_.widget().operate(tree, layout, op); }
  Status update(Tree& tree, const Event& event, Layout layout, Cursor cursor, Shell& shell,
                const Rect& viewport) override {
    // The wrapped widget publishes into a shell of its own, whose callback converts each message
    // and passes it to the outer shell at once. When the function returns an empty std::any, the
    // message is dropped.
    Shell inner([&](std::any m) {
      std::any out = fn_(std::move(m));
      if (out.has_value()) shell.publish(std::move(out));
    });
    inner.read_clipboard = shell.read_clipboard;
    inner.write_clipboard = shell.write_clipboard;
    Status s = inner_.widget().update(tree, event, layout, cursor, inner, viewport);
    // Merged after the update, when the inner shell holds what the widget asked for. Messages
    // don't wait for this, as the callback has already passed them on.
    shell.merge(inner);
    return s;
  }
  Interaction mouse_interaction(const Tree& tree, Layout layout, Cursor cursor, const Rect& viewport) const override {
    return inner_.widget().mouse_interaction(tree, layout, cursor, viewport);
  }
  // Defined below MapOverlay, because its body needs that class to be complete.
  std::unique_ptr<Overlay> overlay(Tree& tree, Layout layout, Vector translation) override;

 private:
  ElementBase inner_;
  std::function<std::any(std::any&&)> fn_;
};

// Does for an overlay what MapWidget does for its element: every call is forwarded, and only
// update puts a converting shell in between.
class MapOverlay final : public Overlay {
 public:
  MapOverlay(std::unique_ptr<Overlay> inner, const std::function<std::any(std::any&&)>& fn)
      : inner_(std::move(inner)), fn_(fn) {}
  Node layout(Size window) override { return inner_->layout(window); }
  void draw(Painter& p, const Theme& theme, const InheritedStyle& style, Layout layout, Cursor cursor) const override {
    inner_->draw(p, theme, style, layout, cursor);
  }
  void operate(Layout layout, Operation& op) override { inner_->operate(layout, op); }
  Status update(const Event& e, Layout layout, Cursor cursor, Shell& shell) override {
    Shell inner([&](std::any m) {
      std::any out = fn_(std::move(m));
      if (out.has_value()) shell.publish(std::move(out));
    });
    inner.read_clipboard = shell.read_clipboard;
    inner.write_clipboard = shell.write_clipboard;
    Status s = inner_->update(e, layout, cursor, inner);
    shell.merge(inner);
    return s;
  }
  Interaction mouse_interaction(Layout layout, Cursor cursor) const override {
    return inner_->mouse_interaction(layout, cursor);
  }
  std::unique_ptr<Overlay> overlay(Layout layout) override {
    auto nested = inner_->overlay(layout);
    // Nested overlays are wrapped too, or their messages would reach the program unconverted.
    return nested ? std::make_unique<MapOverlay>(std::move(nested), fn_) : nullptr;
  }
  bool is_over(Layout layout, Point p) const override { return inner_->is_over(layout, p); }
  float index() const override { return inner_->index(); }

 private:
  std::unique_ptr<Overlay> inner_;
  // Refers to the function held by the MapWidget that opened the overlay, so that widget must
  // outlive this overlay and those nested in it.
  const std::function<std::any(std::any&&)>& fn_;
};

std::unique_ptr<Overlay> MapWidget::overlay(Tree& tree, Layout layout, Vector translation) {
  auto o = inner_.widget().overlay(tree, layout, translation);
  return o ? std::make_unique<MapOverlay>(std::move(o), fn_) : nullptr;
}

class EmptyWidget final : public Widget {
 public:
  Node layout(Tree&, const Limits& limits) override { return Node(limits.min); }
  void draw(const Tree&, Painter&, const Theme&, const InheritedStyle&, Layout, Cursor, const Rect&) const override {}
};

// Overlays side by side, ordered by index; events reach the highest first.
class Group final : public Overlay {
 public:
  // The sort is stable, so overlays of equal index keep the order they were given in: indexes 1,
  // 3, 1 become first, third, second. The order must not change afterwards, since every other
  // method pairs items_[i] with layout child i.
  explicit Group(std::vector<std::unique_ptr<Overlay>> o) : items_(std::move(o)) {
    std::stable_sort(items_.begin(), items_.end(), [](auto& a, auto& b) { return a->index() < b->index(); });
  }
  Node layout(Size window) override {
    std::vector<Node> nodes;
    for (auto& o : items_) nodes.push_back(o->layout(window));
    return Node(window, std::move(nodes));
  }
  // Drawn in ascending order, so the highest index ends up on top.
  void draw(Painter& p, const Theme& theme, const InheritedStyle& style, Layout layout, Cursor cursor) const override {
    for (std::size_t i = 0; i < items_.size(); ++i) items_[i]->draw(p, theme, style, layout.child(i), cursor);
  }
  void operate(Layout layout, Operation& op) override {
    for (std::size_t i = 0; i < items_.size(); ++i) items_[i]->operate(layout.child(i), op);
  }
  Status update(const Event& e, Layout layout, Cursor cursor, Shell& shell) override {
    // Counts down without the unsigned index wrapping: with three items the body sees 2, 1, 0 and
    // the test then fails at zero.
    for (std::size_t i = items_.size(); i-- > 0;) {
      if (items_[i]->update(e, layout.child(i), cursor, shell) == Status::Captured) return Status::Captured;
      // An overlay can also capture the event through the shell while returning another status.
      // Either way the overlays below don't get it.
      if (shell.is_event_captured()) return Status::Captured;
    }
    return Status::Ignored;
  }
  Interaction mouse_interaction(Layout layout, Cursor cursor) const override {
    for (std::size_t i = items_.size(); i-- > 0;) {
      auto it = items_[i]->mouse_interaction(layout.child(i), cursor);
      if (it != Interaction::None) return it;
    }
    return Interaction::None;
  }
  // Gathers the overlays opened by the members into a new group, which sorts them by their own
  // indexes. Members with none are skipped, so positions in the new group need not match positions
  // here.
  std::unique_ptr<Overlay> overlay(Layout layout) override {
    std::vector<std::unique_ptr<Overlay>> nested;
    for (std::size_t i = 0; i < items_.size(); ++i)
      if (auto n = items_[i]->overlay(layout.child(i))) nested.push_back(std::move(n));
    return nested.empty() ? nullptr : std::make_unique<Group>(std::move(nested));
  }
  bool is_over(Layout layout, Point p) const override {
    for (std::size_t i = 0; i < items_.size(); ++i)
      if (items_[i]->is_over(layout.child(i), p)) return true;
    return false;
  }
  // After the sort the last item has the highest index, and that stands for the whole group.
  float index() const override { return items_.empty() ? 1.0f : items_.back()->index(); }

 private:
  std::vector<std::unique_ptr<Overlay>> items_;
};

}  // namespace

std::unique_ptr<Overlay> overlay_group(std::vector<std::unique_ptr<Overlay>> overlays) {
  // Null entries go first, because Group's sort calls index() on what it is given. Then none left
  // gives null, and a single overlay is returned as it is, without a group around it.
  std::erase_if(overlays, [](auto& o) { return o == nullptr; });
  if (overlays.empty()) return nullptr;
  if (overlays.size() == 1) return std::move(overlays.front());
  return std::make_unique<Group>(std::move(overlays));
}

namespace detail {
ElementBase map_element(ElementBase inner, std::function<std::any(std::any&&)> fn) {
  return ElementBase(std::make_shared<MapWidget>(std::move(inner), std::move(fn)));
}
ElementBase empty_element() {
  // One widget serves every empty element. It has no fields, so sharing it mixes up nothing.
  static const auto empty = std::make_shared<EmptyWidget>();
  return ElementBase(empty);
}
}  // namespace detail

}  // namespace tk
