/*
 * Reserves room in a layout without painting anything: the helpers pick two lengths, the builder
 * stores them in its widget, and size() reports them.
 */
#pragma once
// Empty space of a fixed or filling size.

#include "tk/builder.hpp"

namespace tk {

namespace widget {
class Space final : public Widget {
 public:
  Length width_{}, height_{};
  Lengths size() const override { return {width_, height_}; }
  bool shows_overlay() const override { return false; }
  bool takes_redraws() const override { return false; }
  Size layout(Tree& tree, const Limits& limits, const LayoutContext& ctx) const override;
  void draw(const Tree&, Painter&, const Theme&, const InheritedStyle&, Layout, Cursor, const Rect&) const override {}
};
}  // namespace widget

class Space : public PlainBuilder<widget::Space, Space>, public with::Size<Space> {
 public:
  // Must stay non-explicit: the helpers below return a braced pair of lengths, which an explicit
  // constructor would reject.
  Space(Length w, Length h) : PlainBuilder(std::make_shared<widget::Space>()) {
    w_->width_ = w;
    w_->height_ = h;
  }
};

inline Space space(Length w = Length::shrink(), Length h = Length::shrink()) { return {w, h}; }
// Fills across only; the height shrinks, so it doesn't ask for vertical room.
inline Space horizontal_space() { return {Length::fill(), Length::shrink()}; }
inline Space vertical_space() { return {Length::shrink(), Length::fill()}; }

}  // namespace tk
