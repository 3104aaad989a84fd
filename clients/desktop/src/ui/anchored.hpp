#pragma once
// Pop-up menus and small panels that hang from another element: the anchor
// lies in the normal flow, and while open the floating element shows above
// everything, 6 pixels below the anchor (above it when there is no room
// below), kept inside the window. It grows in from 94 % and slides 8 pixels
// towards its place as `progress` goes from 0 to 1, and a press outside it
// or Escape publishes the dismiss message (nothing below is clicked).
// While it is open, what the anchor itself shows above the window (its
// tooltip) is left out.

#include <any>
#include <optional>

#include "tk/builder.hpp"
#include "tk/overlay.hpp"
#include "tk/widget.hpp"

namespace tegul::ui {

// Where the floating element goes for an anchor, its own size and the window.
struct AnchoredPlacement {
  tk::Rect bounds;
  bool below = true;
  friend bool operator==(const AnchoredPlacement&, const AnchoredPlacement&) = default;
};
AnchoredPlacement anchored_placement(tk::Rect anchor, tk::Size size, tk::Size window, bool align_end);

// The opening animation at `progress` for a placed element: scaled about
// its corner nearest the anchor and moved towards the anchor.
tk::Transformation anchored_transform(const AnchoredPlacement& placed, bool align_end, float progress);

namespace widget {

class Anchored final : public tk::Widget {
 public:
  tk::ElementBase content_, floating_;
  std::optional<std::any> on_dismiss_;
  float progress_ = 1;
  bool open_ = false;
  bool align_end_ = false;

  tk::Lengths size() const override { return content_.widget().size(); }
  tk::Lengths size_hint() const override { return content_.widget().size_hint(); }
  tk::Size layout(tk::Tree& tree, const tk::Limits& limits, const tk::LayoutContext& ctx) const override;
  void draw(const tk::Tree& tree, tk::Painter& p, const tk::Theme& theme, const tk::InheritedStyle& style,
            tk::Layout layout, tk::Cursor cursor, const tk::Rect& viewport) const override;
  std::vector<tk::Tree> children() const override;
  void diff(tk::Tree& tree) const override;
  void operate(tk::Tree& tree, tk::Layout layout, tk::Operation& op) const override;
  tk::Status update(tk::Tree& tree, const tk::Event& event, tk::Layout layout, tk::Cursor cursor, tk::Shell& shell,
                    const tk::Rect& viewport) const override;
  tk::Interaction mouse_interaction(const tk::Tree& tree, tk::Layout layout, tk::Cursor cursor,
                                    const tk::Rect& viewport) const override;
  std::unique_ptr<tk::Overlay> overlay(tk::Tree& tree, tk::Layout layout, const tk::Rect& viewport) const override;
  bool shows_overlay() const override { return open_; }
  bool takes_redraws() const override { return false; }
};

}  // namespace widget

template <class M>
class Anchored : public tk::Builder<widget::Anchored, M, Anchored<M>> {
 public:
  Anchored(tk::Element<M> content, tk::Element<M> floating, bool open, bool align_end)
      : tk::Builder<widget::Anchored, M, Anchored<M>>(std::make_shared<widget::Anchored>()) {
    this->w_->content_ = std::move(content);
    this->w_->floating_ = std::move(floating);
    this->w_->open_ = open;
    this->w_->align_end_ = align_end;
  }
  // Published when the user dismisses the open element; without it,
  // dismissing publishes nothing.
  Anchored& on_dismiss(M m) {
    this->widget().on_dismiss_ = std::any(std::move(m));
    return *this;
  }
  // The opening animation's progress, 0 to 1 (1: fully open).
  Anchored& progress(float p) {
    this->widget().progress_ = p;
    return *this;
  }
};

// The floating element aligns its left edge with the anchor's, or its right
// edge with `align_end`.
template <class M>
Anchored<M> anchored(tk::Element<M> content, tk::Element<M> floating, bool open, bool align_end) {
  return Anchored<M>(std::move(content), std::move(floating), open, align_end);
}

}  // namespace tegul::ui
