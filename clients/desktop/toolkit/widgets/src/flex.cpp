// Columns and rows: children along one axis sharing its space.

#include <algorithm>

#include "tk/operation.hpp"
#include "tk/painter.hpp"
#include "tk/widget/flex.hpp"
#include "tk/widget/scrollable.hpp"
#include "tk/widget/text.hpp"

namespace tk::widget {

namespace {

// A text that ends in an ellipsis where it does not fit gives way: it takes
// the room its siblings leave, so they stay whole. So does a row or a column
// holding one (an icon and its name, a title over its status line), and a
// list that scrolls along the axis: the siblings after it stay in the box.
bool gives_way(const ElementBase& child, bool vertical) {
  // A list that scrolls both ways gives way in rows and columns alike; one that scrolls only
  // across the axis does not.
  if (const auto* list = dynamic_cast<const Scrollable*>(&child.widget()))
    return list->direction_ != (vertical ? ScrollDirection::Horizontal : ScrollDirection::Vertical);
  // Past this point the question is about width alone, so in a column neither texts nor nested
  // boxes give way.
  if (vertical) return false;
  if (const auto* flex = dynamic_cast<const Flex*>(&child.widget())) {
    if (flex->wrap_line_spacing_) return false;
    // Asked about width even when the nested box is a column, as an eliding text inside it can
    // still give up width. One such child at any depth is enough.
    return std::any_of(flex->children_.begin(), flex->children_.end(),
                       [](const auto& c) { return gives_way(c, false); });
  }
  const auto* text = dynamic_cast<const Text*>(&child.widget());
  return text && text->elide_;
}

// Lets one layout routine serve both directions. For a column, a Size 80 wide and 20 high has main
// 20 and cross 80, and make(20, 80) turns it back.
struct Axes {
  bool vertical;
  float main(Size s) const { return vertical ? s.height : s.width; }
  float cross(Size s) const { return vertical ? s.width : s.height; }
  Length main(Lengths l) const { return vertical ? l.height : l.width; }
  Length cross(Lengths l) const { return vertical ? l.width : l.height; }
  Size make(float main, float cross) const { return vertical ? Size{cross, main} : Size{main, cross}; }
  Point point(float main, float cross) const { return vertical ? Point{cross, main} : Point{main, cross}; }
};

}  // namespace

// Lays the children out in passes: fixed or content sized, giving way, stretched across, then
// filling. Each pass gets what `used` has left over. Positions are set only at the end, in child
// order, so the order of the passes never shows on screen.
Size Flex::layout(Tree& tree, const Limits& limits, const LayoutContext& ctx) const {
  if (wrap_line_spacing_ && axis_ == Axis::Horizontal) return wrap(tree, limits, ctx);
  const Axes ax{axis_ == Axis::Vertical};
  Limits outer = limits.max_width(max_width_).max_height(max_height_).width(width_).height(height_);
  Limits inner = outer.shrink(padding_);
  const float max_main = ax.main(inner.max), max_cross = ax.cross(inner.max);
  const bool cross_shrink = ax.cross(Lengths{width_, height_}).kind == Length::Kind::Shrink;
  const std::size_t n = children_.size();
  // Gaps lie only between children: three children with a spacing of 8 set aside 16.
  const float spacing_total = n > 1 ? spacing_ * static_cast<float>(n - 1) : 0.f;
  const float available = max_main - spacing_total;
  auto& trees = tree.children();

  std::vector<std::size_t> stretched, filling;
  float used = 0, content_cross = 0;
  std::uint32_t total_fill = 0;
  // Each child must go through here exactly once, since it adds to both the used length and the
  // widest cross size. Overfull boxes offer zero room, not a negative one.
  auto place = [&](std::size_t i, float main_room, float cross_room) {
    Limits cl{{0, 0}, ax.make(std::max(0.f, main_room), cross_room)};
    Size s = layout_child(children_[i], trees[i], cl, ctx);
    used += ax.main(s);
    content_cross = std::max(content_cross, ax.cross(s));
  };

  // Children with a fixed or content size take their room first, those
  // that give way after the others.
  std::vector<std::size_t> giving;
  for (std::size_t i = 0; i < n; ++i) {
    Lengths ls = children_[i].widget().size_hint();
    if (ax.main(ls).is_fill()) {
      filling.push_back(i);
      total_fill += ax.main(ls).fill_factor();
    } else if (cross_shrink && ax.cross(ls).is_fill()) {
      stretched.push_back(i);
    } else if (gives_way(children_[i], ax.vertical)) {
      giving.push_back(i);
    } else {
      place(i, available - used, max_cross);
    }
  }
  for (std::size_t i : giving) place(i, available - used, max_cross);
  // In a box sized by its content, children that fill the cross axis take
  // the cross size of the others.
  const bool sized_by_others = stretched.size() + filling.size() < n;
  const float stretch_cross = cross_shrink && sized_by_others ? content_cross : max_cross;
  for (std::size_t i : stretched) place(i, available - used, stretch_cross);

  // Fixed before the loop, because place changes `used` and later shares would shrink. With 300
  // available and 60 used, factors 1 and 2 get 80 and 160.
  const float remaining = std::max(0.f, available - used);
  for (std::size_t i : filling) {
    Lengths ls = children_[i].widget().size_hint();
    // The check avoids a division by zero when the factors add up to nothing.
    float share = total_fill ? remaining * ax.main(ls).fill_factor() / static_cast<float>(total_fill) : 0.f;
    place(i, share, cross_shrink && ax.cross(ls).is_fill() ? stretch_cross : max_cross);
  }

  // Negative spacing can outweigh the children's lengths, so the sum is held at zero.
  Size intrinsic = ax.make(std::max(0.f, used + spacing_total), content_cross)
                       .expand(padding_.horizontal(), padding_.vertical());
  Size size = outer.resolve(width_, height_, intrinsic);
  const float cross_extent = ax.cross(size) - (ax.vertical ? padding_.horizontal() : padding_.vertical());
  float cursor = ax.vertical ? padding_.top : padding_.left;
  const float cross_start = ax.vertical ? padding_.left : padding_.top;
  for (auto& t : trees) {
    // Aligned in the final size without its padding, which may be larger than the content needed.
    float c = cross_start + align_offset(align_items_, cross_extent, ax.cross(t.size()));
    t.move_to(ax.point(cursor, c));
    cursor += ax.main(t.size()) + spacing_;
  }
  return size;
}

// Breaks lines greedily: a child goes on the current line if it fits there, else it starts the
// next. All sizes are known before any child is placed, because a line's height depends on its
// tallest child.
Size Flex::wrap(Tree& tree, const Limits& limits, const LayoutContext& ctx) const {
  Limits outer = limits.max_width(max_width_).max_height(max_height_).width(width_).height(height_);
  Limits inner = outer.shrink(padding_);
  const float max_width = inner.max.width;
  auto& trees = tree.children();
  // Each child at its own size, then lines filled left to right.
  for (std::size_t i = 0; i < children_.size(); ++i)
    layout_child(children_[i], trees[i], Limits{{0, 0}, inner.max}, ctx);
  const float line_gap = *wrap_line_spacing_;
  float y = padding_.top, widest = 0;
  std::size_t line_start = 0;
  // Places the children from line_start up to but not including `end`, aligns each in the line's
  // height, and moves y and line_start on to the next line.
  auto finish_line = [&](std::size_t end) {
    float height = 0, x = padding_.left;
    for (std::size_t k = line_start; k < end; ++k) height = std::max(height, trees[k].size().height);
    for (std::size_t k = line_start; k < end; ++k) {
      trees[k].move_to({x, y + align_offset(align_items_, height, trees[k].size().height)});
      x += trees[k].size().width + spacing_;
    }
    // x has run one spacing past the last child. Widths 30 and 40 with spacing 5 and left padding
    // 10 leave x at 90, which gives a line width of 75.
    widest = std::max(widest, x - spacing_ - padding_.left);
    y += height + line_gap;
    line_start = end;
  };
  float line_width = 0;
  for (std::size_t i = 0; i < trees.size(); ++i) {
    float w = trees[i].size().width;
    float next = line_width == 0 && i == line_start ? w : line_width + spacing_ + w;
    // A child wider than the box still gets a line, as the first on a line never breaks. The small
    // allowance keeps rounding from breaking a line that just fits. In a width of 100 with spacing
    // 10, widths 50 and 40 share a line and a following 30 starts a new one.
    if (i > line_start && next > max_width + 0.01f) {
      finish_line(i);
      next = w;
    }
    line_width = next;
  }
  if (line_start < trees.size() || trees.empty()) finish_line(trees.size());
  // finish_line adds a gap after the last line too, so one is taken off.
  float content_height = trees.empty() ? 0 : y - line_gap - padding_.top;
  Size intrinsic{widest + padding_.horizontal(), content_height + padding_.vertical()};
  return outer.resolve(width_, height_, intrinsic);
}

void Flex::draw(const Tree& tree, Painter& p, const Theme& theme, const InheritedStyle& style, Layout layout,
                Cursor cursor, const Rect& viewport) const {
  Rect bounds = layout.bounds();
  Rect view = clip_ ? viewport.intersection(bounds) : viewport;
  if (clip_) p.push_clip(bounds);
  for (std::size_t i = 0; i < children_.size(); ++i) {
    Layout cl = layout.child(i);
    // Children wholly outside the visible part are skipped; with clipping on, that part is cut to
    // the box first.
    if (!cl.bounds().intersects(view)) continue;
    children_[i].widget().draw(tree.children()[i], p, theme, style, cl, cursor, view);
  }
  if (clip_) p.pop_clip();
}

Status Flex::update(Tree& tree, const Event& event, Layout layout, Cursor cursor, Shell& shell,
                    const Rect& viewport) const {
  // Children reaching past a clipped box must not react where they are not drawn.
  if (clip_ && !cursor.is_over(layout.bounds())) cursor = Cursor::unavailable();
  const Rect view = clip_ ? viewport.intersection(layout.bounds()) : viewport;
  // Later children are drawn over earlier ones (they overlap under negative
  // spacing), so they see events first.
  return route_children(
      event, children_.size(), [&](std::size_t i) { return cursor.is_over(layout.child(i).bounds()); },
      [&](std::size_t i) {
        Layout cl = layout.child(i);
        if (!reaches(event, tree.children()[i], cl.bounds(), view)) return Status::Ignored;
        Status s = children_[i].widget().update(tree.children()[i], event, cl, cursor, shell, viewport);
        // A capture noted on the shell counts even if the child returned something else, so the
        // siblings beneath do not act on the event too.
        return shell.is_event_captured() ? Status::Captured : s;
      });
}

Interaction Flex::mouse_interaction(const Tree& tree, Layout layout, Cursor cursor, const Rect& viewport) const {
  if (!cursor.position) return Interaction::None;
  if (clip_ && !cursor.is_over(layout.bounds())) return Interaction::None;
  // Last to first, as in update, so the topmost child answers. One that returns None leaves the
  // answer to a child it overlaps.
  for (std::size_t i = children_.size(); i-- > 0;) {
    Layout cl = layout.child(i);
    if (!cursor.is_over(cl.bounds())) continue;
    auto it = children_[i].widget().mouse_interaction(tree.children()[i], cl, cursor, viewport);
    if (it != Interaction::None) return it;
  }
  return Interaction::None;
}

}  // namespace tk::widget
