/*
 * Fixes the shared Flex to the vertical axis and pairs it with a builder that inherits its
 * setters.
 */
#pragma once
// A column: children top to bottom.

#include "tk/widget/flex.hpp"

namespace tk {

namespace widget {
class Column final : public Flex {
 public:
  Column() : Flex(Axis::Vertical) {}
};
}  // namespace widget

template <class M>
class Column : public FlexBuilder<widget::Column, M, Column<M>> {
 public:
  // The list may start empty; push appends after whatever is given here.
  explicit Column(std::vector<Element<M>> children = {})
      : FlexBuilder<widget::Column, M, Column<M>>(std::make_shared<widget::Column>(), std::move(children)) {}
};

template <class M>
Column<M> column(std::vector<Element<M>> children = {}) {
  return Column<M>(std::move(children));
}

}  // namespace tk
