#pragma once
// An opaque wrapper: its content as usual, but every mouse event over its
// bounds stops there, and the gaps between the content's own widgets show
// the idle cursor. Dialog cards and pop-ups sit on one so that nothing
// below reacts through them.

#include "tk/builder.hpp"
#include "tk/children.hpp"

namespace tk {

namespace widget {

class Opaque final : public SingleChild {
 public:
  Size layout(Tree& tree, const Limits& limits, const LayoutContext& ctx) const override {
    return layout_content(tree, limits, ctx);
  }
  void draw(const Tree& tree, Painter& p, const Theme& theme, const InheritedStyle& style, Layout layout,
            Cursor cursor, const Rect& viewport) const override {
    draw_content(tree, p, theme, style, layout, cursor, viewport);
  }
  Status update(Tree& tree, const Event& event, Layout layout, Cursor cursor, Shell& shell,
                const Rect& viewport) const override;
  Interaction mouse_interaction(const Tree& tree, Layout layout, Cursor cursor, const Rect& viewport) const override;
};

}  // namespace widget

template <class M>
class Opaque : public Builder<widget::Opaque, M, Opaque<M>> {
 public:
  explicit Opaque(Element<M> content) : Builder<widget::Opaque, M, Opaque<M>>(std::make_shared<widget::Opaque>()) {
    this->w_->content_ = std::move(content);
  }
};

template <class M>
Opaque<M> opaque(Element<M> content) {
  return Opaque<M>(std::move(content));
}

}  // namespace tk
