#pragma once
// A stowable wrapper: given content, it is that content in every respect;
// given none, the content is put away. Away, it takes no room, draws
// nothing and nothing reaches it, but the content's state tree is kept, so
// that content given again is diffed against what it was: what it memoised
// (lazy rows, their layouts and drawings, a list's place) is kept rather
// than made again. Content that holds the keyboard focus, or the pointer
// once told it left (a press or a drag under way), is let go instead: it
// would miss the keys or the release while away.
//
// A layer of the window that comes and goes (as_layer) comes back as when
// first shown, scrolled to its start and with the focus its scope gave, and
// is kept also when it holds the focus: a focus scope whose first field has
// it keeps it; any other field lets go of it as the layer goes, and the
// scope offers its first field the focus again when the layer comes back.
// Its coming and going has what lies under a pointer that stayed put
// hovered again, as a stack of layers does.
//
// Content put away from_start is kept only while its lists and scrollables
// stand at their start: scrolled away, it is let go, and comes back as when
// first shown.

#include <optional>
#include <vector>

#include "tk/builder.hpp"
#include "tk/children.hpp"

namespace tk {

namespace widget {

class Stowable final : public SingleChild {
 public:
  struct State {
    std::vector<Tree> kept;  // the content's tree while away
    ElementBase element;     // the content it was last diffed against
  };

  Lengths size() const override;
  Tag tag() const override { return Tag::of<State>(); }
  std::any state() const override { return State{{}, content_}; }
  std::vector<Tree> children() const override;
  void diff(Tree& tree) const override;
  Size layout(Tree& tree, const Limits& limits, const LayoutContext& ctx) const override;
  void draw(const Tree& tree, Painter& p, const Theme& theme, const InheritedStyle& style, Layout layout,
            Cursor cursor, const Rect& viewport) const override;
  void operate(Tree& tree, Layout layout, Operation& op) const override;
  Status update(Tree& tree, const Event& event, Layout layout, Cursor cursor, Shell& shell,
                const Rect& viewport) const override;
  Interaction mouse_interaction(const Tree& tree, Layout layout, Cursor cursor, const Rect& viewport) const override;
  std::unique_ptr<Overlay> overlay(Tree& tree, Layout layout, const Rect& viewport) const override;

 private:
  bool away() const { return !content_; }  // no content given

 public:
  bool layer_ = false;
  bool from_start_ = false;
};

}  // namespace widget

template <class M>
class Stowable : public Builder<widget::Stowable, M, Stowable<M>> {
 public:
  explicit Stowable(std::optional<Element<M>> content)
      : Builder<widget::Stowable, M, Stowable<M>>(std::make_shared<widget::Stowable>()) {
    if (content) this->w_->content_ = std::move(*content);
  }
  // A layer of the window (see the top of this header).
  Stowable& as_layer() {
    this->w_->layer_ = true;
    return *this;
  }
  // Shown again, from its start (see the top of this header).
  Stowable& from_start() {
    this->w_->from_start_ = true;
    return *this;
  }
};

template <class M>
Stowable<M> stowable(std::optional<Element<M>> content) {
  return Stowable<M>(std::move(content));
}

}  // namespace tk
