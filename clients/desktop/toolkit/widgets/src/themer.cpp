// Themers.

#include "tk/widget/themer.hpp"

namespace tk::widget {

Size Themer::layout(Tree& tree, const Limits& limits, const LayoutContext&) const {
  return layout_content(tree, limits, LayoutContext{theme_});
}

void Themer::draw(const Tree& tree, Painter& p, const Theme&, const InheritedStyle&, Layout layout, Cursor cursor,
                  const Rect& viewport) const {
  draw_content(tree, p, theme_, InheritedStyle{theme_.palette().text}, layout, cursor, viewport);
}

std::unique_ptr<Overlay> Themer::overlay(Tree& tree, Layout layout, const Rect& viewport) const {
  return themed_overlay(SingleChild::overlay(tree, layout, viewport), theme_);
}

}  // namespace tk::widget
