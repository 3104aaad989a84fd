/*
 * Builds glass panels, chips, accent fills and the segment button from the palette in force under
 * the theme. The three glass styles take one copy of the appearance, work out a fade from it and
 * share one helper, so they differ only in fade, radius and shadow.
 */
#include "ui/panel_styles.hpp"

#include "ui/style_parts.hpp"

namespace tegul::ui {

using namespace parts;

ChipLook chip_look(const PaletteColors& colors, ChipKind kind, tk::Color accent) {
  const tk::Radius r(11);
  switch (kind) {
    case ChipKind::accent_outline:
      return {box(std::nullopt, edge(accent, 2, r)), colors.accent_soft()};
    case ChipKind::neutral_outline:
      return {box(std::nullopt, edge(colors.border(), 1.5f, r)), colors.text_muted()};
    // The edge has width 0 and is there for the corner radius, which keeps the filled chip's
    // corners equal to the outlined ones.
    case ChipKind::accent_filled:
      return {box(accent, edge(accent, 0, r)), on_accent_text};
    case ChipKind::danger_outline:
      break;
  }
  // Reached by `danger_outline` and by a value outside the enumerators, so the function returns a
  // look in every case.
  return {box(std::nullopt, edge(danger_red, 2, r)), danger_red};
}

namespace {

// Only the fill is scaled by `alpha_factor`; the border keeps its palette colour, so the panel's
// outline stays clear however thin the glass is.
tk::ContainerStyle glass(const Appearance& a, float alpha_factor, float radius, tk::Shadow shadow) {
  const PaletteColors c(a.palette());
  return box(scale_alpha(c.panel(), alpha_factor), edge(c.border(), 1, tk::Radius(radius)), std::nullopt, shadow);
}

// Without a background picture the panel keeps its full alpha. With one, a stored amount of 82
// gives 0.82, and 150 counts as 100 and gives 1.0.
float glass_fade(const Appearance& a) { return a.glass_active ? a.glass_factor() : 1.0f; }

}  // namespace

tk::ContainerStyle glass_panel_style(const tk::Theme& theme, tk::ContainerStatus) {
  const Appearance a = appearance_of(theme);
  return glass(a, glass_fade(a), 13, drop_shadow(a, 0.12f, 4, 14));
}

// The 0.97 replaces the user's glass amount only while a picture shows and the overlay look is on.
// With the overlay off the panel fades like the others, and with no picture the factor is 1.0.
tk::ContainerStyle glass_chat_panel_style(const tk::Theme& theme, tk::ContainerStatus) {
  const Appearance a = appearance_of(theme);
  const float fade = a.glass_active && a.chat_overlay ? 0.97f : glass_fade(a);
  return glass(a, fade, 13, drop_shadow(a, 0.12f, 4, 14));
}

tk::ContainerStyle glass_card_style(const tk::Theme& theme, tk::ContainerStatus) {
  const Appearance a = appearance_of(theme);
  return glass(a, glass_fade(a), 20, drop_shadow(a, 0.14f, 8, 24));
}

tk::ContainerStyle muted_chip_style(const tk::Theme& theme, tk::ContainerStatus) {
  const PaletteColors c = colors_of(theme);
  return box(c.surface_hi(), edge(c.border(), 1, tk::Radius(7)), c.text_muted());
}

tk::ContainerStyle surface_chip_style(const tk::Theme& theme, tk::ContainerStatus) {
  const PaletteColors c = colors_of(theme);
  return box(c.surface(), edge(c.border(), 1, tk::Radius(6)), c.text_muted());
}

// The border has width 0, so `bg_app` draws no line; the edge only carries the radius.
tk::ContainerStyle accent_fill_style(const tk::Theme& theme, tk::ContainerStatus) {
  return box(accent_of(theme), edge(colors_of(theme).bg_app(), 0, tk::Radius(9)), on_accent_text);
}

tk::ContainerStyle accent_outline_panel_style(const tk::Theme& theme, tk::ContainerStatus) {
  return box(colors_of(theme).bg_app(), edge(accent_of(theme), 1, tk::Radius(14)));
}

// `active` is tested first, so an active segment does not change under the pointer. The radii
// round only the right-hand corners, leaving the left side square against its neighbour.
tk::ButtonStyle segment_button_style(const tk::Theme& theme, tk::ButtonStatus status, bool active) {
  const PaletteColors c = colors_of(theme);
  tk::Color background = tk::Color::transparent();
  if (active)
    background = c.accent_soft().with_alpha(0.18f);
  else if (engaged(status))
    background = tk::Color::white().with_alpha(0.09f);
  return button(background, c.text(), corners(tk::Radius(0, 14, 14, 0)));
}

}  // namespace tegul::ui
