#pragma once
// The widget interface. Every element of a view is a widget; programs write
// their own by implementing this interface (see the toolkit's README).
//
// Widgets are immutable once built: everything that changes while a widget
// is shown — its state and its layout — lives in its Tree, so one element
// can be kept across frames (lazy) or shown in two places at once.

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
class Overlay;
class Widget;
class ElementBase;
namespace operation {
class Focusable;
}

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

// The state a widget keeps across rebuilds, its layout, and the trees of its
// children. Trees are matched to new elements by key (or widget id) where
// one is given, else by position, and always by tag.
class Tree {
 public:
  Tree() = default;
  static Tree make(const ElementBase& e);
  static Tree make(const Widget& w);
  // The trees of a widget's few children, each moved into the list: a
  // braced list of trees would copy every subtree it holds, at every level.
  template <class... Elements>
  static std::vector<Tree> make_each(const Elements&... children) {
    std::vector<Tree> out;
    out.reserve(sizeof...(children));
    (out.push_back(make(children)), ...);
    return out;
  }

  // Keeps this tree and lets the widget reconcile its children when the
  // element has the same tag and identity; else starts a fresh tree.
  void diff(const ElementBase& e);
  // Matches children by key or id in one pass over a hash of the old
  // children, else by position; a list whose identities did not move is
  // diffed in place.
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
  const std::any& raw_state() const { return state_; }
  Tag tag() const { return tag_; }
  const std::string& id() const { return id_; }
  std::vector<Tree>& children() { return children_; }
  const std::vector<Tree>& children() const { return children_; }

  // ---- layout results ----
  // Position relative to the parent's top-left, and size.
  const Rect& bounds() const { return bounds_; }
  Size size() const { return bounds_.size(); }
  void set_size(Size s) {
    bounds_.width = s.width;
    bounds_.height = s.height;
  }
  void move_to(Point p) {
    bounds_.x = p.x;
    bounds_.y = p.y;
  }

  // ---- event routing ----
  // Keys and input-method events go only down the path to the focused
  // widget; the pointer's moves, presses and releases go to the children in
  // view and to those hovered or dragging, even out of view (so a row that
  // scrolls away still sees the cursor leave). A widget says what it holds
  // through Shell::set_interest in update (or set_interest in operate); the
  // runtime gathers it into the ancestors before the next event.
  //
  // Overlays are gathered only from subtrees that may hold one, and redraws
  // go only to subtrees that take them (and to the focused widget): a
  // widget whose overlay follows its state (a hovered tooltip) says so with
  // Interest::Overlay while it shows one, and a widget that may show one or
  // takes redraws whatever its state says so from Widget::shows_overlay or
  // Widget::takes_redraws, which the tree notes when made or diffed.
  enum class Interest : std::uint8_t { Focus = 1, Pointer = 2, Overlay = 4, Redraw = 16 };
  bool wants(Interest i) const {
    std::uint8_t bits = std::uint8_t(i);
    if (i == Interest::Overlay) bits |= shown_overlay;
    if (i == Interest::Redraw) bits |= taken_redraws;
    return ((own_ | below_) & bits) != 0;
  }
  // Counts the trees that began to show overlays of their widget's own or
  // to take redraws since the program started: while it holds, the
  // interests gathered into a window's trees still hold every such tree
  // (the runtime gathers again when it moved).
  static std::uint64_t trees_marked();
  // Counts the times a stack of a window's layers gained or lost one since
  // the program started (see Stack::hover_follows_layers): when it moved in
  // a rebuild, the runtime moves the pointer again where it stands.
  static std::uint64_t layers_moved();
  static void note_layers_moved();
  // Count what the widgets that follow the pointer (mouse areas, tooltips)
  // find while the cursor shape is looked for: `hovers_moved` those that lie
  // under the pointer or not otherwise than the pointer last told them (a
  // layout moved them under a pointer that stayed put), `hovers_kept` those
  // still hovered there (fewer than after the pointer's last move, and a
  // layout moved one away). When either says so in a rebuild, the runtime
  // moves the pointer again where it stands.
  static std::uint64_t hovers_moved();
  static std::uint64_t hovers_kept();
  // What such a widget found: whether it lies under the pointer, and
  // whether the pointer last told it it was hovered.
  static void note_hover(bool over, bool hovered);
  // The widget's own interest; answers whether it changed.
  bool set_interest(Interest i, bool on) {
    const std::uint8_t before = own_;
    own_ = on ? std::uint8_t(own_ | std::uint8_t(i)) : std::uint8_t(own_ & ~std::uint8_t(i));
    return own_ != before;
  }
  // Gathers what every widget of the subtree holds into its ancestors.
  void gather();
  // The same over the trees made or laid out from the instant `since` of
  // the touch clock on (see touch); the others are as last gathered.
  void gather_touched(std::uint64_t since);
  // Notes that the tree was laid out now (layout_child does).
  void touch() { touched_ = touches_; }
  // Moves the touch clock on and answers its new instant: trees touched
  // from now on are touched at it or later.
  static std::uint64_t advance_touches() { return ++touches_; }
  // The same after an event: skips the subtrees routing kept the event from
  // (they changed nothing) unless they hold an interest, and forgets which
  // it let in.
  void gather_routed();
  // Routing notes whether it let an event into the tree (see reaches).
  void note_routed(bool reached) const { route_ |= reached ? std::uint8_t(3) : std::uint8_t(1); }

 private:
  bool same_identity(const ElementBase& e) const;
  void identify(const ElementBase& e);
  // Notes whether the widget shows overlays of its own and takes redraws.
  void note_widget(const Widget& w);
  // Beside the interests: the widget may show an overlay whatever its
  // state; it takes redraws whatever its state.
  static constexpr std::uint8_t shown_overlay = 8, taken_redraws = 32;

  Tag tag_{};
  bool keyed_ = false;
  std::uint64_t key_ = 0;  // the element's key, else a hash of the widget id
  std::string id_;
  std::any state_;
  std::vector<Tree> children_;
  Rect bounds_;
  std::uint8_t own_ = 0, below_ = 0;  // interests of the widget, and of its descendants
  // 1: routing decides which events reach the tree; 2: it let one in since
  // the last gather. Bookkeeping of routing, not state.
  mutable std::uint8_t route_ = 0;
  std::uint64_t touched_ = 0;  // the touch clock when last made or laid out
  static inline std::uint64_t touches_ = 1;  // the interface thread's alone
};

// A tree placed in window coordinates: what draw, update and operations see.
class Layout {
 public:
  explicit Layout(const Tree& tree, Vector offset = {}) : tree_(&tree), offset_(offset) {}
  Rect bounds() const { return tree_->bounds().translate(offset_); }
  Point position() const { return bounds().position(); }
  std::size_t child_count() const { return tree_->children().size(); }
  // The child where its parent placed it.
  Layout child(std::size_t i) const { return Layout(tree_->children()[i], Vector{bounds().x, bounds().y}); }
  // The child shifted, as a scrolled child is.
  Layout child(std::size_t i, Vector shift) const {
    Rect b = bounds();
    return Layout(tree_->children()[i], Vector{b.x + shift.x, b.y + shift.y});
  }
  const Tree& tree() const { return *tree_; }

 private:
  const Tree* tree_;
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

// What the focused text field tells the platform's input method.
struct InputMethod {
  Rect caret;           // in window coordinates
  bool secure = false;  // a password: no prediction and no history
  friend bool operator==(const InputMethod&, const InputMethod&) = default;
};

// What a widget may do while handling an event.
class Shell {
 public:
  using Sink = std::function<void(std::any)>;
  explicit Shell(Sink sink, Instant now = {}) : sink_(std::move(sink)), now_(now) {}

  void publish(std::any message) { sink_(std::move(message)); }
  void capture_event() { captured_ = true; }
  bool is_event_captured() const { return captured_; }
  Status event_status() const { return captured_ ? Status::Captured : Status::Ignored; }
  // The instant of the event being handled.
  Instant now() const { return now_; }

  // Draw the window again as soon as possible.
  void request_redraw() { redraw_ = true; }
  // Draw the window again at the instant (animations, a blinking caret);
  // the widget then sees a RedrawRequested event at or after it.
  void request_redraw_at(Instant at) {
    if (!redraw_at_ || at < *redraw_at_) redraw_at_ = at;
  }
  bool redraw_requested() const { return redraw_; }
  std::optional<Instant> redraw_requested_at() const { return redraw_at_; }
  // Lay the window out again before it is drawn.
  void invalidate_layout() {
    relayout_ = true;
    ++layout_requests_;
  }
  // How many times widgets asked for a new layout through this shell: a
  // widget that keeps its children's layout (lazy) sees whether one of them
  // asked while it handed them an event.
  std::uint32_t layout_requests() const { return layout_requests_; }
  // Says whether the tree's widget has the keyboard focus, or follows the
  // pointer while hovered or dragging (see Tree::Interest).
  void set_interest(Tree& tree, Tree::Interest i, bool on) {
    if (tree.set_interest(i, on)) interests_changed_ = true;
  }
  // A subtree that held an interest went away (a row dropped from a list).
  void interests_moved() { interests_changed_ = true; }
  bool interests_changed() const { return interests_changed_; }
  bool layout_invalidated() const { return relayout_; }
  // A widget took the keyboard focus by itself (a field pressed): every
  // other widget of the window in reach of operations loses it, so one
  // field at a time has the focus.
  void take_focus(operation::Focusable& taker) { focus_taker_ = &taker; }
  operation::Focusable* focus_taker() const { return focus_taker_; }
  // A focused text field asks for the platform's input method at its caret.
  void request_input_method(const InputMethod& im) { input_method_ = im; }
  const std::optional<InputMethod>& input_method() const { return input_method_; }

  // Takes the flags a nested shell gathered.
  void merge(const Shell& inner) {
    captured_ |= inner.captured_;
    redraw_ |= inner.redraw_;
    relayout_ |= inner.relayout_;
    layout_requests_ += inner.layout_requests_;
    interests_changed_ |= inner.interests_changed_;
    if (inner.redraw_at_) request_redraw_at(*inner.redraw_at_);
    if (inner.input_method_) input_method_ = inner.input_method_;
    if (inner.focus_taker_) focus_taker_ = inner.focus_taker_;
  }
  // A shell for a subtree whose messages go through a mapping; clipboard
  // access and the instant are shared.
  Shell nested(Sink sink) const {
    Shell s(std::move(sink), now_);
    s.read_clipboard = read_clipboard;
    s.write_clipboard = write_clipboard;
    return s;
  }

  // Clipboard access during an update; set by the runtime.
  std::function<std::optional<std::string>()> read_clipboard;
  std::function<void(std::string)> write_clipboard;

 private:
  Sink sink_;
  Instant now_;
  bool captured_ = false, redraw_ = false, relayout_ = false, interests_changed_ = false;
  std::uint32_t layout_requests_ = 0;
  std::optional<Instant> redraw_at_;
  std::optional<InputMethod> input_method_;
  operation::Focusable* focus_taker_ = nullptr;
};

// The looks that flow down to children: the text colour of the nearest
// container or button that set one, else the window's (or the themer's).
struct InheritedStyle {
  Color text_color;
  // Whether the keyboard can reach what is drawn: beneath a blocked inert
  // layer a field that keeps its focus draws as if it had none.
  bool focus_shown = true;
};

// The lengths an element asks for along each axis.
struct Lengths {
  Length width, height;
};

// What layout may read besides the limits.
struct LayoutContext {
  const Theme& theme;
};

// What is drawn above all content of a window (tooltips, menus, anchored
// pop-ups). Widgets hand overlays out from Widget::overlay; the runtime
// gathers the list once per event and once per frame, lays each out within
// the whole window, routes events to the top one first and draws them in
// order of their index.
class Overlay {
 public:
  virtual ~Overlay() = default;
  // Lays the overlay out within the window; it keeps its own placement.
  virtual void layout(const LayoutContext& ctx, Size window) = 0;
  virtual void draw(Painter& p, const Theme& theme, const InheritedStyle& style, Cursor cursor) const = 0;
  virtual Status update(const Event& e, Cursor cursor, Shell& shell) { return Status::Ignored; }
  virtual Interaction mouse_interaction(Cursor cursor) const { return Interaction::None; }
  virtual void operate(Operation& op) {}
  // An overlay this one opens in turn, above it.
  virtual std::unique_ptr<Overlay> overlay() { return nullptr; }
  // Whether the point is over what the overlay shows: the layers below do not see the cursor there.
  virtual bool is_over(Point p) const = 0;
  // Overlays of one group are ordered by this index, lowest first.
  virtual float index() const { return 1.0f; }
};

class Widget {
 public:
  virtual ~Widget() = default;

  // The lengths the widget asks for; parents use them to share space.
  virtual Lengths size() const { return {}; }
  virtual Lengths size_hint() const { return size(); }
  // Lays the widget out within the limits and answers its size. Children
  // are laid out with layout_child and placed with Tree::move_to; results
  // stay in the trees.
  virtual Size layout(Tree& tree, const Limits& limits, const LayoutContext& ctx) const = 0;
  virtual void draw(const Tree& tree, Painter& painter, const Theme& theme, const InheritedStyle& style,
                    Layout layout, Cursor cursor, const Rect& viewport) const = 0;

  virtual Tag tag() const { return Tag::stateless(); }
  virtual std::any state() const { return {}; }
  // The trees of the children, when the widget is first shown.
  virtual std::vector<Tree> children() const { return {}; }
  // Reconciles the children's trees with the widget's children.
  virtual void diff(Tree& tree) const { tree.children().clear(); }
  // A widget id, for operations and for matching state across rebuilds.
  virtual const std::string* id() const { return nullptr; }

  virtual void operate(Tree& tree, Layout layout, Operation& op) const {}
  virtual Status update(Tree& tree, const Event& event, Layout layout, Cursor cursor, Shell& shell,
                        const Rect& viewport) const {
    return Status::Ignored;
  }
  virtual Interaction mouse_interaction(const Tree& tree, Layout layout, Cursor cursor,
                                        const Rect& viewport) const {
    return Interaction::None;
  }
  // What the widget (or its children) shows above all content. Children
  // outside the viewport (the part of the window that shows them) may be
  // skipped, and so may children whose trees want no Interest::Overlay.
  virtual std::unique_ptr<Overlay> overlay(Tree& tree, Layout layout, const Rect& viewport) const { return nullptr; }
  // Whether overlay() may hand out an overlay of the widget's own (not one
  // of its children's) whatever the state: true unless the widget says
  // otherwise. A widget whose own overlay follows its state answers false
  // and holds Interest::Overlay while it shows one.
  virtual bool shows_overlay() const { return true; }
  // Whether update() needs the redraw events (RedrawRequested) of the
  // frames the widget is in view for, as an animation or a watcher of its
  // own size does: true unless the widget says otherwise. A widget that
  // answers false still sees them while it has the focus, and passes them
  // on to its children with reaches() as any other event.
  virtual bool takes_redraws() const { return true; }
};

}  // namespace tk
