// Columns and rows: children along one axis sharing its space.

#include "tk/operation.hpp"
#include "tk/painter.hpp"
#include "tk/widgets.hpp"

namespace tk {

namespace {

// Lets one layout routine serve columns and rows: main is the axis the children follow, cross is
// the other one. With vertical set, make(30, 80) gives a Size 80 wide and 30 high.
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

// Measures children in up to three passes (content sized, stretched, filling), since each pass
// needs totals from the one before, then positions them in child order. Tree children must match
// children_ index for index, here and in the methods below.
Node Flex::layout(Tree& tree, const Limits& limits) {
  const Axes ax{axis_ == Axis::Vertical};
  Limits outer = limits.max_width(max_width_).max_height(max_height_).width(width_).height(height_);
  Limits inner = outer.shrink(padding_);
  const float max_main = ax.main(inner.max), max_cross = ax.cross(inner.max);
  const bool cross_shrink = ax.cross(Lengths{width_, height_}).kind == Length::Kind::Shrink;
  const std::size_t n = children_.size();
  // The n > 1 test also keeps the unsigned n - 1 from wrapping when there are no children.
  const float spacing_total = n > 1 ? spacing_ * static_cast<float>(n - 1) : 0.f;
  const float available = max_main - spacing_total;

  std::vector<Node> nodes(n);
  std::vector<std::size_t> stretched, filling;
  float used = 0, content_cross = 0;
  std::uint32_t total_fill = 0;
  auto place = [&](std::size_t i, float main_room, float cross_room) {
    // The minimum is zero, so a child may come out smaller than its room. Main room is clamped
    // because earlier children can use more than is available.
    Limits cl{{0, 0}, ax.make(std::max(0.f, main_room), cross_room)};
    nodes[i] = children_[i].widget().layout(tree.children()[i], cl);
    used += ax.main(nodes[i].size());
    content_cross = std::max(content_cross, ax.cross(nodes[i].size()));
  };

  // Children with a fixed or content size take their room first.
  for (std::size_t i = 0; i < n; ++i) {
    Lengths ls = children_[i].widget().size_hint();
    if (ax.main(ls).is_fill()) {
      filling.push_back(i);
      total_fill += ax.main(ls).fill_factor();
    } else if (cross_shrink && ax.cross(ls).is_fill()) {
      stretched.push_back(i);
    } else {
      place(i, available - used, max_cross);
    }
  }
  // In a container sized by its content, children that fill the cross axis
  // take the cross size of the others.
  const bool sized_by_others = stretched.size() + filling.size() < n;
  // If no child has a size of its own to follow, stretching falls back to the full cross room.
  const float stretch_cross = cross_shrink && sized_by_others ? content_cross : max_cross;
  for (std::size_t i : stretched) place(i, available - used, stretch_cross);

  // Fixed before the loop because place() adds to used; recomputing it would shrink each later
  // share.
  const float remaining = std::max(0.f, available - used);
  for (std::size_t i : filling) {
    Lengths ls = children_[i].widget().size_hint();
    // With 300 left and fill factors 1 and 2, the children are offered 100 and 200.
    float share = total_fill ? remaining * ax.main(ls).fill_factor() / static_cast<float>(total_fill) : 0.f;
    place(i, share, cross_shrink && ax.cross(ls).is_fill() ? stretch_cross : max_cross);
  }

  // Negative spacing can outweigh the children's total, hence the floor at zero before padding is
  // added.
  Size intrinsic = ax.make(std::max(0.f, used + spacing_total), content_cross)
                       .expand(padding_.horizontal(), padding_.vertical());
  Size size = outer.resolve(width_, height_, intrinsic);
  const float cross_extent = ax.cross(size) - (ax.vertical ? padding_.horizontal() : padding_.vertical());
  float cursor = ax.vertical ? padding_.top : padding_.left;
  const float cross_start = ax.vertical ? padding_.left : padding_.top;
  for (auto& node : nodes) {
    float c = cross_start + align_offset(align_items_, cross_extent, ax.cross(node.size()));
    node.move_to(ax.point(cursor, c));
    // Advances by the size the child took, not the room it was offered.
    cursor += ax.main(node.size()) + spacing_;
  }
  return Node(size, std::move(nodes));
}

void Flex::draw(const Tree& tree, Painter& p, const Theme& theme, const InheritedStyle& style, Layout layout,
                Cursor cursor, const Rect& viewport) const {
  Rect bounds = layout.bounds();
  // Children are culled against this narrower view and also receive it, so nested containers skip
  // what the clip hides.
  Rect view = clip_ ? viewport.intersection(bounds) : viewport;
  if (clip_) p.push_clip(bounds);
  for (std::size_t i = 0; i < children_.size(); ++i) {
    Layout cl = layout.child(i);
    if (!cl.bounds().intersects(view)) continue;
    children_[i].widget().draw(tree.children()[i], p, theme, style, cl, cursor, view);
  }
  if (clip_) p.pop_clip();
}

Status Flex::update(Tree& tree, const Event& event, Layout layout, Cursor cursor, Shell& shell,
                    const Rect& viewport) {
  // A child reaching past the clip must not react to a pointer over its hidden part. The event
  // itself is still delivered to the children.
  if (clip_ && !cursor.is_over(layout.bounds())) cursor = Cursor::unavailable();
  // Later children are drawn over earlier ones (they overlap under negative
  // spacing), so they see events first; a captured event goes no further.
  for (std::size_t i = children_.size(); i-- > 0;) {
    Status s = children_[i].widget().update(tree.children()[i], event, layout.child(i), cursor, shell, viewport);
    // A child may capture through the shell without returning Captured, so both are checked.
    if (s == Status::Captured || shell.is_event_captured()) return Status::Captured;
  }
  return Status::Ignored;
}

Interaction Flex::mouse_interaction(const Tree& tree, Layout layout, Cursor cursor, const Rect& viewport) const {
  if (clip_ && !cursor.is_over(layout.bounds())) return Interaction::None;
  // Runs last to first like update(), so the pointer shape comes from the child drawn on top.
  for (std::size_t i = children_.size(); i-- > 0;) {
    auto it = children_[i].widget().mouse_interaction(tree.children()[i], layout.child(i), cursor, viewport);
    if (it != Interaction::None) return it;
  }
  return Interaction::None;
}

}  // namespace tk
