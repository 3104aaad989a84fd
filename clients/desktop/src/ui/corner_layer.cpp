/*
 * Places, draws and routes input for two children: child 0 is the base, child 1 the corner hung
 * over it. The layout pass stores the corner at the base's top; drawing, events and the pointer
 * shape each work out the lifted place again through one helper, so the corner is hit where it is
 * seen. The corner is asked before the base, and the base is kept from reacting to the pointer
 * where the corner covers it. Overlays use a place of their own when the top is scrolled away.
 */
#include "ui/corner_layer.hpp"

#include <algorithm>

#include "tk/overlay.hpp"
#include "tk/painter.hpp"

namespace tegul::ui::widget {

namespace {
// How far the corner is lifted to end where the view ends, when the view
// ends before it (under the last row of a list, lower than the row): never
// above the top of the view.
float lift_into_view(const tk::Rect& corner, const tk::Rect& viewport) {
  // A corner from 580 to 620 in a view from 0 to 600 is 20 past the end and is lifted by 20. The
  // lift is capped at the distance to the view's top; when the corner already starts above the
  // view that distance is negative, and the outer maximum turns it into no lift.
  const float past = corner.bottom() - viewport.bottom();
  return past > 0 ? std::max(std::min(past, corner.y - viewport.y), 0.0f) : 0.0f;
}

tk::Layout corner_in_view(tk::Layout layout, const tk::Rect& viewport) {
  // The lift is only an offset on the layout handed out; the stored position stays, so scrolling
  // needs no new layout.
  const float lift = lift_into_view(layout.child(1).bounds(), viewport);
  return lift > 0 ? layout.child(1, {0, -lift}) : layout.child(1);
}
}  // namespace

tk::Size CornerLayer::layout(tk::Tree& tree, const tk::Limits& limits, const tk::LayoutContext& ctx) const {
  auto& trees = tree.children();
  const tk::Size base = tk::layout_child(children_[0], trees[0], limits, ctx);
  // The corner may be at most as wide as the base but has no height limit, so a low base does not
  // squash it.
  const tk::Limits loose{{0, 0}, {base.width, tk::infinite}};
  const tk::Size corner = tk::layout_child(children_[1], trees[1], loose, ctx);
  // With a base 600 wide, an inset of 12 and a corner 100 wide, x is 488. A corner too wide for
  // that starts at 0 instead of left of the base. Only the base's size is returned, so a taller
  // corner hangs out below without taking up space.
  trees[1].move_to({std::max(base.width - inset_ - corner.width, 0.0f), 0});
  return base;
}

void CornerLayer::draw(const tk::Tree& tree, tk::Painter& p, const tk::Theme& theme, const tk::InheritedStyle& style,
                       tk::Layout layout, tk::Cursor cursor, const tk::Rect& viewport) const {
  const tk::Layout corner = corner_in_view(layout, viewport);
  // The base gets no pointer under the corner, so it does not look hovered while the pointer is on
  // the corner.
  const tk::Cursor below = cursor.is_over(corner.bounds()) ? tk::Cursor::unavailable() : cursor;
  children_[0].widget().draw(tree.children()[0], p, theme, style, layout.child(0), below, viewport);
  // Above what follows in the same scope (the next rows of a list).
  p.defer([this, &tree, &p, &theme, style, corner, cursor, viewport] {
    // The tree, painter and theme are held by reference and must still be alive when the deferred
    // call runs; the other captures are copies.
    children_[1].widget().draw(tree.children()[1], p, theme, style, corner, cursor, viewport);
  });
}

tk::Status CornerLayer::update(tk::Tree& tree, const tk::Event& event, tk::Layout layout, tk::Cursor cursor,
                               tk::Shell& shell, const tk::Rect& viewport) const {
  const tk::Layout corner = corner_in_view(layout, viewport);
  if (tk::reaches(event, tree.children()[1], corner.bounds(), viewport)) {
    const tk::Status s = children_[1].widget().update(tree.children()[1], event, corner, cursor, shell, viewport);
    // Only a captured event stops here. One the corner saw but did not capture goes on to the
    // base.
    if (s == tk::Status::Captured || shell.is_event_captured()) return tk::Status::Captured;
  }
  const tk::Cursor below = cursor.is_over(corner.bounds()) ? tk::Cursor::unavailable() : cursor;
  const tk::Layout base = layout.child(0);
  if (!tk::reaches(event, tree.children()[0], base.bounds(), viewport)) return tk::Status::Ignored;
  return children_[0].widget().update(tree.children()[0], event, base, below, shell, viewport);
}

tk::Interaction CornerLayer::mouse_interaction(const tk::Tree& tree, tk::Layout layout, tk::Cursor cursor,
                                               const tk::Rect& viewport) const {
  const tk::Layout corner = corner_in_view(layout, viewport);
  const tk::Interaction over = children_[1].widget().mouse_interaction(tree.children()[1], corner, cursor, viewport);
  if (over != tk::Interaction::None) return over;
  // The corner has no shape to ask for but still covers the base, so Idle is returned to keep the
  // base's shape from showing through.
  if (cursor.is_over(corner.bounds())) return tk::Interaction::Idle;
  return children_[0].widget().mouse_interaction(tree.children()[0], layout.child(0), cursor, viewport);
}

std::unique_ptr<tk::Overlay> CornerLayer::overlay(tk::Tree& tree, tk::Layout layout, const tk::Rect& viewport) const {
  if (!layout.bounds().intersects(viewport)) return nullptr;
  auto& trees = tree.children();
  std::vector<std::unique_ptr<tk::Overlay>> out;
  if (trees[0].wants(tk::Tree::Interest::Overlay)) {
    if (auto o = children_[0].widget().overlay(trees[0], layout.child(0), viewport)) out.push_back(std::move(o));
  }
  if (trees[1].wants(tk::Tree::Interest::Overlay)) {
    // With the view's top at 100 and the corner laid out at 40, 60 is hidden and the corner is
    // moved down by 60, so its menu hangs from the view's top. Otherwise the anchor is the place
    // where the corner is drawn.
    const float hidden = viewport.y - layout.child(1).bounds().y;
    const tk::Layout corner = hidden > 0 ? layout.child(1, {0, hidden}) : corner_in_view(layout, viewport);
    if (auto o = children_[1].widget().overlay(trees[1], corner, viewport)) out.push_back(std::move(o));
  }
  return tk::overlay_group(std::move(out));
}

}  // namespace tegul::ui::widget
