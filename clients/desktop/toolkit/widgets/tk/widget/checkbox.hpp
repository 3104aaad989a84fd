#pragma once
// A checkbox: a box with a check mark and a label after it. A press on
// either publishes on_toggle with the new value; without on_toggle it is
// disabled. The program owns the value.

#include <any>
#include <functional>
#include <optional>

#include "tk/builder.hpp"
#include "tk/theme.hpp"
#include "tk/widget/label.hpp"

namespace tk {

struct CheckboxStatus {
  enum class Kind : std::uint8_t { Active, Hovered, Disabled } kind = Kind::Active;
  bool checked = false;
  friend bool operator==(const CheckboxStatus&, const CheckboxStatus&) = default;
};

struct CheckboxStyle {
  Background background = Color::transparent();  // the box's
  Color icon_color = Color::black();             // the check mark's
  Border border{};                               // the box's
  std::optional<Color> text_color;               // the label's; nothing: inherited
};
using CheckboxStyleFn = std::function<CheckboxStyle(const Theme&, CheckboxStatus)>;

namespace style {
// Checked: a box in the primary colour with a mark in its text colour;
// unchecked: an empty box with a border.
CheckboxStyle primary_checkbox(const Theme& theme, CheckboxStatus status);
}  // namespace style

namespace widget {

class Checkbox final : public Widget {
 public:
  struct State {
    KeptParagraph label;
  };
  bool checked_ = false;
  std::function<std::any(bool)> on_toggle_;  // null: disabled
  Label label_;
  float size_ = 16;     // the box's side
  float spacing_ = 8;   // between the box and the label
  Length width_{};
  CheckboxStyleFn style_ = &style::primary_checkbox;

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
  CheckboxStatus status(Layout layout, Cursor cursor) const;
};

}  // namespace widget

template <class M>
class Checkbox : public Builder<widget::Checkbox, M, Checkbox<M>>, public with::Style<Checkbox<M>, CheckboxStyleFn> {
 public:
  Checkbox(std::string label, bool checked)
      : Builder<widget::Checkbox, M, Checkbox<M>>(std::make_shared<widget::Checkbox>()) {
    this->w_->label_.set(std::move(label));
    this->w_->checked_ = checked;
  }
  // The message for a press, made from the new value.
  Checkbox& on_toggle(std::function<M(bool)> f) {
    this->widget().on_toggle_ = [f = std::move(f)](bool v) { return std::any(f(v)); };
    return *this;
  }
  Checkbox& text_size(float px) {
    this->widget().label_.size = px;
    return *this;
  }
  Checkbox& line_height(float relative) {
    this->widget().label_.line_height = relative;
    return *this;
  }
  Checkbox& font(Font f) {
    this->widget().label_.font = std::move(f);
    return *this;
  }
  Checkbox& size(float px) {
    this->widget().size_ = px;
    return *this;
  }
  Checkbox& spacing(float px) {
    this->widget().spacing_ = px;
    return *this;
  }
  Checkbox& width(Length l) {
    this->widget().width_ = l;
    return *this;
  }
};

template <class M>
Checkbox<M> checkbox(std::string label, bool checked) {
  return Checkbox<M>(std::move(label), checked);
}

}  // namespace tk
