// Texts.

#include <cmath>

#include "tk/operation.hpp"
#include "tk/painter.hpp"
#include "tk/theme.hpp"
#include "tk/widget/text.hpp"

namespace tk::widget {

// Shows one span of text, shaped during layout and drawn later from what the tree's State kept.
// Layout shapes the whole text first, shapes it again in a smaller size when a fit floor is set
// and the text is too wide, and cuts it with an ellipsis if it still does not fit. The content's
// hash is worked out once here and goes into the paragraph spec at each layout.
Text::Text(std::string content) : span_{std::move(content)}, hash_(hash_spans({&span_, 1})) {}

Size Text::layout(Tree& tree, const Limits& limits, const LayoutContext& ctx) const {
  Limits l = limits.width(width_).height(height_);
  State& st = tree.state<State>();
  ParagraphSpec spec{{&span_, 1}, hash_, font_, size_, line_height_, align_x_, wrapping_, 1};
  Paragraph p = shape_kept(st.whole, spec, l.max.width, ctx.theme.text_scale());
  const float room = l.max.width;
  const auto too_wide = [room](const Paragraph& q) { return std::isfinite(room) && q.size().width > room + 0.5f; };
  st.fitted = fit_floor_ > 0 && too_wide(p);
  if (st.fitted) {
    // The width follows the size nearly in proportion: start there, and go
    // on down in small steps where hinting keeps it a little wider.
    const float own = size_ > 0 ? size_ : default_text_size();
    // For a size of 16, a room of 80 and a width of 100 this starts at 12.8; with a floor of 14 it
    // starts at 14 and the loop ends after one pass.
    float size = std::max(fit_floor_, std::min(own, own * room / p.size().width));
    for (;;) {
      spec.size = size;
      p = shape_kept(st.smaller, spec, room, ctx.theme.text_scale());
      if (!too_wide(p) || size <= fit_floor_) break;
      size = std::max(fit_floor_, size * 0.96f);
    }
  }
  // By now p is the fitted paragraph if there is one, and spec holds its size, so the cut text is
  // shaped in that smaller size too.
  st.elided = elide_ && too_wide(p);
  if (st.elided) p = shape_elided(st.cut, p, span_, spec, l.max.width, ctx.theme.text_scale());
  return l.resolve(width_, height_, p.size());
}

// Steps back one grapheme at a time from the one at the room's right edge until text and ellipsis
// fit. At cut 0 the ellipsis is returned alone, even if it is too wide.
Paragraph shape_elided(KeptParagraph& kept, const Paragraph& whole, const Span& span, ParagraphSpec spec, float room,
                       float scale) {
  static const std::string ellipsis = "\xE2\x80\xA6";
  // The longest start, in whole graphemes, that leaves room for the ellipsis.
  std::size_t cut = whole.hit_test({room, whole.line(0).top + whole.line(0).height / 2});
  Span shown = span;
  for (;;) {
    shown.text = span.text.substr(0, cut);
    while (!shown.text.empty() && shown.text.back() == ' ') shown.text.pop_back();
    shown.text += ellipsis;
    spec.spans = {&shown, 1};
    spec.content_hash = hash_spans(spec.spans);
    Paragraph p = shape_kept(kept, spec, room, scale);
    if (cut == 0 || p.size().width <= room + 0.5f) return p;
    cut = whole.previous(cut);
  }
}

void Text::draw(const Tree& tree, Painter& p, const Theme& theme, const InheritedStyle& style, Layout layout, Cursor,
                const Rect&) const {
  const Paragraph& para = paragraph(tree);
  if (!para) return;
  Rect b = layout.bounds();
  Size s = para.size();
  p.draw_paragraph(para, {b.x + align_offset(align_x_, b.width, s.width), b.y + align_offset(align_y_, b.height, s.height)},
                   color(theme, style));
}

Color Text::color(const Theme& theme, const InheritedStyle& style) const {
  if (color_) return *color_;
  if (style_) {
    if (auto c = style_(theme).color) return *c;
  }
  return style.text_color;
}

void Text::operate(Tree&, Layout layout, Operation& op) const { op.text(nullptr, layout.bounds(), span_.text); }

}  // namespace tk::widget
