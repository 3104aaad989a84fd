#pragma once
// An inert wrapper: while blocked, its content is shown but deaf: no event
// and no operation reaches it, it draws as if the cursor were elsewhere (no
// hover looks) and its fields without their focus (a field keeps it, drawn
// again once unblocked), asks for no cursor shape and shows none of its
// overlays (tooltips, menus). Unblocked, it is the content itself in every
// respect.

#include "tk/builder.hpp"
#include "tk/children.hpp"

namespace tk {

namespace widget {

class Inert final : public SingleChild {
 public:
  bool blocked_ = false;

  Size layout(Tree& tree, const Limits& limits, const LayoutContext& ctx) const override {
    return layout_content(tree, limits, ctx);
  }
  void draw(const Tree& tree, Painter& p, const Theme& theme, const InheritedStyle& style, Layout layout,
            Cursor cursor, const Rect& viewport) const override {
    if (!blocked_) return draw_content(tree, p, theme, style, layout, cursor, viewport);
    // The keyboard cannot reach the content: a field there keeps its focus
    // (it is back when the layer above goes) but draws none.
    InheritedStyle deaf = style;
    deaf.focus_shown = false;
    draw_content(tree, p, theme, deaf, layout, Cursor::unavailable(), viewport);
  }
  void operate(Tree& tree, Layout layout, Operation& op) const override {
    if (!blocked_) SingleChild::operate(tree, layout, op);
  }
  Status update(Tree& tree, const Event& event, Layout layout, Cursor cursor, Shell& shell,
                const Rect& viewport) const override {
    return blocked_ ? Status::Ignored : SingleChild::update(tree, event, layout, cursor, shell, viewport);
  }
  Interaction mouse_interaction(const Tree& tree, Layout layout, Cursor cursor, const Rect& viewport) const override {
    return blocked_ ? Interaction::None : SingleChild::mouse_interaction(tree, layout, cursor, viewport);
  }
  std::unique_ptr<Overlay> overlay(Tree& tree, Layout layout, const Rect& viewport) const override {
    return blocked_ ? nullptr : SingleChild::overlay(tree, layout, viewport);
  }
};

}  // namespace widget

template <class M>
class Inert : public Builder<widget::Inert, M, Inert<M>> {
 public:
  Inert(bool blocked, Element<M> content) : Builder<widget::Inert, M, Inert<M>>(std::make_shared<widget::Inert>()) {
    this->w_->blocked_ = blocked;
    this->w_->content_ = std::move(content);
  }
};

template <class M>
Inert<M> inert(bool blocked, Element<M> content) {
  return Inert<M>(blocked, std::move(content));
}

}  // namespace tk
