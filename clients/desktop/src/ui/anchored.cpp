/*
 * Places a floating element beside an anchor, animates it and decides when it is dismissed. The
 * widget treats its anchor as ordinary content and forwards layout, drawing and events to it; the
 * floating element is handled by an overlay created in `overlay()` while open. That overlay's
 * `layout()` stores the placement, which its transform and its outside-press test read afterwards,
 * so layout has to come first. Placement and animation are free functions of their arguments and
 * hold no state.
 */
#include "ui/anchored.hpp"

#include <algorithm>

#include "tk/operation.hpp"
#include "tk/painter.hpp"

namespace tegul::ui {

namespace {

constexpr float gap = 6;
constexpr float shadow_room = 60;

// The floating element's overlay: the toolkit's element overlay with the
// anchored placement and the program's own dismiss rule.
class AnchoredOverlay final : public tk::ElementOverlay {
 public:
  // `options()` runs before the base class and the members exist, so `this` may only be stored
  // there, not read.
  AnchoredOverlay(const tk::ElementBase& floating, tk::Tree& tree, tk::Rect anchor, std::optional<std::any> dismiss,
                  bool align_end, float progress)
      : tk::ElementOverlay(floating, tree, anchor, options(align_end, progress, this)),
        dismiss_(std::move(dismiss)),
        align_end_(align_end) {}

  void layout(const tk::LayoutContext& ctx, tk::Size window) override {
    window_ = window;
    // The floating element may take any size up to the whole window; its measured size then
    // decides on which side of the anchor it fits.
    const tk::Size size = tk::layout_child(content_, tree_, tk::Limits{{0, 0}, window}, ctx);
    placement_ = anchored_placement(anchor_, size, window, align_end_);
    placed_ = placement_.bounds;
    tree_.move_to(placed_.position());
  }

  // Dismissal is checked before the content sees the event, so Escape closes the element even if
  // something inside would use the key. The press test accepts any mouse button and uses the
  // resting bounds, not the animated ones. Without a dismiss message such events are reported as
  // ignored and do not reach the floating content either.
  tk::Status update(const tk::Event& e, tk::Cursor cursor, tk::Shell& shell) override {
    const bool outside_press = tk::mouse_event<tk::ButtonPressed>(e) && !cursor.is_over(placed_);
    const auto* key = tk::keyboard_event<tk::KeyPressed>(e);
    if (outside_press || (key && key->key.is(tk::Named::Escape))) {
      if (!dismiss_) return tk::Status::Ignored;
      shell.publish(*dismiss_);
      shell.capture_event();
      return tk::Status::Captured;
    }
    return tk::ElementOverlay::update(e, cursor, shell);
  }

 private:
  static Options options(bool align_end, float progress, const AnchoredOverlay* self) {
    Options o;
    o.layer_margin = shadow_room;
    // The closure reads `placement_` through the pointer each time it is called, so it picks up
    // the result of the latest `layout()`. It must not outlive the overlay, nor may the overlay
    // move in memory.
    o.transform = [self, align_end, progress](tk::Rect) {
      return anchored_transform(self->placement_, align_end, progress);
    };
    return o;
  }

  std::optional<std::any> dismiss_;
  bool align_end_;
  AnchoredPlacement placement_;
};

}  // namespace

AnchoredPlacement anchored_placement(tk::Rect anchor, tk::Size size, tk::Size window, bool align_end) {
  const float below = anchor.y + anchor.height + gap;
  const float above = anchor.y - gap - size.height;
  // Below wins if it fits, and also if above would leave the window. With a window 600 high, an
  // anchor at y 500 of height 30 and an element 200 high, below ends at 536 + 200 = 736, so it
  // goes above, at 500 - 6 - 200 = 294.
  const bool goes_below = below + size.height <= window.height || above < 0;
  float x = align_end ? anchor.x + anchor.width - size.width : anchor.x;
  float y = goes_below ? below : above;
  // The inner `max` keeps the upper bound from dropping under zero, which `std::clamp` does not
  // allow; an element larger than the window is pinned to the left or top edge. Clamping can push
  // the element over its anchor, and `below` still reports the side chosen first.
  x = std::clamp(x, 0.0f, std::max(window.width - size.width, 0.0f));
  y = std::clamp(y, 0.0f, std::max(window.height - size.height, 0.0f));
  return {{x, y, size.width, size.height}, goes_below};
}

tk::Transformation anchored_transform(const AnchoredPlacement& placed, bool align_end, float progress) {
  const tk::Rect& b = placed.bounds;
  const tk::Point corner{align_end ? b.x + b.width : b.x, placed.below ? b.y : b.y + b.height};
  // The shift starts on the anchor's side: at progress 0 it is -8 for an element below and +8 for
  // one above. At 0.5 the scale is 0.97 and the shift 4 pixels; at 1 both vanish.
  const float shift = (1.0f - progress) * 8.0f * (placed.below ? -1.0f : 1.0f);
  return tk::Transformation::scale_about(0.94f + 0.06f * progress, corner)
      .then(tk::Transformation::translate({0, shift}));
}

namespace widget {

tk::Size Anchored::layout(tk::Tree& tree, const tk::Limits& limits, const tk::LayoutContext& ctx) const {
  return tk::layout_child(content_, tree.children()[0], limits, ctx);
}

void Anchored::draw(const tk::Tree& tree, tk::Painter& p, const tk::Theme& theme, const tk::InheritedStyle& style,
                    tk::Layout layout, tk::Cursor cursor, const tk::Rect& viewport) const {
  content_.widget().draw(tree.children()[0], p, theme, style, layout.child(0), cursor, viewport);
}

// The order is a contract: the anchor's tree is child 0 and the floating element's is child 1.
// `diff()` lists them the same way, and the other methods index by it. The layout holds the anchor
// alone, as its child 0.
std::vector<tk::Tree> Anchored::children() const { return tk::Tree::make_each(content_, floating_); }

void Anchored::diff(tk::Tree& tree) const {
  const tk::ElementBase both[] = {content_, floating_};
  tree.diff_children(both);
}

void Anchored::operate(tk::Tree& tree, tk::Layout layout, tk::Operation& op) const {
  content_.widget().operate(tree.children()[0], layout.child(0), op);
}

tk::Status Anchored::update(tk::Tree& tree, const tk::Event& event, tk::Layout layout, tk::Cursor cursor,
                            tk::Shell& shell, const tk::Rect& viewport) const {
  return content_.widget().update(tree.children()[0], event, layout.child(0), cursor, shell, viewport);
}

tk::Interaction Anchored::mouse_interaction(const tk::Tree& tree, tk::Layout layout, tk::Cursor cursor,
                                            const tk::Rect& viewport) const {
  return content_.widget().mouse_interaction(tree.children()[0], layout.child(0), cursor, viewport);
}

std::unique_ptr<tk::Overlay> Anchored::overlay(tk::Tree& tree, tk::Layout layout, const tk::Rect& viewport) const {
  // While open, the floating element alone: a tooltip of the anchor would
  // show under the menu it opened.
  if (!open_ || tree.children().size() < 2) return content_.widget().overlay(tree.children()[0], layout.child(0), viewport);
  return std::make_unique<AnchoredOverlay>(floating_, tree.children()[1], layout.child(0).bounds(), on_dismiss_,
                                           align_end_, progress_);
}

}  // namespace widget

}  // namespace tegul::ui
