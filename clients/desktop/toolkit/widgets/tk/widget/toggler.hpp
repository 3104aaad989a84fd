#pragma once
// A toggler: a switch that is on or off, with an optional label before it.
// A press publishes on_toggle with the new value; without on_toggle it is
// disabled. The program owns the value.

#include <any>
#include <functional>
#include <optional>

#include "tk/builder.hpp"
#include "tk/theme.hpp"
#include "tk/widget/label.hpp"

namespace tk {

struct TogglerStatus {
  enum class Kind : std::uint8_t { Active, Hovered, Disabled } kind = Kind::Active;
  bool toggled = false;
  friend bool operator==(const TogglerStatus&, const TogglerStatus&) = default;
};

struct TogglerStyle {
  Background track = Color::black();
  float track_border_width = 0;
  Color track_border_color = Color::transparent();
  Background knob = Color::white();
  float knob_border_width = 0;
  Color knob_border_color = Color::transparent();
  std::optional<Color> text_color;  // the label's; nothing: inherited
  // The room between the track's edge and the knob, as a share of the size.
  float padding_ratio = 0.1f;
};
using TogglerStyleFn = std::function<TogglerStyle(const Theme&, TogglerStatus)>;

namespace style {
// On: the primary colour; off: the theme's strong background.
TogglerStyle toggler(const Theme& theme, TogglerStatus status);
}  // namespace style

namespace widget {

class Toggler final : public Widget {
 public:
  struct State {
    KeptParagraph label;
  };
  bool toggled_ = false;
  std::function<std::any(bool)> on_toggle_;  // null: disabled
  Label label_;
  float size_ = 16;  // the switch's height; it is twice as wide
  float spacing_ = 8;  // between the label and the switch
  Length width_{};
  TogglerStyleFn style_ = &style::toggler;

  Lengths size() const override { return {width_, Length::shrink()}; }
  Size layout(Tree& tree, const Limits& limits, const LayoutContext& ctx) const override;
  void draw(const Tree& tree, Painter& p, const Theme& theme, const InheritedStyle& style, Layout layout,
            Cursor cursor, const Rect& viewport) const override;
  Tag tag() const override { return Tag::of<State>(); }
  std::any state() const override { return State{}; }
  void operate(Tree& tree, Layout layout, Operation& op) const override;
  Status update(Tree& tree, const Event& event, Layout layout, Cursor cursor, Shell& shell,
                const Rect& viewport) const override;
  Interaction mouse_interaction(const Tree& tree, Layout layout, Cursor cursor, const Rect& viewport) const override;
  TogglerStatus status(Layout layout, Cursor cursor) const;
};

}  // namespace widget

template <class M>
class Toggler : public Builder<widget::Toggler, M, Toggler<M>>, public with::Style<Toggler<M>, TogglerStyleFn> {
 public:
  explicit Toggler(bool toggled) : Builder<widget::Toggler, M, Toggler<M>>(std::make_shared<widget::Toggler>()) {
    this->w_->toggled_ = toggled;
  }
  // The message for a press, made from the new value.
  Toggler& on_toggle(std::function<M(bool)> f) {
    this->widget().on_toggle_ = [f = std::move(f)](bool v) { return std::any(f(v)); };
    return *this;
  }
  Toggler& label(std::string text) {
    this->widget().label_.set(std::move(text));
    return *this;
  }
  Toggler& text_size(float px) {
    this->widget().label_.size = px;
    return *this;
  }
  Toggler& font(Font f) {
    this->widget().label_.font = std::move(f);
    return *this;
  }
  Toggler& size(float px) {
    this->widget().size_ = px;
    return *this;
  }
  Toggler& spacing(float px) {
    this->widget().spacing_ = px;
    return *this;
  }
  Toggler& width(Length l) {
    this->widget().width_ = l;
    return *this;
  }
};

template <class M>
Toggler<M> toggler(bool toggled) {
  return Toggler<M>(toggled);
}

}  // namespace tk
