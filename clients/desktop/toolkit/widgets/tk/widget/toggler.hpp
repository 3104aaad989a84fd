#pragma once
// A toggler: a switch that is on or off, with an optional label before it.
// A press publishes on_toggle with the new value; without on_toggle it is
// disabled. The program owns the value.

#include <optional>

#include "tk/theme.hpp"
#include "tk/widget/switchable.hpp"

namespace tk {

struct TogglerStatus {
  using Kind = SwitchLook;
  Kind kind = Kind::Active;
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

class Toggler final : public Switchable {
 public:
  float size_ = 16;  // the switch's height; it is twice as wide
  TogglerStyleFn style_ = &style::toggler;

  Size layout(Tree& tree, const Limits& limits, const LayoutContext& ctx) const override;
  void draw(const Tree& tree, Painter& p, const Theme& theme, const InheritedStyle& style, Layout layout,
            Cursor cursor, const Rect& viewport) const override;
};

}  // namespace widget

template <class M>
class Toggler : public SwitchableBuilder<widget::Toggler, M, Toggler<M>> {
 public:
  explicit Toggler(bool toggled)
      : SwitchableBuilder<widget::Toggler, M, Toggler<M>>(std::make_shared<widget::Toggler>(), toggled) {}
};

template <class M>
Toggler<M> toggler(bool toggled) {
  return Toggler<M>(toggled);
}

}  // namespace tk
