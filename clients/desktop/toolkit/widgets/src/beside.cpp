// Content placed beside a rectangle.

#include "tk/widget/beside.hpp"

#include <algorithm>

namespace tk {

Point beside_position(Rect anchor, Size size, Size area, float gap) {
  float x = anchor.x + anchor.width + gap;
  if (x + size.width > area.width) x = anchor.x - gap - size.width;
  x = std::clamp(x, 0.0f, std::max(area.width - size.width, 0.0f));
  const float y = std::clamp(anchor.y, 0.0f, std::max(area.height - size.height, 0.0f));
  return {x, y};
}

namespace widget {

Size Beside::layout(Tree& tree, const Limits& limits, const LayoutContext& ctx) const {
  // Without a bound the area is as small as its parent allows.
  const Size area{limits.max.width == infinite ? limits.min.width : limits.max.width,
                  limits.max.height == infinite ? limits.min.height : limits.max.height};
  Tree& child = tree.children()[0];
  const Size size = layout_child(content_, child, Limits{{0, 0}, area}, ctx);
  const Point at = beside_position(anchor_, size, area, gap_);
  child.move_to(at + shift_);
  return area;
}

}  // namespace widget

}  // namespace tk
