// Rich texts.

#include "tk/operation.hpp"
#include "tk/painter.hpp"
#include "tk/theme.hpp"
#include "tk/widget/rich_text.hpp"

namespace tk::widget {

// Styled spans are shaped into one paragraph that layout keeps in the tree state and that drawing
// and hit testing read back, so layout has to come first. Highlights and links are looked up by
// the index of their span. A link is followed in two steps: a left press remembers its span, and a
// release over the same span publishes its message.
Size RichText::layout(Tree& tree, const Limits& limits, const LayoutContext& ctx) const {
  Limits l = limits.width(width_).height(height_);
  ParagraphSpec spec{spans_, hash_, font_, size_, line_height_, align_x_, wrapping_, 1};
  Paragraph p = shape_kept(tree.state<State>().kept, spec, l.max.width, ctx.theme.text_scale());
  return l.resolve(width_, height_, p.size());
}

// The paragraph can be narrower than the bounds, so its left edge depends on the alignment.
// Drawing and link_at both start from here; otherwise clicks would miss the text shown.
Point RichText::origin(const Tree& tree, Layout layout) const {
  Rect b = layout.bounds();
  Size s = tree.state<State>().kept.paragraph.size();
  return {b.x + align_offset(align_x_, b.width, s.width), b.y};
}

void RichText::draw(const Tree& tree, Painter& p, const Theme&, const InheritedStyle& style, Layout layout, Cursor,
                    const Rect&) const {
  const Paragraph& para = tree.state<State>().kept.paragraph;
  if (!para) return;
  Point at = origin(tree, layout);
  for (std::size_t i = 0; i < highlights_.size(); ++i) {
    if (!highlights_[i]) continue;
    const Highlight& h = *highlights_[i];
    // A span can have several boxes, for instance when it wraps onto a second line. They are
    // filled before the text is drawn, so they lie beneath it.
    for (Rect box : para.span_boxes(i)) {
      // The padding widens the box at both sides only: 40 wide with a padding of 3 becomes 46, at
      // the same height.
      Rect r{at.x + box.x - h.padding, at.y + box.y, box.width + 2 * h.padding, box.height};
      p.fill_quad(Quad{r, Border{Color::transparent(), 0, h.radius}, {}, false}, h.color);
    }
  }
  p.draw_paragraph(para, at, color_.value_or(style.text_color));
}

void RichText::operate(Tree&, Layout layout, Operation& op) const {
  std::string all;
  for (auto& s : spans_) all += s.text;
  op.text(nullptr, layout.bounds(), all);
}

std::optional<std::size_t> RichText::link_at(const Tree& tree, Layout layout, Cursor cursor) const {
  if (!cursor.is_over(layout.bounds())) return std::nullopt;
  Point at = origin(tree, layout);
  auto span = tree.state<State>().kept.paragraph.span_at({cursor.position->x - at.x, cursor.position->y - at.y});
  // The links may be fewer than the spans, so the index is checked before the lookup.
  if (!span || *span >= links_.size() || !links_[*span]) return std::nullopt;
  return span;
}

Status RichText::update(Tree& tree, const Event& event, Layout layout, Cursor cursor, Shell& shell,
                        const Rect&) const {
  auto& state = tree.state<State>();
  if (auto* press = mouse_event<ButtonPressed>(event); press && press->button == MouseButton::Left) {
    // A press away from any link stores nothing, which also drops a link left over from an earlier
    // press.
    state.pressed = link_at(tree, layout, cursor);
    shell.set_interest(tree, Tree::Interest::Pointer, state.pressed.has_value());
    if (state.pressed) {
      shell.capture_event();
      return Status::Captured;
    }
  } else if (auto* release = mouse_event<ButtonReleased>(event); release && release->button == MouseButton::Left) {
    // The press is forgotten whatever follows, so releasing elsewhere cancels it.
    auto pressed = std::exchange(state.pressed, std::nullopt);
    shell.set_interest(tree, Tree::Interest::Pointer, false);
    if (pressed && link_at(tree, layout, cursor) == pressed) {
      shell.publish(*links_[*pressed]);
      shell.capture_event();
      return Status::Captured;
    }
  }
  return Status::Ignored;
}

Interaction RichText::mouse_interaction(const Tree& tree, Layout layout, Cursor cursor, const Rect&) const {
  return link_at(tree, layout, cursor) ? Interaction::Pointer : Interaction::None;
}

}  // namespace tk::widget
