#pragma once
// A tooltip: content that shows another element beside it while the cursor
// is over it, above everything, kept inside the window (it moves to the
// opposite side when it does not fit on its own). A press on the content
// puts the tip away until the cursor leaves it: what the press opens is not
// covered by the tip of the control that opened it. The tip sits in a box
// with padding (5 by default) and a container style.

#include "tk/builder.hpp"
#include "tk/widget/container.hpp"

namespace tk {

enum class TooltipPosition : std::uint8_t { Above, Below, Left, Right, FollowCursor };

namespace widget {

class Tooltip final : public Widget {
 public:
  struct State {
    bool hovered = false;
    bool pressed = false;  // pressed while hovered: no tip until the cursor leaves
    Point cursor;
  };
  ElementBase content_;
  ElementBase tip_;  // the tip in its box
  TooltipPosition position_ = TooltipPosition::Above;
  float gap_ = 0;

  Lengths size() const override { return content_.widget().size_hint(); }
  // The tip shows while hovered, which the tree says (Interest::Overlay).
  bool shows_overlay() const override { return false; }
  bool takes_redraws() const override { return false; }
  Size layout(Tree& tree, const Limits& limits, const LayoutContext& ctx) const override;
  void draw(const Tree& tree, Painter& p, const Theme& theme, const InheritedStyle& style, Layout layout,
            Cursor cursor, const Rect& viewport) const override;
  Tag tag() const override { return Tag::of<State>(); }
  std::any state() const override { return State{}; }
  std::vector<Tree> children() const override;
  void diff(Tree& tree) const override;
  void operate(Tree& tree, Layout layout, Operation& op) const override;
  Status update(Tree& tree, const Event& event, Layout layout, Cursor cursor, Shell& shell,
                const Rect& viewport) const override;
  Interaction mouse_interaction(const Tree& tree, Layout layout, Cursor cursor, const Rect& viewport) const override;
  std::unique_ptr<Overlay> overlay(Tree& tree, Layout layout, const Rect& viewport) const override;
};

}  // namespace widget

template <class M>
class Tooltip : public Builder<widget::Tooltip, M, Tooltip<M>> {
 public:
  Tooltip(Element<M> content, Element<M> tip, TooltipPosition position)
      : Builder<widget::Tooltip, M, Tooltip<M>>(std::make_shared<widget::Tooltip>()), tip_(std::move(tip)) {
    this->w_->content_ = std::move(content);
    this->w_->position_ = position;
    rewrap();
  }
  // Space between the content and the tip.
  Tooltip& gap(float g) {
    this->widget().gap_ = g;
    return *this;
  }
  Tooltip& padding(Padding p) {
    padding_ = p;
    return rewrap();
  }
  Tooltip& style(ContainerStyleFn f) {
    style_ = std::move(f);
    return rewrap();
  }

 private:
  Tooltip& rewrap() {
    this->widget().tip_ = container<M>(tip_).padding(padding_).style(style_).into();
    return *this;
  }
  Element<M> tip_;
  Padding padding_{5};
  ContainerStyleFn style_ = &style::rounded_box;
};

template <class M>
Tooltip<M> tooltip(Element<M> content, Element<M> tip, TooltipPosition position = TooltipPosition::Above) {
  return Tooltip<M>(std::move(content), std::move(tip), position);
}

}  // namespace tk
