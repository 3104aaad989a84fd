/*
 * Builds the toolkit themes from a set of palette colours plus an accent. The three builders share
 * one helper and differ in where the colours come from, in the background, and in whether the
 * theme carries an appearance of its own.
 */
#include "ui/toolkit_theme.hpp"

#include <array>
#include <cstddef>
#include <memory>

#include "ui/colors.hpp"

namespace tegul::ui {

namespace {

tk::Palette product_palette(const PaletteColors& colors, tk::Color background, tk::Color accent) {
  return {background, colors.text(), accent, success_green, warning_amber, danger_red};
}

}  // namespace

tk::Color accent_color(settings::Accent accent) {
  // In the order of the accent choices.
  static constexpr std::array<tk::Color, 6> colors{
      tk::Color::rgb8(255, 122, 69), tk::Color::rgb8(255, 106, 43), tk::Color::rgb8(232, 89, 12),
      tk::Color::rgb8(255, 143, 58), tk::Color::rgb8(255, 166, 77), tk::Color::rgb8(255, 145, 104),
  };
  const auto index = static_cast<std::size_t>(accent);
  // A value past the table falls back to the first colour: 6 gives colors[0].
  return index < colors.size() ? colors[index] : colors[0];
}

tk::Theme product_toolkit_theme(tk::Color accent) {
  const PaletteColors colors = current_colors();
  return tk::Theme("Tegul", product_palette(colors, colors.bg_app(), accent));
}

tk::Theme overlay_toolkit_theme(tk::Color accent) {
  return tk::Theme("Tegul sobreposição", product_palette(current_colors(), tk::Color::transparent(), accent));
}

tk::Theme scoped_theme(const Appearance& appearance, tk::Color accent) {
  const PaletteColors colors(appearance.palette());
  tk::Theme theme("Tegul", product_palette(colors, colors.bg_app(), accent));
  // The payload is a copy owned by the theme, so the caller's appearance need not outlive it.
  theme.set_payload(std::make_shared<const Appearance>(appearance));
  return theme;
}

}  // namespace tegul::ui
