// Containers and stacks.

#include "tk/operation.hpp"
#include "tk/painter.hpp"
#include "tk/widgets.hpp"

namespace tk {

// Paints the box behind a container or button. A quad with no background, visible border or shadow
// is skipped; if only a border or shadow is visible, a transparent fill stands in for the
// background.
void draw_background(Painter& p, Rect bounds, const std::optional<Background>& background, const Border& border,
                     const Shadow& shadow, bool snap) {
  bool has_shadow = shadow.color.a > 0;
  bool has_border = border.width > 0 && border.color.a > 0;
  if (!background && !has_border && !has_shadow) return;
  p.fill_quad(Quad{bounds, border, shadow, snap}, background.value_or(Background{Color::transparent()}));
}

// A side set to Shrink reports the content's length when that one fills, so a parent gives a
// container around a filling child the room the child asks for. Any other side reports its own
// length.
Lengths Container::size() const {
  Lengths inner = content_.widget().size_hint();
  return {width_.kind == Length::Kind::Shrink && inner.width.is_fill() ? inner.width : width_,
          height_.kind == Length::Kind::Shrink && inner.height.is_fill() ? inner.height : height_};
}

Node Container::layout(Tree& tree, const Limits& limits) {
  Limits outer = limits.max_width(max_width_).max_height(max_height_).width(width_).height(height_);
  Node child = content_.widget().layout(tree.children()[0], outer.shrink(padding_).loose());
  // Resolving with size() instead of the raw lengths keeps the result in line with what the parent
  // was told.
  Lengths own = size();
  Size size = outer.resolve(own.width, own.height, child.size().expand(padding_.horizontal(), padding_.vertical()));
  // The child is aligned in the space inside the padding. With a width of 100, padding of 10 on
  // each side and a child 40 wide, 80 is left to align in, so a centred child starts at 10 + 20 =
  // 30.
  child.move_to({padding_.left + align_offset(align_x_, size.width - padding_.horizontal(), child.size().width),
                 padding_.top + align_offset(align_y_, size.height - padding_.vertical(), child.size().height)});
  return Node(size, {std::move(child)});
}

void Container::draw(const Tree& tree, Painter& p, const Theme& theme, const InheritedStyle& style, Layout layout,
                     Cursor cursor, const Rect& viewport) const {
  Rect bounds = layout.bounds();
  InheritedStyle inner = style;
  Radius radius{};
  if (style_) {
    ContainerStyle s = style_(theme);
    draw_background(p, bounds, s.background, s.border, s.shadow, s.snap);
    // A style without a text colour leaves the inherited one in force for the content.
    if (s.text_color) inner.text_color = *s.text_color;
    radius = s.border.radius;
  }
  Layout cl = layout.child(0);
  if (clip_) {
    p.push_clip(bounds, radius);
    // The viewport is narrowed along with the clip, so the content is told the region that can
    // really show.
    content_.widget().draw(tree.children()[0], p, theme, inner, cl, cursor, viewport.intersection(bounds));
    p.pop_clip();
  } else {
    content_.widget().draw(tree.children()[0], p, theme, inner, cl, cursor, viewport);
  }
}

void Container::operate(Tree& tree, Layout layout, Operation& op) {
  // Passes the container's id, where Button and MultiChild pass null, so an operation can tell
  // this container from others.
  op.container(id(), layout.bounds(),
               [&](Operation& o) { content_.widget().operate(tree.children()[0], layout.child(0), o); });
}

Status Container::update(Tree& tree, const Event& event, Layout layout, Cursor cursor, Shell& shell,
                         const Rect& viewport) {
  // Content cut off by the clip must not react to the cursor. The event itself still goes down, so
  // a button pressed inside sees the release outside and clears its pressed state.
  if (clip_ && !cursor.is_over(layout.bounds())) cursor = Cursor::unavailable();
  return content_.widget().update(tree.children()[0], event, layout.child(0), cursor, shell, viewport);
}

Interaction Container::mouse_interaction(const Tree& tree, Layout layout, Cursor cursor, const Rect& viewport) const {
  if (clip_ && !cursor.is_over(layout.bounds())) return Interaction::None;
  return content_.widget().mouse_interaction(tree.children()[0], layout.child(0), cursor, viewport);
}

// ---- shared by widgets with children ----

std::vector<Tree> MultiChild::children() const {
  std::vector<Tree> out;
  out.reserve(children_.size());
  for (auto& c : children_) out.push_back(Tree::make(c.widget()));
  return out;
}

// Keeps the child trees matched to children_; the other methods pair child, tree and layout by the
// same index.
void MultiChild::diff(Tree& tree) const { tree.diff_children(children_); }

void MultiChild::operate(Tree& tree, Layout layout, Operation& op) {
  op.container(nullptr, layout.bounds(), [&](Operation& o) {
    for (std::size_t i = 0; i < children_.size(); ++i)
      children_[i].widget().operate(tree.children()[i], layout.child(i), o);
  });
}

std::unique_ptr<Overlay> MultiChild::overlay(Tree& tree, Layout layout, Vector translation) {
  std::vector<std::unique_ptr<Overlay>> out;
  // Children without an open overlay add nothing; the rest are grouped in child order.
  for (std::size_t i = 0; i < children_.size(); ++i)
    if (auto o = children_[i].widget().overlay(tree.children()[i], layout.child(i), translation))
      out.push_back(std::move(o));
  return overlay_group(std::move(out));
}

// Makes exactly one child tree, which is what lets single-child widgets read children()[0] without
// a check.
std::vector<Tree> SingleChild::children() const { return {Tree::make(content_.widget())}; }
void SingleChild::diff(Tree& tree) const { tree.diff_children({&content_, 1}); }
std::unique_ptr<Overlay> SingleChild::overlay(Tree& tree, Layout layout, Vector translation) {
  return content_.widget().overlay(tree.children()[0], layout.child(0), translation);
}

// ---- stack ----

Node Stack::layout(Tree& tree, const Limits& limits) {
  Limits outer = limits.width(width_).height(height_);
  // The code below reads the first child, so an empty stack is sized from its lengths alone.
  if (children_.empty()) return Node(outer.resolve(width_, height_, {}));
  std::vector<Node> nodes;
  nodes.reserve(children_.size());
  // The first child is the base: its size feeds the stack's own. Later layers are laid out between
  // zero and that final size, so a large layer on top cannot make the stack grow.
  nodes.push_back(children_[0].widget().layout(tree.children()[0], outer.loose()));
  Size size = outer.resolve(width_, height_, nodes[0].size());
  Limits layer{{0, 0}, size};
  for (std::size_t i = 1; i < children_.size(); ++i)
    nodes.push_back(children_[i].widget().layout(tree.children()[i], layer));
  return Node(size, std::move(nodes));
}

namespace {
// The cursor each layer sees: a layer that is interactive under the cursor
// hides it from the layers below.
std::vector<Cursor> layer_cursors(const std::vector<ElementBase>& children, const Tree& tree, Layout layout,
                                  Cursor cursor, const Rect& viewport) {
  std::vector<Cursor> out(children.size(), Cursor::unavailable());
  // Runs from the last child, which is drawn on top, down to the first. A layer gets the cursor
  // before it is asked whether it blocks, so the blocking layer keeps it. If the middle one of
  // three is a button under the cursor and the top one answers None, those two see the cursor and
  // the bottom one does not.
  for (std::size_t i = children.size(); i-- > 0;) {
    out[i] = cursor;
    if (cursor.position &&
        children[i].widget().mouse_interaction(tree.children()[i], layout.child(i), cursor, viewport) !=
            Interaction::None)
      cursor = Cursor::unavailable();
  }
  return out;
}
}  // namespace

void Stack::draw(const Tree& tree, Painter& p, const Theme& theme, const InheritedStyle& style, Layout layout,
                 Cursor cursor, const Rect& viewport) const {
  auto cursors = layer_cursors(children_, tree, layout, cursor, viewport);
  // First to last, so later children paint over earlier ones. The masked cursors keep a covered
  // button from drawing itself as hovered.
  for (std::size_t i = 0; i < children_.size(); ++i)
    children_[i].widget().draw(tree.children()[i], p, theme, style, layout.child(i), cursors[i], viewport);
}


Status Stack::update(Tree& tree, const Event& event, Layout layout, Cursor cursor, Shell& shell,
                     const Rect& viewport) {
  // Worked out before any layer handles the event, so all of them act on the same state of the
  // stack.
  auto cursors = layer_cursors(children_, tree, layout, cursor, viewport);
  for (std::size_t i = children_.size(); i-- > 0;) {
    // A covered layer still gets events, with no cursor, unless one above captures them. That is
    // how a covered MouseArea notices on a move that it is no longer hovered and publishes its
    // exit message.
    Status s = children_[i].widget().update(tree.children()[i], event, layout.child(i), cursors[i], shell, viewport);
    // The shell is asked as well, since a layer may have captured the event there and returned
    // another status.
    if (s == Status::Captured || shell.is_event_captured()) return Status::Captured;
  }
  return Status::Ignored;
}

Interaction Stack::mouse_interaction(const Tree& tree, Layout layout, Cursor cursor, const Rect& viewport) const {
  // Same order as layer_cursors. The plain cursor is enough here, because the loop ends at the
  // first layer that would hide it from the rest.
  for (std::size_t i = children_.size(); i-- > 0;) {
    auto it = children_[i].widget().mouse_interaction(tree.children()[i], layout.child(i), cursor, viewport);
    if (it != Interaction::None) return it;
  }
  return Interaction::None;
}

}  // namespace tk
