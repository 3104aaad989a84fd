// Themers.

#include "tk/widget/themer.hpp"

namespace tk::widget {

// Gives its content a theme of its own: layout, drawing and overlays get theme_ in place of the
// one from outside.
Size Themer::layout(Tree& tree, const Limits& limits, const LayoutContext&) const {
  return layout_content(tree, limits, LayoutContext{theme_});
}

void Themer::draw(const Tree& tree, Painter& p, const Theme&, const InheritedStyle& style, Layout layout, Cursor cursor,
                  const Rect& viewport) const {
  InheritedStyle inner = style;
  // Otherwise text without a colour of its own would inherit the outer theme's.
  inner.text_color = theme_.palette().text;
  draw_content(tree, p, theme_, inner, layout, cursor, viewport);
}

std::unique_ptr<Overlay> Themer::overlay(Tree& tree, Layout layout, const Rect& viewport) const {
  return themed_overlay(SingleChild::overlay(tree, layout, viewport), theme_);
}

}  // namespace tk::widget
