#pragma once
// Building blocks of the kit's style functions: borders, boxes, buttons and
// the shadow that exists only in the rich graphics mode. For the kit's own
// style files; views name the finished styles instead.

#include <optional>

#include "tk/widget/button.hpp"
#include "tk/widget/container.hpp"
#include "ui/colors.hpp"
#include "ui/palette.hpp"

namespace tegul::ui::parts {

inline tk::Border edge(tk::Color color, float width, tk::Radius radius) { return {color, width, radius}; }
// Rounded corners with no visible line.
inline tk::Border corners(tk::Radius radius) { return {tk::Color::transparent(), 0, radius}; }

inline tk::ContainerStyle box(std::optional<tk::Background> background, tk::Border border,
                              std::optional<tk::Color> text = std::nullopt, tk::Shadow shadow = {}) {
  tk::ContainerStyle s;
  s.background = std::move(background);
  s.border = border;
  s.text_color = text;
  s.shadow = shadow;
  return s;
}

inline tk::ButtonStyle button(std::optional<tk::Background> background, tk::Color text, tk::Border border) {
  tk::ButtonStyle s;
  s.background = std::move(background);
  s.text_color = text;
  s.border = border;
  return s;
}

// Under the pointer or held down.
inline bool engaged(tk::ButtonStatus s) { return s == tk::ButtonStatus::Hovered || s == tk::ButtonStatus::Pressed; }

// Faded buttons show their fill and label at this alpha factor.
inline constexpr float disabled_fade = 0.42f;
inline tk::Color faded_when_disabled(tk::Color c, tk::ButtonStatus status) {
  return status == tk::ButtonStatus::Disabled ? scale_alpha(c, disabled_fade) : c;
}

// The neutral fill of secondary buttons: `surface`, lighter under the
// pointer, `raised` pressed, faded when disabled.
inline tk::Color neutral_fill(const PaletteColors& c, tk::ButtonStatus status) {
  switch (status) {
    case tk::ButtonStatus::Hovered:
      return c.surface_hi();
    case tk::ButtonStatus::Pressed:
      return c.raised();
    case tk::ButtonStatus::Disabled:
      return scale_alpha(c.surface(), disabled_fade);
    case tk::ButtonStatus::Active:
      break;
  }
  return c.surface();
}

// The filled red button of destructive actions.
inline tk::ButtonStyle danger_fill(tk::ButtonStatus status, float radius) {
  tk::Color background = danger_red;
  if (status == tk::ButtonStatus::Hovered)
    background = danger_red_hover;
  else if (status == tk::ButtonStatus::Pressed)
    background = danger_red_pressed;
  else if (status == tk::ButtonStatus::Disabled)
    background = danger_red.with_alpha(disabled_fade);
  return button(background, faded_when_disabled(on_accent_text, status), corners(radius));
}

// Black at the alpha, moved down by `y`, blurred by `blur`; all zero unless
// the rich graphics mode is on.
inline tk::Shadow drop_shadow(const Appearance& appearance, float alpha, float y, float blur) {
  if (!appearance.rich_graphics) return {};
  return {tk::Color::black().with_alpha(alpha), 0, y, blur};
}

}  // namespace tegul::ui::parts
