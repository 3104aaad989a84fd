#pragma once
// A lazy element: lazy(key, build) calls build only when the key differs
// from the one it was last built with. Until then it keeps the element,
// its state subtree and its layout for the last limits: an unchanged key
// skips building, diffing and (at unchanged limits and text settings, and
// while no widget inside asked for a new layout) layout altogether. The key must change exactly when the picture does
// (content revision, width, hover or selection, display settings...).
//
// A kept element may hold parts that read the program's state when laid
// out and check it themselves (a virtual list's rows built from models): with
// touch(t), a new t under the same key diffs the kept element against its
// tree again and lays it out anew, so those parts read the state again and
// build what changed, while the rest is kept as it was. A lazy element
// inside it that is kept by a key read from the state can be told how to
// read that key again (rekey(f)): diffed again as part of the kept element,
// it asks f for its key and is built again when the key moved, and with
// retouch(f) for its touch, so that what it holds reads the state again.
//
// The element's lengths are not known before it is built: a lazy element
// is Shrink on both axes unless told otherwise with width() and height().
//
// A kept element is not drawn again either while nothing it is drawn from
// changed: its place, the theme and inherited style (whether the focus is
// shown matters only while a widget inside holds the focus: an inert
// wrapper taking the keyboard away leaves the rest of the drawing as it
// was), the part of it in view, the pointer over it, its tree (no event
// but a pointer's move away from it, or a redraw that nothing inside
// answered, reached it, no operation, no new layout). Its drawing is then
// recorded once more and appended to the frame from then on.
//
// A key that misses something the build reads leaves a stale element on
// screen. Tests catch that with the memo check (set_memo_check): while one
// is installed, every lazy element drawn is also built afresh, laid out and
// drawn beside the kept one, and any difference between the two drawings is
// reported.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <typeinfo>

#include "tk/builder.hpp"
#include "tk/display_list.hpp"
#include "tk/children.hpp"
#include "tk/operation.hpp"
#include "tk/overlay.hpp"
#include "tk/text.hpp"
#include "tk/theme.hpp"

namespace tk {

// Told what differed when a kept lazy element and a fresh build of it draw
// differently.
using MemoCheck = std::function<void(const std::string& difference)>;
// Installs the memo check (an empty one turns checking off) and answers the
// one it replaces, so a caller can put it back. For the interface thread.
MemoCheck set_memo_check(MemoCheck check);

// How many lazy elements were built and laid out (rather than kept) since
// the counts were last reset, how many a new view handed over to be
// compared with the kept ones, and how many were drawn by appending what
// they drew before: what an interaction cost, for tests and benches.
struct LazyWork {
  std::size_t built = 0, laid_out = 0, diffed = 0, appended = 0;
};
LazyWork& lazy_work();

namespace detail {
// What a kept element drew, and what it was drawn from.
struct KeptDrawing {
  std::shared_ptr<const DisplayList> list;  // none: drawn straight onto the frame
  // Where the part drawn at the end of the scope around it begins (what
  // floats above the elements after it).
  std::size_t later = 0;
  bool flushes = false;  // it draws what waits for the end of the scope around it
  bool clean = false;    // nothing it is drawn from changed since it was drawn
  bool kept_not = false;  // what it draws cannot be kept (a part unbalanced, deferred twice, or live)
  Rect bounds, viewport;
  // What it may touch, from the top left of its bounds: its bounds, and
  // what its recording draws beyond them.
  Rect reach;
  std::optional<Point> cursor;
  InheritedStyle style;
  std::uint64_t theme = 0;
  void forget() {
    clean = false;
    list.reset();
  }
};
// Draws through what is kept: appends the recording while it holds, else
// draws (the second frame in a row that finds nothing changed records it).
// `holds_focus`: a widget inside holds the keyboard focus.
void draw_kept(KeptDrawing& kept, Painter& p, const Theme& theme, const InheritedStyle& style, bool holds_focus,
               const Rect& bounds, Cursor cursor, const Rect& viewport, const std::function<void(Painter&)>& draw);
// Whether an event handed to the element in the tree leaves its drawing as
// it was: a pointer's move, press or wheel turn elsewhere, while nothing in
// it holds the pointer or the focus.
bool leaves_drawing(const Event& event, const Tree& tree, const KeptDrawing& kept, const Rect& bounds, Cursor cursor);
// A redraw handed to the element in the tree leaves its drawing as it was
// when nothing inside holds the focus (a caret blinks at redraws) and
// nothing inside answers it by asking for a redraw, now or later, or a
// layout, or by moving an interest: widgets that follow their place at
// each redraw (a row telling it reached the top of its list, a watcher of
// its size) tell the program by a message, and change what they draw only
// through what it builds again. The first answers whether a redraw may
// leave it so, before the element gets it; the second whether it did, from
// the shell the element alone was handed the redraw in.
bool redraw_may_leave_drawing(const Event& event, const Tree& tree);
bool redraw_left_drawing(const Shell& inner);
bool memo_check_installed();
// Draws the kept element (in its tree) and the fresh one (in a copy of that
// tree, laid out within the same limits) and reports a difference.
void check_memo(const ElementBase& kept, const Tree& tree, const ElementBase& fresh, const Limits& limits,
                const Theme& theme, const InheritedStyle& style, Layout layout, Cursor cursor, const Rect& viewport,
                const std::type_info& key_type);
}  // namespace detail

namespace widget {

template <class K>
class Lazy final : public Widget {
 public:
  Lazy(K key, std::function<ElementBase()> build) : key_(std::move(key)), build_(std::move(build)) {}
  mutable K key_;  // read again by rekey_ when this element is diffed again
  std::function<ElementBase()> build_;
  std::function<K()> rekey_;
  std::function<std::uint64_t()> retouch_;
  Length width_{}, height_{};
  bool keep_layout_ = true;  // false: laid out again each time and never checked, as a plain element
  mutable std::uint64_t touch_ = 0;  // read again by retouch_, as the key

  struct State {
    std::optional<K> key;
    std::uint64_t touch = 0;
    const Widget* by = nullptr;  // the element last diffed against the tree
    ElementBase element;
    bool laid_out = false;
    Limits limits;
    std::uint64_t layout_key = 0;
    Size size;
    mutable detail::KeptDrawing drawing;  // drawing leaves the tree as it is otherwise
  };

  Lengths size() const override { return {width_, height_}; }
  Tag tag() const override { return Tag::of<State>(); }
  std::any state() const override { return State{}; }
  void diff(Tree& tree) const override {
    ++lazy_work().diffed;
    // The same element diffed again: the one around it was kept and touched.
    if (tree.state<State>().by == this) {
      if (rekey_) key_ = rekey_();
      if (retouch_) touch_ = retouch_();
    }
    ensure(tree);
  }

  Size layout(Tree& tree, const Limits& limits, const LayoutContext& ctx) const override {
    ensure(tree);
    State& s = tree.state<State>();
    const std::uint64_t key = ctx.theme.layout_key() ^ (text_settings_generation() * 0x9e3779b97f4a7c15ull);
    if (keep_layout_ && s.laid_out && s.limits == limits && s.layout_key == key) return s.size;
    ++lazy_work().laid_out;
    s.drawing.forget();
    s.size = layout_child(s.element, tree.children()[0], limits, ctx);
    s.limits = limits;
    s.layout_key = key;
    s.laid_out = true;
    return s.size;
  }
  void draw(const Tree& tree, Painter& p, const Theme& theme, const InheritedStyle& style, Layout layout,
            Cursor cursor, const Rect& viewport) const override {
    auto* e = built(tree);
    if (!e) return;
    const State& s = tree.state<State>();
    const auto draw_built = [&](Painter& onto) {
      e->widget().draw(tree.children()[0], onto, theme, style, layout.child(0), cursor, viewport);
    };
    if (keep_layout_ && s.laid_out)
      detail::draw_kept(s.drawing, p, theme, style, tree.wants(Tree::Interest::Focus), layout.bounds(), cursor,
                        viewport, draw_built);
    else
      draw_built(p);
    if (keep_layout_ && detail::memo_check_installed()) {
      if (s.laid_out)
        detail::check_memo(*e, tree.children()[0], build_(), s.limits, theme, style, layout.child(0), cursor, viewport,
                           typeid(K));
    }
  }
  void operate(Tree& tree, Layout layout, Operation& op) const override {
    tree.state<State>().drawing.forget();
    if (auto* e = built(tree)) e->widget().operate(tree.children()[0], layout.child(0), op);
  }
  Status update(Tree& tree, const Event& event, Layout layout, Cursor cursor, Shell& shell,
                const Rect& viewport) const override {
    auto* e = built(tree);
    if (!e) return Status::Ignored;
    auto& kept = tree.state<State>().drawing;
    // The pointer moving clear of all a recorded element draws, while
    // nothing in it is hovered, dragged or focused, changes nothing there:
    // the move goes no further (a list's rows in view are not walked).
    const bool leaves = detail::leaves_drawing(event, tree, kept, layout.bounds(), cursor);
    if (leaves && kept.list && mouse_event<CursorMoved>(event)) {
      tree.children()[0].note_routed(false);
      return Status::Ignored;
    }
    if (!reaches(event, tree.children()[0], layout.child(0).bounds(), viewport)) return Status::Ignored;
    // A redraw may leave the drawing as it was too (see redraw_may_leave_drawing).
    const bool redraw = !leaves && detail::redraw_may_leave_drawing(event, tree);
    if (!leaves && !redraw) kept.forget();
    const std::uint32_t asked = shell.layout_requests();
    Status status;
    if (redraw) {
      // Handed over in a shell of its own, to see what the element asked.
      Shell inner = shell.nested([&shell](std::any message) { shell.publish(std::move(message)); });
      status = e->widget().update(tree.children()[0], event, layout.child(0), cursor, inner, viewport);
      if (!detail::redraw_left_drawing(inner)) kept.forget();
      shell.merge(inner);
    } else {
      status = e->widget().update(tree.children()[0], event, layout.child(0), cursor, shell, viewport);
    }
    // A widget inside that asked for a new layout (a list scrolled to rows
    // it has not built) gets one: the kept layout no longer holds.
    if (shell.layout_requests() != asked) tree.state<State>().laid_out = false;
    return status;
  }
  Interaction mouse_interaction(const Tree& tree, Layout layout, Cursor cursor, const Rect& viewport) const override {
    auto* e = built(tree);
    return e ? e->widget().mouse_interaction(tree.children()[0], layout.child(0), cursor, viewport)
             : Interaction::None;
  }
  std::unique_ptr<Overlay> overlay(Tree& tree, Layout layout, const Rect& viewport) const override {
    auto* e = built(tree);
    return e ? child_overlay(*e, tree.children()[0], layout.child(0), viewport) : nullptr;
  }
  bool shows_overlay() const override { return false; }
  bool takes_redraws() const override { return false; }

 private:
  // Builds when the key changed (or on first show) and diffs the new
  // element against the kept subtree; an unchanged key does nothing.
  void ensure(Tree& tree) const {
    State& s = tree.state<State>();
    s.by = this;
    if (s.key && *s.key == key_) {
      if (s.touch != touch_ && !tree.children().empty()) {
        s.touch = touch_;
        s.drawing.forget();
        tree.children()[0].diff(s.element);
        s.laid_out = false;
      }
      return;
    }
    ++lazy_work().built;
    s.drawing = {};
    s.element = build_();
    s.key = key_;
    s.touch = touch_;
    s.laid_out = false;
    if (tree.children().empty()) tree.children().push_back(Tree::make(s.element));
    else tree.children()[0].diff(s.element);
  }
  static const ElementBase* built(const Tree& tree) {
    const State& s = tree.state<State>();
    return s.key && !tree.children().empty() ? &s.element : nullptr;
  }
};

}  // namespace widget

template <class M, class K>
class Lazy : public Builder<widget::Lazy<K>, M, Lazy<M, K>>, public with::Size<Lazy<M, K>> {
 public:
  Lazy(K key, std::function<Element<M>()> build)
      : Builder<widget::Lazy<K>, M, Lazy<M, K>>(std::make_shared<widget::Lazy<K>>(
            std::move(key), [b = std::move(build)]() -> ElementBase { return b(); })) {}
  // Behaves as the plain element it holds: laid out again whenever asked
  // (for content that reads the state while laid out, a virtual list's rows
  // say) and left out of the memo check. For a key that changes with every
  // build, which keeps the element's place in the tree when it later holds.
  Lazy& as_plain() {
    this->widget().keep_layout_ = false;
    return *this;
  }
  // The kept element is diffed again and laid out anew when `t` changes
  // (see the top of this header).
  Lazy& touch(std::uint64_t t) {
    this->widget().touch_ = t;
    return *this;
  }
  // How to read the key again when a kept element around this one is
  // touched (see the top of this header): `key` must give what the view
  // would give as the key now.
  Lazy& rekey(std::function<K()> key) {
    this->widget().rekey_ = std::move(key);
    return *this;
  }
  // The same for the touch: `touch` must give what the view would give now.
  Lazy& retouch(std::function<std::uint64_t()> touch) {
    this->widget().retouch_ = std::move(touch);
    return *this;
  }
};

// The element build returns, built again only when the key changes. The
// message type comes from what build returns unless given.
template <class M = void, class K, class F>
auto lazy(K key, F build) {
  using R = std::invoke_result_t<F>;
  using Msg = std::conditional_t<std::is_void_v<M>, typename R::message_type, M>;
  return Lazy<Msg, K>(std::move(key), [b = std::move(build)]() -> Element<Msg> { return b(); });
}

}  // namespace tk
