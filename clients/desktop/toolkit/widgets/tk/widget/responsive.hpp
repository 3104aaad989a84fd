#pragma once
// A responsive element: at every layout it hands its builder the size it
// may take and shows what the builder returns for that size. It is built
// again when the size changes or a new view replaced it; the built
// element's state is kept across builds as any child's is.

#include <atomic>
#include <functional>

#include "tk/builder.hpp"

namespace tk {

namespace widget {

class Responsive final : public Widget {
 public:
  explicit Responsive(std::function<ElementBase(Size)> build);
  std::function<ElementBase(Size)> build_;
  std::uint64_t serial_;  // tells this widget from the one a view replaced
  Length width_ = Length::fill(), height_ = Length::fill();

  struct State {
    ElementBase element;
    std::uint64_t built_by = 0;
    Size size;
  };

  Lengths size() const override { return {width_, height_}; }
  bool shows_overlay() const override { return false; }
  bool takes_redraws() const override { return false; }
  Tag tag() const override { return Tag::of<State>(); }
  std::any state() const override { return State{}; }
  void diff(Tree&) const override {}
  Size layout(Tree& tree, const Limits& limits, const LayoutContext& ctx) const override;
  void draw(const Tree& tree, Painter& p, const Theme& theme, const InheritedStyle& style, Layout layout,
            Cursor cursor, const Rect& viewport) const override;
  void operate(Tree& tree, Layout layout, Operation& op) const override;
  Status update(Tree& tree, const Event& event, Layout layout, Cursor cursor, Shell& shell,
                const Rect& viewport) const override;
  Interaction mouse_interaction(const Tree& tree, Layout layout, Cursor cursor, const Rect& viewport) const override;
  std::unique_ptr<Overlay> overlay(Tree& tree, Layout layout, const Rect& viewport) const override;

 private:
  static const ElementBase* built(const Tree& tree);
};

}  // namespace widget

template <class M>
class Responsive : public Builder<widget::Responsive, M, Responsive<M>>, public with::Size<Responsive<M>> {
 public:
  explicit Responsive(std::function<Element<M>(Size)> build)
      : Builder<widget::Responsive, M, Responsive<M>>(std::make_shared<widget::Responsive>(
            [b = std::move(build)](Size s) -> ElementBase { return b(s); })) {}
};

// The element build returns for the size available, built at layout time.
template <class M>
Responsive<M> responsive(std::function<Element<M>(Size)> build) {
  return Responsive<M>(std::move(build));
}

}  // namespace tk
