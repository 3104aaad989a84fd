/*
 * Supplies basic colours and styles by two routes. The text colours, the app background and the
 * outlined card read the process's current palette and ignore the theme they are given, while the
 * primary button takes its colours from the theme's extended palette.
 */
#include "ui/styles.hpp"

#include <algorithm>
#include <cstddef>

#include "settings/display.hpp"
#include "theme/palette.hpp"
#include "ui/palette.hpp"

namespace tegul::ui {

namespace {

tk::Color slot(theme::PaletteSlot which) {
  // The slot's numeric value is the index into the palette, so the enum's order and the palette's
  // order must agree.
  const PaletteColor& c = current_palette()[static_cast<std::size_t>(which)];
  return {c.r, c.g, c.b, c.a};
}

}  // namespace

tk::Color text_color() { return slot(theme::PaletteSlot::text); }
tk::Color text_muted_color() { return slot(theme::PaletteSlot::text_muted); }

tk::ContainerStyle app_background_style(const tk::Theme&, tk::ContainerStatus) {
  tk::Color background = slot(theme::PaletteSlot::bg_app);
  const settings::DisplaySettings& display = settings::display_settings();
  if (display.background_shown.load(std::memory_order_relaxed)) {
    // The percentage multiplies the slot's own alpha: an alpha of 1 at 60 percent becomes 0.6.
    // While a Showcase draws, both loads return its values, because it swaps them into the same
    // settings.
    background.a *= static_cast<float>(display.glass_pct.load(std::memory_order_relaxed)) / 100.0f;
  }
  tk::ContainerStyle style;
  style.background = background;
  return style;
}

tk::ContainerStyle outlined_card_style(const tk::Theme&, tk::ContainerStatus) {
  tk::ContainerStyle style;
  style.background = slot(theme::PaletteSlot::bg_app);
  style.border = tk::Border{slot(theme::PaletteSlot::border), 1.0f, tk::Radius(14.0f)};
  return style;
}

tk::ButtonStyleFn primary_button_style(float radius) {
  // Only the radius is captured; the colours are read from the theme at each call.
  return [radius](const tk::Theme& theme, tk::ButtonStatus status) {
    const tk::ExtendedPalette::Pair& primary = theme.extended().primary.base;
    tk::Color background = primary.color;
    tk::Color text = primary.text;
    // Hovering and pressing change the fill alone, while disabling fades the label along with it.
    switch (status) {
      case tk::ButtonStatus::Hovered: background = tk::lighten(background, 0.14f); break;
      case tk::ButtonStatus::Pressed: background = tk::darken(background, 0.09f); break;
      case tk::ButtonStatus::Disabled:
        background.a *= 0.42f;
        text.a *= 0.42f;
        break;
      case tk::ButtonStatus::Active: break;
    }
    tk::ButtonStyle style;
    style.background = background;
    style.text_color = text;
    style.border.radius = tk::Radius(radius);
    return style;
  };
}

}  // namespace tegul::ui
