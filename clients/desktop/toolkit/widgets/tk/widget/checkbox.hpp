#pragma once
// A checkbox: a box with a check mark and a label after it. A press on
// either publishes on_toggle with the new value; without on_toggle it is
// disabled. The program owns the value.

#include <optional>

#include "tk/theme.hpp"
#include "tk/widget/switchable.hpp"

namespace tk {

struct CheckboxStatus {
  using Kind = SwitchLook;
  Kind kind = Kind::Active;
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

class Checkbox final : public Switchable {
 public:
  float size_ = 16;  // the box's side
  CheckboxStyleFn style_ = &style::primary_checkbox;

  Size layout(Tree& tree, const Limits& limits, const LayoutContext& ctx) const override;
  void draw(const Tree& tree, Painter& p, const Theme& theme, const InheritedStyle& style, Layout layout,
            Cursor cursor, const Rect& viewport) const override;
};

}  // namespace widget

template <class M>
class Checkbox : public SwitchableBuilder<widget::Checkbox, M, Checkbox<M>> {
 public:
  Checkbox(std::string label, bool checked)
      : SwitchableBuilder<widget::Checkbox, M, Checkbox<M>>(std::make_shared<widget::Checkbox>(), checked) {
    this->label(std::move(label));
  }
};

template <class M>
Checkbox<M> checkbox(std::string label, bool checked) {
  return Checkbox<M>(std::move(label), checked);
}

}  // namespace tk
