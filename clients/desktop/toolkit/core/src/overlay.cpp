// Overlay groups, themed and mapped overlays, placement and the element overlay.

#include <algorithm>

#include "tk/operation.hpp"
#include "tk/overlay.hpp"

namespace tk {

namespace {

// Overlays side by side, ordered by index; events reach the highest first.
class Group final : public Overlay {
 public:
  // The sort is stable, so overlays of equal index keep the order they were given in and the later
  // one lies on top. The other methods rely on this order.
  explicit Group(std::vector<std::unique_ptr<Overlay>> o) : items_(std::move(o)) {
    std::stable_sort(items_.begin(), items_.end(), [](auto& a, auto& b) { return a->index() < b->index(); });
  }
  void layout(const LayoutContext& ctx, Size window) override {
    for (auto& o : items_) o->layout(ctx, window);
  }
  void draw(Painter& p, const Theme& theme, const InheritedStyle& style, Cursor cursor) const override {
    // Lowest first, so that higher overlays paint over it. Each one is handed the cursor only if
    // nothing above it covers that point.
    for (std::size_t i = 0; i < items_.size(); ++i) items_[i]->draw(p, theme, style, cursor_below(i + 1, cursor));
  }
  void operate(Operation& op) override {
    for (auto& o : items_) o->operate(op);
  }
  Status update(const Event& e, Cursor cursor, Shell& shell) override {
    for (std::size_t i = items_.size(); i-- > 0;) {
      if (items_[i]->update(e, cursor_below(i + 1, cursor), shell) == Status::Captured) return Status::Captured;
      // An overlay may capture through the shell and still answer Ignored; either way the ones
      // below must not see the event.
      if (shell.is_event_captured()) return Status::Captured;
    }
    return Status::Ignored;
  }
  Interaction mouse_interaction(Cursor cursor) const override {
    for (std::size_t i = items_.size(); i-- > 0;) {
      auto it = items_[i]->mouse_interaction(cursor_below(i + 1, cursor));
      // The topmost overlay with an opinion wins, which is why an overlay that covers the cursor
      // should not answer None.
      if (it != Interaction::None) return it;
    }
    return Interaction::None;
  }
  std::unique_ptr<Overlay> overlay() override {
    std::vector<std::unique_ptr<Overlay>> nested;
    for (auto& o : items_)
      if (auto n = o->overlay()) nested.push_back(std::move(n));
    // Goes through overlay_group, so the result is null when no member has anything nested.
    return overlay_group(std::move(nested));
  }
  bool is_over(Point p) const override {
    return std::any_of(items_.begin(), items_.end(), [&](auto& o) { return o->is_over(p); });
  }
  // The items are sorted, so the last one carries the highest index.
  float index() const override { return items_.empty() ? 1.0f : items_.back()->index(); }

 private:
  // The cursor as overlay i sees it: hidden where a later overlay covers it.
  Cursor cursor_below(std::size_t i, Cursor cursor) const {
    // With three overlays, the one at place 1 calls this with i = 2, so only the one at place 2
    // can hide the cursor from it. The topmost starts past the end and keeps its cursor.
    if (!cursor.position) return cursor;
    for (std::size_t k = i; k < items_.size(); ++k)
      if (items_[k]->is_over(*cursor.position)) return Cursor::unavailable();
    return cursor;
  }
  std::vector<std::unique_ptr<Overlay>> items_;
};

// Puts its own theme in place of the one passed down. The theme is held by reference and must
// outlive this overlay and the ones nested from it.
class Themed final : public Overlay {
 public:
  Themed(std::unique_ptr<Overlay> inner, const Theme& theme) : inner_(std::move(inner)), theme_(theme) {}
  void layout(const LayoutContext&, Size window) override { inner_->layout(LayoutContext{theme_}, window); }
  void draw(Painter& p, const Theme&, const InheritedStyle&, Cursor cursor) const override {
    // The inherited style is replaced too; otherwise text would take its colour from the
    // surrounding theme.
    inner_->draw(p, theme_, InheritedStyle{theme_.palette().text}, cursor);
  }
  Status update(const Event& e, Cursor cursor, Shell& shell) override { return inner_->update(e, cursor, shell); }
  Interaction mouse_interaction(Cursor cursor) const override { return inner_->mouse_interaction(cursor); }
  void operate(Operation& op) override { inner_->operate(op); }
  std::unique_ptr<Overlay> overlay() override {
    auto n = inner_->overlay();
    // What opens from inside is wrapped again, since it is drawn by others and would otherwise
    // lose the theme.
    return n ? std::make_unique<Themed>(std::move(n), theme_) : nullptr;
  }
  bool is_over(Point p) const override { return inner_->is_over(p); }
  float index() const override { return inner_->index(); }

 private:
  std::unique_ptr<Overlay> inner_;
  const Theme& theme_;
};

// Passes each message of the inner overlay through a function on its way out. The function is held
// by reference and must outlive this overlay and its nested ones.
class Mapped final : public Overlay {
 public:
  Mapped(std::unique_ptr<Overlay> inner, const std::function<std::any(std::any&&)>& fn)
      : inner_(std::move(inner)), fn_(fn) {}
  void layout(const LayoutContext& ctx, Size window) override { inner_->layout(ctx, window); }
  void draw(Painter& p, const Theme& theme, const InheritedStyle& style, Cursor cursor) const override {
    inner_->draw(p, theme, style, cursor);
  }
  void operate(Operation& op) override { inner_->operate(op); }
  Status update(const Event& e, Cursor cursor, Shell& shell) override {
    // The inner overlay publishes into a shell of its own. Each message is translated and sent to
    // the outer shell at once; an empty result drops the message.
    Shell inner = shell.nested([&](std::any m) {
      std::any out = fn_(std::move(m));
      if (out.has_value()) shell.publish(std::move(out));
    });
    Status s = inner_->update(e, cursor, inner);
    // Without the merge, what the inner shell gathered besides messages would not reach the outer
    // one.
    shell.merge(inner);
    return s;
  }
  Interaction mouse_interaction(Cursor cursor) const override { return inner_->mouse_interaction(cursor); }
  std::unique_ptr<Overlay> overlay() override {
    auto nested = inner_->overlay();
    return nested ? std::make_unique<Mapped>(std::move(nested), fn_) : nullptr;
  }
  bool is_over(Point p) const override { return inner_->is_over(p); }
  float index() const override { return inner_->index(); }

 private:
  std::unique_ptr<Overlay> inner_;
  const std::function<std::any(std::any&&)>& fn_;
};

}  // namespace

// Null entries are allowed and dropped. None left gives null, and a single one is returned as it
// is, without a group around it.
std::unique_ptr<Overlay> overlay_group(std::vector<std::unique_ptr<Overlay>> overlays) {
  std::erase_if(overlays, [](auto& o) { return o == nullptr; });
  if (overlays.empty()) return nullptr;
  if (overlays.size() == 1) return std::move(overlays.front());
  return std::make_unique<Group>(std::move(overlays));
}

std::unique_ptr<Overlay> themed_overlay(std::unique_ptr<Overlay> inner, const Theme& theme) {
  return inner ? std::make_unique<Themed>(std::move(inner), theme) : nullptr;
}

std::unique_ptr<Overlay> mapped_overlay(std::unique_ptr<Overlay> inner, const std::function<std::any(std::any&&)>& fn) {
  return inner ? std::make_unique<Mapped>(std::move(inner), fn) : nullptr;
}

// ---- placement ----

Rect clamp_inside(Rect box, Size window) {
  // The outer max wins when the box is larger than the window: 500 wide in 400 gives min(x, -100),
  // then 0, so the box starts at the left edge and runs over on the right.
  box.x = std::max(0.f, std::min(box.x, window.width - box.width));
  box.y = std::max(0.f, std::min(box.y, window.height - box.height));
  return box;
}

// Tries the wanted side, then perhaps the opposite one, then clamps. With a window 600 high, an
// anchor at y 560 of height 30, a gap of 4 and a box 100 high, Below starts at 594 and ends at
// 694, too far; Above starts at 456 and fits, so it is taken.
Rect place_against(Rect anchor, Size size, Size window, const Placement& p) {
  auto at = [&](Side side) {
    Rect r{0, 0, size.width, size.height};
    const bool vertical = side == Side::Above || side == Side::Below;
    if (vertical) {
      r.y = side == Side::Below ? anchor.bottom() + p.gap : anchor.y - p.gap - size.height;
      r.x = anchor.x + align_offset(p.align, anchor.width, size.width);
    } else {
      r.x = side == Side::Right ? anchor.right() + p.gap : anchor.x - p.gap - size.width;
      r.y = anchor.y + align_offset(p.align, anchor.height, size.height);
    }
    return r;
  };
  auto opposite = [](Side s) {
    switch (s) {
      case Side::Above: return Side::Below;
      case Side::Below: return Side::Above;
      case Side::Left: return Side::Right;
      case Side::Right: return Side::Left;
    }
    return s;
  };
  // Only the main axis decides the flip; the other axis is clamped.
  auto fits_main = [&](const Rect& r, Side side) {
    if (side == Side::Above || side == Side::Below) return r.y >= 0 && r.bottom() <= window.height;
    return r.x >= 0 && r.right() <= window.width;
  };
  Rect r = at(p.side);
  if (p.flip && !fits_main(r, p.side)) {
    Rect other = at(opposite(p.side));
    // If neither side has room the wanted one stays, and the clamp may then push the box over its
    // anchor.
    if (fits_main(other, opposite(p.side))) r = other;
  }
  return clamp_inside(r, window);
}

// ---- element overlay ----

ElementOverlay::ElementOverlay(const ElementBase& content, Tree& tree, Rect anchor, Options options)
    : content_(content), tree_(tree), anchor_(anchor), options_(std::move(options)) {}

// Must run before drawing and events: they use the window and the placed box kept here, and the
// tree's position moved to match.
void ElementOverlay::layout(const LayoutContext& ctx, Size window) {
  window_ = window;
  Size s = layout_child(content_, tree_, Limits{{0, 0}, window}, ctx);
  placed_ = place_against(anchor_, s, window, options_.placement);
  tree_.move_to(placed_.position());
}

// Takes the cursor back through the transform, so that the content, laid out untransformed, is hit
// where it is seen.
Cursor ElementOverlay::local(Cursor c) const {
  if (!options_.transform || !c.position) return c;
  return Cursor{options_.transform(placed_).invert(*c.position)};
}

void ElementOverlay::draw(Painter& p, const Theme& theme, const InheritedStyle& style, Cursor cursor) const {
  Rect window{0, 0, window_.width, window_.height};
  auto body = [&] {
    content_.widget().draw(tree_, p, theme, style, Layout(tree_), local(cursor), window);
  };
  auto transformed = [&] {
    if (options_.transform) p.with_transform(options_.transform(placed_), body);
    else body();
  };
  // The layer goes around the transform, so its rectangle is the placed box itself, and the margin
  // is the room for whatever is drawn beyond it.
  if (options_.opacity < 1 || options_.layer_margin > 0)
    p.with_layer(placed_.expand(options_.layer_margin), transformed, options_.opacity);
  else
    transformed();
}

Status ElementOverlay::update(const Event& e, Cursor cursor, Shell& shell) {
  if (!options_.interactive) return Status::Ignored;
  // Tested with the cursor as given, against the untransformed box. A missing cursor counts as
  // outside.
  const bool outside = !cursor.position || !placed_.contains(*cursor.position);
  auto dismiss = [&] {
    if (options_.on_dismiss) shell.publish(*options_.on_dismiss);
    shell.capture_event();
    return Status::Captured;
  };
  // Checked before the content gets the event: while a dismiss message is set, neither Escape nor
  // a press outside reaches the content.
  if (options_.on_dismiss) {
    if (mouse_event<ButtonPressed>(e) && outside) return dismiss();
    if (auto* k = keyboard_event<KeyPressed>(e); k && k->key.is(Named::Escape)) return dismiss();
  }
  Rect window{0, 0, window_.width, window_.height};
  Status s = content_.widget().update(tree_, e, Layout(tree_), local(cursor), shell, window);
  // Presses, releases and wheel turns over the overlay stop here (moves go
  // on, so that what lies below sees the cursor leave).
  const bool stops = mouse_event<ButtonPressed>(e) || mouse_event<ButtonReleased>(e) || mouse_event<WheelScrolled>(e);
  if (s == Status::Ignored && !outside && stops) {
    shell.capture_event();
    return Status::Captured;
  }
  return s;
}

Interaction ElementOverlay::mouse_interaction(Cursor cursor) const {
  if (!options_.interactive) return Interaction::None;
  Rect window{0, 0, window_.width, window_.height};
  auto it = content_.widget().mouse_interaction(tree_, Layout(tree_), local(cursor), window);
  // Idle rather than None: a group takes None as leave to ask the overlay below.
  if (it == Interaction::None && cursor.is_over(placed_)) return Interaction::Idle;
  return it;
}

void ElementOverlay::operate(Operation& op) { content_.widget().operate(tree_, Layout(tree_), op); }

std::unique_ptr<Overlay> ElementOverlay::overlay() {
  // Its trees were made or laid out just now: what they show is gathered first.
  tree_.gather();
  return content_.widget().overlay(tree_, Layout(tree_), Rect{0, 0, window_.width, window_.height});
}

}  // namespace tk
