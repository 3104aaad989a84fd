#pragma once
// A button: content on a styled box that publishes a message when pressed
// and released over it. Without a message it is disabled.

#include <any>
#include <functional>
#include <optional>

#include "tk/builder.hpp"
#include "tk/children.hpp"
#include "tk/theme.hpp"

namespace tk {

enum class ButtonStatus : std::uint8_t { Active, Hovered, Pressed, Disabled };

struct ButtonStyle {
  std::optional<Background> background;
  Color text_color = Color::black();
  Border border{};
  Shadow shadow{};
  bool snap = true;
};
using ButtonStyleFn = std::function<ButtonStyle(const Theme&, ButtonStatus)>;

namespace style {
// The theme's primary colour, lighter when hovered and darker when pressed.
ButtonStyle primary_button(const Theme& theme, ButtonStatus status);
// No box; the theme's text colour, at 80 % when hovered and 50 % when disabled.
ButtonStyle text_button(const Theme& theme, ButtonStatus status);
}  // namespace style

namespace widget {

class Button final : public SingleChild {
 public:
  struct State {
    bool pressed = false;
  };
  std::optional<std::any> on_press_;  // nothing: disabled
  std::function<std::any(Rect)> on_press_bounds_;  // when set, makes the message in place of on_press_
  Padding padding_{5, 10};
  Length width_{}, height_{};
  bool clip_ = false;
  ButtonStyleFn style_ = &style::primary_button;

  Lengths size() const override { return {width_, height_}; }
  Size layout(Tree& tree, const Limits& limits, const LayoutContext& ctx) const override;
  void draw(const Tree& tree, Painter& p, const Theme& theme, const InheritedStyle& style, Layout layout,
            Cursor cursor, const Rect& viewport) const override;
  Tag tag() const override { return Tag::of<State>(); }
  std::any state() const override { return State{}; }
  void operate(Tree& tree, Layout layout, Operation& op) const override;
  Status update(Tree& tree, const Event& event, Layout layout, Cursor cursor, Shell& shell,
                const Rect& viewport) const override;
  Interaction mouse_interaction(const Tree& tree, Layout layout, Cursor cursor, const Rect& viewport) const override;
  ButtonStatus status(const Tree& tree, Layout layout, Cursor cursor) const;
};

}  // namespace widget

template <class M>
class Button : public Builder<widget::Button, M, Button<M>>,
               public with::Size<Button<M>>,
               public with::Padding<Button<M>>,
               public with::Clip<Button<M>>,
               public with::Style<Button<M>, ButtonStyleFn> {
 public:
  explicit Button(Element<M> content) : Builder<widget::Button, M, Button<M>>(std::make_shared<widget::Button>()) {
    this->w_->content_ = std::move(content);
  }
  Button& on_press(M m) {
    this->widget().on_press_ = std::any(std::move(m));
    this->widget().on_press_bounds_ = nullptr;
    return *this;
  }
  // The message made from the button's own bounds in window coordinates
  // when it is clicked (for something that opens beside it).
  Button& on_press_bounds(std::function<M(Rect)> f) {
    this->widget().on_press_ = std::any();
    this->widget().on_press_bounds_ = [f = std::move(f)](Rect r) { return std::any(f(r)); };
    return *this;
  }
  // Enabled with the message, disabled without one.
  Button& on_press_maybe(std::optional<M> m) {
    if (m) return on_press(std::move(*m));
    this->widget().on_press_.reset();
    this->widget().on_press_bounds_ = nullptr;
    return *this;
  }
};

template <class M>
Button<M> button(Element<M> content) {
  return Button<M>(std::move(content));
}

}  // namespace tk
