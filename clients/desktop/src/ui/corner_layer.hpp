#pragma once
// An element with a second one hung at its top-right corner, a few pixels
// in from the right edge (the hover bar of a feed row). The corner element
// keeps its own size however low the base is, lies above the base for the
// pointer, and is drawn after the rest of the innermost clip around it, so
// it stays above the rows that follow in a list. Where the view ends before
// the corner does (a bar taller than the last row of a list), the corner is
// lifted to end with the view. The base decides the size.
// What the corner opens above the window (the row's menu) hangs from the top
// of the view when the base's top is scrolled away, beside the part in view.

#include "tk/builder.hpp"
#include "tk/children.hpp"

namespace tegul::ui {

namespace widget {

class CornerLayer final : public tk::MultiChild {
 public:
  float inset_ = 0;

  tk::Lengths size() const override { return children_[0].widget().size(); }
  tk::Lengths size_hint() const override { return children_[0].widget().size_hint(); }
  tk::Size layout(tk::Tree& tree, const tk::Limits& limits, const tk::LayoutContext& ctx) const override;
  void draw(const tk::Tree& tree, tk::Painter& p, const tk::Theme& theme, const tk::InheritedStyle& style,
            tk::Layout layout, tk::Cursor cursor, const tk::Rect& viewport) const override;
  tk::Status update(tk::Tree& tree, const tk::Event& event, tk::Layout layout, tk::Cursor cursor, tk::Shell& shell,
                    const tk::Rect& viewport) const override;
  tk::Interaction mouse_interaction(const tk::Tree& tree, tk::Layout layout, tk::Cursor cursor,
                                    const tk::Rect& viewport) const override;
  std::unique_ptr<tk::Overlay> overlay(tk::Tree& tree, tk::Layout layout, const tk::Rect& viewport) const override;
};

}  // namespace widget

template <class M>
class CornerLayer : public tk::Builder<widget::CornerLayer, M, CornerLayer<M>> {
 public:
  CornerLayer(tk::Element<M> base, tk::Element<M> corner, float inset)
      : tk::Builder<widget::CornerLayer, M, CornerLayer<M>>(std::make_shared<widget::CornerLayer>()) {
    this->w_->children_.push_back(std::move(base));
    this->w_->children_.push_back(std::move(corner));
    this->w_->inset_ = inset;
  }
};

template <class M>
CornerLayer<M> corner_layer(tk::Element<M> base, tk::Element<M> corner, float inset) {
  return CornerLayer<M>(std::move(base), std::move(corner), inset);
}

}  // namespace tegul::ui
