/*
 * Measures the content as if it were to be shown, then reports only its width.
 */
#include "ui/reserve.hpp"

#include <algorithm>
#include <cmath>

namespace tegul::ui::widget {

void Reserve::diff(tk::Tree& tree) const {
  const tk::ElementBase one[] = {content_};
  tree.diff_children(one);
}

// The child may be as tall as it likes, since its height is dropped. Content 120 wide under a
// limit of 80 reports 80 × 0; a NaN limit does not clamp.
tk::Size Reserve::layout(tk::Tree& tree, const tk::Limits& limits, const tk::LayoutContext& ctx) const {
  const tk::Limits loose{{0, 0}, {limits.max.width, tk::infinite}};
  const tk::Size content = tk::layout_child(content_, tree.children()[0], loose, ctx);
  const float width = std::isnan(limits.max.width) ? content.width : std::min(content.width, limits.max.width);
  return {width, 0};
}

}  // namespace tegul::ui::widget
