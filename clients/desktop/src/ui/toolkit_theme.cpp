#include "ui/toolkit_theme.hpp"

#include <array>
#include <cstddef>

#include "theme/palette.hpp"
#include "ui/palette.hpp"

namespace tegul::ui {

namespace {

constexpr tk::Color success = tk::Color::rgb8(0x44, 0xc7, 0x95);
constexpr tk::Color warning = tk::Color::rgb8(0xf0, 0xb4, 0x29);
constexpr tk::Color danger = tk::Color::rgb8(0xff, 0x5d, 0x5d);

tk::Color slot(theme::PaletteSlot which) {
  const PaletteColor& c = current_palette()[static_cast<std::size_t>(which)];
  return {c.r, c.g, c.b, c.a};
}

}  // namespace

tk::Color accent_color(settings::Accent accent) {
  // In the order of the accent choices.
  static constexpr std::array<tk::Color, 6> colors{
      tk::Color::rgb8(255, 122, 69), tk::Color::rgb8(255, 106, 43), tk::Color::rgb8(232, 89, 12),
      tk::Color::rgb8(255, 143, 58), tk::Color::rgb8(255, 166, 77), tk::Color::rgb8(255, 145, 104),
  };
  const auto index = static_cast<std::size_t>(accent);
  return index < colors.size() ? colors[index] : colors[0];
}

tk::Theme product_toolkit_theme(tk::Color accent) {
  return tk::Theme("Tegul", {slot(theme::PaletteSlot::bg_app), slot(theme::PaletteSlot::text), accent, success,
                             warning, danger});
}

tk::Theme overlay_toolkit_theme(tk::Color accent) {
  return tk::Theme("Tegul sobreposição",
                   {tk::Color::transparent(), slot(theme::PaletteSlot::text), accent, success, warning, danger});
}

}  // namespace tegul::ui
