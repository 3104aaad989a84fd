// Image views.

#include <algorithm>

#include "tk/display_list.hpp"
#include "tk/widget/image.hpp"

namespace tk::widget {

// Sizes a picture's box, fits the picture into it and draws it. Layout settles the box from the
// native size and the limits; placement then works out, at each draw, where the picture goes for
// the chosen fit. The placed picture may be larger than its box, and draw clips it only then.
Size ImageView::layout(Tree&, const Limits& limits, const LayoutContext&) const {
  Size native = how_.source ? how_.source->size() : handle_.dimensions().value_or(Size{});
  Limits l = limits.width(width_).height(height_);
  Size box = l.resolve(width_, height_, native);
  // A side left to the content follows the picture's aspect.
  if (native.width > 0 && native.height > 0 && fit_ != ContentFit::Fill) {
    bool w_free = width_.kind == Length::Kind::Shrink, h_free = height_.kind == Length::Kind::Shrink;
    // A 400 by 200 picture at a fixed width of 100 gets scale 0.25, so a free height becomes 50
    // and leaves no empty band.
    float scale = std::min(box.width / native.width, box.height / native.height);
    if (fit_ == ContentFit::ScaleDown || fit_ == ContentFit::None) scale = std::min(scale, 1.f);
    if (w_free) box.width = std::max(l.min.width, native.width * scale);
    if (h_free) box.height = std::max(l.min.height, native.height * scale);
  }
  return box;
}

Rect ImageView::placement(Rect b) const {
  // A picture of unknown size is taken to be as large as the box, so it fills it.
  Size native = how_.source ? how_.source->size() : shown().dimensions().value_or(b.size());
  // Guards the divisions below against an empty picture.
  if (native.width <= 0 || native.height <= 0) return b;
  float sx = b.width / native.width, sy = b.height / native.height;
  Size s;
  switch (fit_) {
    case ContentFit::Fill: return b;
    case ContentFit::Contain: s = {native.width * std::min(sx, sy), native.height * std::min(sx, sy)}; break;
    // The larger scale leaves no gap but spills over: 200 by 100 in a box of 100 by 100 stays 200
    // by 100, where Contain gives 100 by 50.
    case ContentFit::Cover: s = {native.width * std::max(sx, sy), native.height * std::max(sx, sy)}; break;
    case ContentFit::None: s = native; break;
    case ContentFit::ScaleDown: {
      float k = std::min({sx, sy, 1.f});
      s = {native.width * k, native.height * k};
      break;
    }
  }
  // Centred, so a larger picture starts before the box and spills equally on both sides.
  return {b.x + (b.width - s.width) / 2, b.y + (b.height - s.height) / 2, s.width, s.height};
}

void ImageView::draw(const Tree&, Painter& p, const Theme&, const InheritedStyle&, Layout layout, Cursor,
                     const Rect&) const {
  Rect b = layout.bounds();
  Rect at = placement(b);
  // The small allowance keeps rounding from causing a clip.
  bool overflow = at.width > b.width + 0.01f || at.height > b.height + 0.01f;
  if (overflow) p.push_clip(b, how_.radius);
  p.draw_image(shown(), at, how_);
  if (overflow) p.pop_clip();
  // The feed's next picture is drawn with no event to tell of it.
  if (feed_)
    if (auto* list = dynamic_cast<DisplayList*>(&p)) list->note_live();
}

}  // namespace tk::widget
