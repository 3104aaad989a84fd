#pragma once
// A mouse area: messages for the mouse events over its content that the
// content did not capture. Entering and leaving are reported whatever the
// content did; there is no implicit grab, so leaving with a button held
// reports the exit too.

#include <any>
#include <functional>
#include <optional>

#include "tk/builder.hpp"
#include "tk/children.hpp"

namespace tk {

namespace widget {

class MouseArea final : public SingleChild {
 public:
  struct State {
    bool hovered = false;
    std::optional<Point> last_position;
  };
  std::optional<std::any> on_press_, on_release_, on_right_press_, on_right_release_, on_middle_press_,
      on_middle_release_, on_double_click_, on_enter_, on_exit_;
  std::function<std::any(Point)> on_move_;  // relative to the area
  std::function<std::any(Rect)> on_press_bounds_;  // the area's bounds in window coordinates
  std::function<std::any(ScrollDelta)> on_scroll_;
  std::optional<Interaction> interaction_;

  Size layout(Tree& tree, const Limits& limits, const LayoutContext& ctx) const override;
  void draw(const Tree& tree, Painter& p, const Theme& theme, const InheritedStyle& style, Layout layout,
            Cursor cursor, const Rect& viewport) const override;
  Tag tag() const override { return Tag::of<State>(); }
  std::any state() const override { return State{}; }
  Status update(Tree& tree, const Event& event, Layout layout, Cursor cursor, Shell& shell,
                const Rect& viewport) const override;
  Interaction mouse_interaction(const Tree& tree, Layout layout, Cursor cursor, const Rect& viewport) const override;
};

}  // namespace widget

template <class M>
class MouseArea : public Builder<widget::MouseArea, M, MouseArea<M>> {
  using Self = MouseArea<M>;
  Self& set(std::optional<std::any> widget::MouseArea::*field, M m) {
    this->widget().*field = std::any(std::move(m));
    return *this;
  }

 public:
  explicit MouseArea(Element<M> content) : Builder<widget::MouseArea, M, Self>(std::make_shared<widget::MouseArea>()) {
    this->w_->content_ = std::move(content);
  }
  Self& on_press(M m) { return set(&widget::MouseArea::on_press_, std::move(m)); }
  // A left press made into a message from the area's own bounds in window
  // coordinates (what lies under the pointer, for something that opens
  // beside it). It takes the place of on_press.
  Self& on_press_bounds(std::function<M(Rect)> f) {
    this->widget().on_press_bounds_ = [f = std::move(f)](Rect r) { return std::any(f(r)); };
    return *this;
  }
  Self& on_release(M m) { return set(&widget::MouseArea::on_release_, std::move(m)); }
  Self& on_right_press(M m) { return set(&widget::MouseArea::on_right_press_, std::move(m)); }
  Self& on_right_release(M m) { return set(&widget::MouseArea::on_right_release_, std::move(m)); }
  Self& on_middle_press(M m) { return set(&widget::MouseArea::on_middle_press_, std::move(m)); }
  Self& on_middle_release(M m) { return set(&widget::MouseArea::on_middle_release_, std::move(m)); }
  Self& on_double_click(M m) { return set(&widget::MouseArea::on_double_click_, std::move(m)); }
  Self& on_enter(M m) { return set(&widget::MouseArea::on_enter_, std::move(m)); }
  Self& on_exit(M m) { return set(&widget::MouseArea::on_exit_, std::move(m)); }
  Self& on_move(std::function<M(Point)> f) {
    this->widget().on_move_ = [f = std::move(f)](Point p) { return std::any(f(p)); };
    return *this;
  }
  Self& on_scroll(std::function<M(ScrollDelta)> f) {
    this->widget().on_scroll_ = [f = std::move(f)](ScrollDelta d) { return std::any(f(d)); };
    return *this;
  }
  // The cursor shape over the area.
  Self& interaction(Interaction i) {
    this->widget().interaction_ = i;
    return *this;
  }
};

template <class M>
MouseArea<M> mouse_area(Element<M> content) {
  return MouseArea<M>(std::move(content));
}

}  // namespace tk
