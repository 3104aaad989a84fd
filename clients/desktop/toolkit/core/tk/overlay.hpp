#pragma once
// Overlay helpers: groups, themed and mapped overlays, placement against an
// anchor, and an overlay that shows an element (the Overlay interface is in
// tk/widget.hpp).

#include <any>
#include <memory>
#include <optional>
#include <vector>

#include "tk/element.hpp"
#include "tk/painter.hpp"
#include "tk/theme.hpp"

namespace tk {

// Several overlays handled as one, ordered by their index; null entries are dropped.
std::unique_ptr<Overlay> overlay_group(std::vector<std::unique_ptr<Overlay>> overlays);

// Every overlay of the subtree wrapped so that it is laid out and drawn with
// another theme, and its text inherits that theme's colour.
std::unique_ptr<Overlay> themed_overlay(std::unique_ptr<Overlay> inner, const Theme& theme);

// Every message of the overlay mapped through fn.
std::unique_ptr<Overlay> mapped_overlay(std::unique_ptr<Overlay> inner, const std::function<std::any(std::any&&)>& fn);

// ---- placement ----

enum class Side : std::uint8_t { Above, Below, Left, Right };

struct Placement {
  Side side = Side::Below;
  // Along the side: Start lines up the left (or top) edges, End the right
  // (or bottom) edges, Center the centres.
  Alignment align = Alignment::Start;
  float gap = 0;
  // Go to the opposite side when the box does not fit on its own side and
  // does fit on the other.
  bool flip = true;
};

// The box moved inside the window, as far as it fits (its top-left wins
// when it is larger than the window).
Rect clamp_inside(Rect box, Size window);
// Where a box of the size goes against the anchor, flipped when asked and
// clamped inside the window.
Rect place_against(Rect anchor, Size size, Size window, const Placement& placement);

// An overlay that shows an element placed against an anchor. It captures
// every mouse event over itself; a press outside it (any button), or Escape,
// publishes the dismiss message when there is one and captures the event,
// so the press does not reach what lies below. Programs build their own
// pop-ups on it (or write their own Overlay).
class ElementOverlay : public Overlay {
 public:
  struct Options {
    Placement placement;
    std::optional<std::any> on_dismiss;
    float index = 1.0f;
    // Applied when drawing, from the placed box (animated pop-ups); events
    // are mapped back through it.
    std::function<Transformation(Rect placed)> transform;
    // Room around the box kept for its shadow when drawing in a layer.
    float layer_margin = 0;
    float opacity = 1;
    // A passive overlay (a tooltip) takes no events and hides nothing below.
    bool interactive = true;
  };
  ElementOverlay(const ElementBase& content, Tree& tree, Rect anchor, Options options);

  void layout(const LayoutContext& ctx, Size window) override;
  void draw(Painter& p, const Theme& theme, const InheritedStyle& style, Cursor cursor) const override;
  Status update(const Event& e, Cursor cursor, Shell& shell) override;
  Interaction mouse_interaction(Cursor cursor) const override;
  void operate(Operation& op) override;
  std::unique_ptr<Overlay> overlay() override;
  bool is_over(Point p) const override { return options_.interactive && placed_.contains(p); }
  float index() const override { return options_.index; }

  Rect placed() const { return placed_; }

 protected:
  Cursor local(Cursor c) const;

  const ElementBase& content_;
  Tree& tree_;
  Rect anchor_;
  Options options_;
  Rect placed_;
  Size window_;
};

}  // namespace tk
