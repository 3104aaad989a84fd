#pragma once
// The widget interface. Every element of a view is a widget; programs write
// their own by implementing this interface.

#include <any>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <typeinfo>
#include <vector>

#include "tk/color.hpp"
#include "tk/event.hpp"
#include "tk/geometry.hpp"

namespace tk {

class Painter;
class Theme;
class Operation;
class Widget;
class ElementBase;

// The kind of state a widget keeps; trees of different tags never share state.
struct Tag {
  const std::type_info* type = nullptr;
  static Tag stateless() { return {}; }
  template <class T>
  static Tag of() {
    return {&typeid(T)};
  }
  friend bool operator==(const Tag& a, const Tag& b) {
    return a.type == b.type || (a.type && b.type && *a.type == *b.type);
  }
};

// The state a widget keeps across rebuilds, with the trees of its children.
class Tree {
 public:
  Tree() = default;
  static Tree make(const Widget& w);

  // Replaces this tree by a fresh one unless the widget has the same tag, in
  // which case the widget reconciles its children.
  void diff(const Widget& w);
  // Matches children by id where given, else by position and tag.
  void diff_children(std::span<const ElementBase> children);

  template <class T>
  T& state() {
    return std::any_cast<T&>(state_);
  }
  template <class T>
  const T& state() const {
    return std::any_cast<const T&>(state_);
  }
  std::any& raw_state() { return state_; }
  Tag tag() const { return tag_; }
  const std::string& id() const { return id_; }
  std::vector<Tree>& children() { return children_; }
  const std::vector<Tree>& children() const { return children_; }

 private:
  Tag tag_{};
  std::string id_;
  std::any state_;
  std::vector<Tree> children_;
};

// The result of layout: a box relative to its parent, with the children's boxes.
struct Node {
  Rect bounds;  // x, y relative to the parent
  std::vector<Node> children;

  Node() = default;
  explicit Node(Size s) : bounds{0, 0, s.width, s.height} {}
  Node(Size s, std::vector<Node> c) : bounds{0, 0, s.width, s.height}, children(std::move(c)) {}
  Size size() const { return bounds.size(); }
  Node& move_to(Point p) {
    bounds.x = p.x;
    bounds.y = p.y;
    return *this;
  }
};

// A node placed in window coordinates.
class Layout {
 public:
  Layout(const Node& node, Vector offset = {}) : node_(&node), offset_(offset) {}
  Rect bounds() const { return node_->bounds.translate(offset_); }
  std::size_t child_count() const { return node_->children.size(); }
  Layout child(std::size_t i) const {
    Rect b = bounds();
    return Layout(node_->children[i], {b.x, b.y});
  }
  const Node& node() const { return *node_; }

 private:
  const Node* node_;
  Vector offset_;
};

struct Cursor {
  std::optional<Point> position;  // nothing: unavailable (off the window, or masked)
  static Cursor unavailable() { return {}; }
  bool is_over(const Rect& r) const { return position && r.contains(*position); }
};

enum class Interaction : std::uint8_t {
  None, Idle, Pointer, Grab, Grabbing, Text, Crosshair, Move, NotAllowed,
  ResizeHorizontal, ResizeVertical, ResizeDiagonalUp, ResizeDiagonalDown,
};

// What a widget may do while handling an event.
class Shell {
 public:
  using Sink = std::function<void(std::any)>;
  explicit Shell(Sink sink) : sink_(std::move(sink)) {}

  void publish(std::any message) { sink_(std::move(message)); }
  void capture_event() { captured_ = true; }
  bool is_event_captured() const { return captured_; }
  Status event_status() const { return captured_ ? Status::Captured : Status::Ignored; }
  void request_redraw() { redraw_ = true; }
  bool redraw_requested() const { return redraw_; }
  void invalidate_layout() { relayout_ = true; }
  bool layout_invalidated() const { return relayout_; }
  // Takes the flags a nested shell gathered.
  void merge(const Shell& inner) {
    captured_ |= inner.captured_;
    redraw_ |= inner.redraw_;
    relayout_ |= inner.relayout_;
  }

  // Clipboard access during an update; set by the runtime.
  std::function<std::optional<std::string>()> read_clipboard;
  std::function<void(std::string)> write_clipboard;

 private:
  Sink sink_;
  bool captured_ = false, redraw_ = false, relayout_ = false;
};

// The looks that flow down to children: the text colour of the nearest
// container or button that set one, else the window's.
struct InheritedStyle {
  Color text_color;
};

// Something drawn above all content: tooltips, menus, anchored pop-ups.
class Overlay {
 public:
  virtual ~Overlay() = default;
  // Lays out within the whole window; the node is in window coordinates.
  virtual Node layout(Size window) = 0;
  virtual void draw(Painter& p, const Theme& theme, const InheritedStyle& style, Layout layout,
                    Cursor cursor) const = 0;
  virtual void operate(Layout layout, Operation& op) {}
  virtual Status update(const Event& e, Layout layout, Cursor cursor, Shell& shell) { return Status::Ignored; }
  virtual Interaction mouse_interaction(Layout layout, Cursor cursor) const { return Interaction::None; }
  virtual std::unique_ptr<Overlay> overlay(Layout layout) { return nullptr; }
  virtual bool is_over(Layout layout, Point p) const { return layout.bounds().contains(p); }
  // Overlays of a group are ordered by this index, lowest first.
  virtual float index() const { return 1.0f; }
};

// The lengths an element asks for along each axis.
struct Lengths {
  Length width, height;
};

class Widget {
 public:
  virtual ~Widget() = default;

  // The lengths the widget asks for; parents use them to share space.
  virtual Lengths size() const { return {}; }
  virtual Lengths size_hint() const { return size(); }
  virtual Node layout(Tree& tree, const Limits& limits) = 0;
  virtual void draw(const Tree& tree, Painter& painter, const Theme& theme, const InheritedStyle& style,
                    Layout layout, Cursor cursor, const Rect& viewport) const = 0;

  virtual Tag tag() const { return Tag::stateless(); }
  virtual std::any state() const { return {}; }
  virtual std::vector<Tree> children() const { return {}; }
  virtual void diff(Tree& tree) const { tree.children().clear(); }
  // A widget id, for operations and for matching state across rebuilds.
  virtual const std::string* id() const { return nullptr; }

  virtual void operate(Tree& tree, Layout layout, Operation& op) {}
  virtual Status update(Tree& tree, const Event& event, Layout layout, Cursor cursor, Shell& shell,
                        const Rect& viewport) {
    return Status::Ignored;
  }
  virtual Interaction mouse_interaction(const Tree& tree, Layout layout, Cursor cursor,
                                        const Rect& viewport) const {
    return Interaction::None;
  }
  virtual std::unique_ptr<Overlay> overlay(Tree& tree, Layout layout, Vector translation) { return nullptr; }
};

// Several overlays handled as one, ordered by their index.
std::unique_ptr<Overlay> overlay_group(std::vector<std::unique_ptr<Overlay>> overlays);

}  // namespace tk
