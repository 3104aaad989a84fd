#pragma once
// Content placed beside a rectangle of the area it covers: its top at the
// rectangle's top, to the right of it, or to its left where the right has
// no room, and moved back inside the area where it would cross an edge.
// The area fills what its parent gives; the rectangle is in the area's own
// coordinates (an area over the whole window takes window coordinates).
// The content is laid out once, within the area, before it is placed.

#include "tk/builder.hpp"
#include "tk/children.hpp"

namespace tk {

// Where content of `size` goes beside `anchor`, `gap` away from it, inside
// an area of `area` that starts at the origin.
Point beside_position(Rect anchor, Size size, Size area, float gap);

namespace widget {

class Beside final : public SingleChild {
 public:
  Rect anchor_{};
  float gap_ = 0;
  Vector shift_{};  // moves the placed content (an opening motion)

  Lengths size() const override { return {Length::fill(), Length::fill()}; }
  Size layout(Tree& tree, const Limits& limits, const LayoutContext& ctx) const override;
  void draw(const Tree& tree, Painter& p, const Theme& theme, const InheritedStyle& style, Layout layout,
            Cursor cursor, const Rect& viewport) const override {
    draw_content(tree, p, theme, style, layout, cursor, viewport);
  }
};

}  // namespace widget

template <class M>
class Beside : public Builder<widget::Beside, M, Beside<M>> {
 public:
  Beside(Element<M> content, Rect anchor, float gap)
      : Builder<widget::Beside, M, Beside<M>>(std::make_shared<widget::Beside>()) {
    this->w_->content_ = std::move(content);
    this->w_->anchor_ = anchor;
    this->w_->gap_ = gap;
  }
  // Draws and takes events with the content moved by `v` from its place;
  // the move is not clamped.
  Beside& shift(Vector v) {
    this->widget().shift_ = v;
    return *this;
  }
};

template <class M>
Beside<M> beside(Element<M> content, Rect anchor, float gap) {
  return Beside<M>(std::move(content), anchor, gap);
}

}  // namespace tk
