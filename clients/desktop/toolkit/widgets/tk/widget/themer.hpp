#pragma once
// A themer: its content laid out, drawn and overlaid with another theme
// (theme previews, showcase frames). Texts inside inherit the new theme's
// text colour.

#include "tk/builder.hpp"
#include "tk/children.hpp"
#include "tk/theme.hpp"

namespace tk {

namespace widget {

class Themer final : public SingleChild {
 public:
  explicit Themer(Theme theme) : theme_(std::move(theme)) {}
  Theme theme_;

  Size layout(Tree& tree, const Limits& limits, const LayoutContext& ctx) const override;
  void draw(const Tree& tree, Painter& p, const Theme& theme, const InheritedStyle& style, Layout layout,
            Cursor cursor, const Rect& viewport) const override;
  std::unique_ptr<Overlay> overlay(Tree& tree, Layout layout, const Rect& viewport) const override;
};

}  // namespace widget

template <class M>
class Themer : public Builder<widget::Themer, M, Themer<M>> {
 public:
  Themer(Theme theme, Element<M> content)
      : Builder<widget::Themer, M, Themer<M>>(std::make_shared<widget::Themer>(std::move(theme))) {
    this->w_->content_ = std::move(content);
  }
};

template <class M>
Themer<M> themer(Theme theme, Element<M> content) {
  return Themer<M>(std::move(theme), std::move(content));
}

}  // namespace tk
