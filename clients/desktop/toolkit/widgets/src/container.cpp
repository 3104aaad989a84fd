// Containers.

#include <algorithm>

#include "tk/operation.hpp"
#include "tk/painter.hpp"
#include "tk/widget/container.hpp"

namespace tk {

namespace style {
ContainerStyle rounded_box(const Theme& theme, ContainerStatus) {
  ContainerStyle s;
  s.background = theme.extended().background.weak.color;
  s.border.radius = 2;
  return s;
}
}  // namespace style

namespace widget {

Lengths Container::size() const {
  Lengths inner = content_.widget().size_hint();
  return {width_.kind == Length::Kind::Shrink && inner.width.is_fill() ? inner.width : width_,
          height_.kind == Length::Kind::Shrink && inner.height.is_fill() ? inner.height : height_};
}

Size Container::layout(Tree& tree, const Limits& limits, const LayoutContext& ctx) const {
  Limits outer = limits.max_width(max_width_).max_height(max_height_).width(width_).height(height_);
  // With a band to keep clear, the content is laid out once, in the room
  // below it: content placed lower has the same size there (only content
  // that the room squeezes reaches the band), and a second layout would
  // undo what the first did to its state, such as a scroll's offset.
  Padding below = padding_;
  below.top = std::max(padding_.top, clear_top_);
  Size child = layout_content(tree, outer.shrink(below).loose(), ctx);
  Lengths own = size();
  Size size = outer.resolve(own.width, own.height, child.expand(padding_.horizontal(), below.vertical()));
  float y = padding_.top + align_offset(align_y_, size.height - padding_.vertical(), child.height);
  if (y < clear_top_) y = below.top + align_offset(align_y_, size.height - below.vertical(), child.height);
  tree.children()[0].move_to({padding_.left + align_offset(align_x_, size.width - padding_.horizontal(), child.width), y});
  return size;
}

void Container::draw(const Tree& tree, Painter& p, const Theme& theme, const InheritedStyle& style, Layout layout,
                     Cursor cursor, const Rect& viewport) const {
  StyledBox box;
  if (style_) {
    ContainerStyle s = style_(theme, cursor.is_over(layout.bounds()) ? ContainerStatus::Hovered : ContainerStatus::Active);
    box = {s.background, s.border, s.shadow, s.snap, s.text_color};
  }
  draw_in_box(box, clip_, tree, p, theme, style, layout, cursor, viewport);
}

void Container::operate(Tree& tree, Layout layout, Operation& op) const {
  if (style_) op.box(layout.bounds());
  op.container(id(), layout.bounds(), [&](Operation& o) { SingleChild::operate(tree, layout, o); });
}

Status Container::update(Tree& tree, const Event& event, Layout layout, Cursor cursor, Shell& shell,
                         const Rect& viewport) const {
  if (clip_ && !cursor.is_over(layout.bounds())) cursor = Cursor::unavailable();
  return SingleChild::update(tree, event, layout, cursor, shell, clip_ ? viewport.intersection(layout.bounds()) : viewport);
}

Interaction Container::mouse_interaction(const Tree& tree, Layout layout, Cursor cursor, const Rect& viewport) const {
  if (clip_ && !cursor.is_over(layout.bounds())) return Interaction::None;
  return SingleChild::mouse_interaction(tree, layout, cursor, viewport);
}

}  // namespace widget
}  // namespace tk
