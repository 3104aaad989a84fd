#pragma once
// An invisible element as wide as its content would be, and no height: put
// into a stack beside another element, it keeps the stack at least that
// wide (the delivery line of a pending message reserves the width of its
// sending-state text).

#include "tk/builder.hpp"
#include "tk/children.hpp"

namespace tegul::ui {

namespace widget {

class Reserve final : public tk::Widget {
 public:
  tk::ElementBase content_;

  tk::Lengths size() const override { return {tk::Length::shrink(), tk::Length::shrink()}; }
  std::vector<tk::Tree> children() const override { return tk::Tree::make_each(content_); }
  bool shows_overlay() const override { return false; }
  bool takes_redraws() const override { return false; }
  void diff(tk::Tree& tree) const override;
  tk::Size layout(tk::Tree& tree, const tk::Limits& limits, const tk::LayoutContext& ctx) const override;
  void draw(const tk::Tree&, tk::Painter&, const tk::Theme&, const tk::InheritedStyle&, tk::Layout, tk::Cursor,
            const tk::Rect&) const override {}
};

}  // namespace widget

template <class M>
class Reserve : public tk::Builder<widget::Reserve, M, Reserve<M>> {
 public:
  explicit Reserve(tk::Element<M> content)
      : tk::Builder<widget::Reserve, M, Reserve<M>>(std::make_shared<widget::Reserve>()) {
    this->w_->content_ = std::move(content);
  }
};

template <class M>
Reserve<M> reserve(tk::Element<M> content) {
  return Reserve<M>(std::move(content));
}

}  // namespace tegul::ui
