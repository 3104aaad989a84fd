/*
 * Builds widget styles around the theme's accent, which is read again on each call, so a changed
 * theme shows at the next styling. Tints are the accent at low alpha; neutral parts come from the
 * palette.
 */
#include "ui/accent_styles.hpp"

#include "ui/style_parts.hpp"

namespace tegul::ui {

using namespace parts;
using tk::Theme;

// Only `Hovered` gets the tint: pressed, active and disabled buttons all show bare accent text.
tk::ButtonStyle accent_text_button_style(const Theme& theme, tk::ButtonStatus status) {
  const tk::Color accent = accent_of(theme);
  const std::optional<tk::Background> background =
      status == tk::ButtonStatus::Hovered ? std::optional<tk::Background>(accent.with_alpha(0.12f)) : std::nullopt;
  return button(background, accent, corners(8));
}

tk::ContainerStyle accent_tag_style(const Theme& theme, tk::ContainerStatus) {
  return box(accent_of(theme), corners(8), on_accent_text);
}

tk::ContainerStyle accent_bordered_dot_style(const Theme& theme, tk::ContainerStatus) {
  return box(accent_of(theme), edge(colors_of(theme).panel(), 1, 8));
}

tk::SliderStyle accent_slider_style(const Theme& theme, tk::SliderStatus) {
  const PaletteColors c = colors_of(theme);
  tk::SliderStyle s;
  s.rail.before = accent_of(theme);
  s.rail.after = c.surface_hi();
  s.rail.width = 4;
  // Half the rail's width of 4, which rounds its ends fully.
  s.rail.border = corners(2);
  s.handle.shape = tk::SliderStyle::Handle::Shape::Circle;
  s.handle.radius = 8;
  s.handle.background = c.knob();
  s.handle.border_width = 0;
  s.handle.border_color = tk::Color::transparent();
  return s;
}

// Starts from the accent slider and replaces just two colours, so size changes made there carry
// over and the two sliders stay aligned when swapped.
tk::SliderStyle dimmed_slider_style(const Theme& theme, tk::SliderStatus status) {
  const PaletteColors c = colors_of(theme);
  tk::SliderStyle s = accent_slider_style(theme, status);
  s.rail.before = c.text_muted().with_alpha(0.45f);
  s.handle.background = c.surface_hi();
  return s;
}

tk::ContainerStyle accent_tint_box_style(const Theme& theme, tk::ContainerStatus) {
  const tk::Color accent = accent_of(theme);
  return box(accent.with_alpha(0.12f), edge(accent.with_alpha(0.3f), 1, 12));
}

// Like the tint box with the same corners, but a weaker fill (0.1 against 0.12) and a stronger
// line (0.35 against 0.3).
tk::ContainerStyle accent_callout_style(const Theme& theme, tk::ContainerStatus) {
  const tk::Color accent = accent_of(theme);
  return box(accent.with_alpha(0.1f), edge(accent.with_alpha(0.35f), 1, 12));
}

}  // namespace tegul::ui
