#pragma once
// A row: children left to right, optionally wrapping onto further lines.

#include "tk/widget/flex.hpp"

namespace tk {

namespace widget {
class Row final : public Flex {
 public:
  Row() : Flex(Axis::Horizontal) {}
};
}  // namespace widget

template <class M>
class Row : public FlexBuilder<widget::Row, M, Row<M>> {
 public:
  explicit Row(std::vector<Element<M>> children = {})
      : FlexBuilder<widget::Row, M, Row<M>>(std::make_shared<widget::Row>(), std::move(children)) {}
  // Children that do not fit on a line go to the next one; spacing stays
  // between the children of a line, line_spacing goes between lines, and
  // align_items aligns the children of each line.
  Row& wrap(float line_spacing = 0) {
    this->widget().wrap_line_spacing_ = line_spacing;
    return *this;
  }
};

template <class M>
Row<M> row(std::vector<Element<M>> children = {}) {
  return Row<M>(std::move(children));
}

}  // namespace tk
