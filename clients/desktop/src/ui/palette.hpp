#pragma once
// The palettes the style functions paint with: the four built-in ones and the
// choice of the current one from the process-wide appearance values. Style
// functions call `current_palette` on every redraw, so it is a branch on one
// byte and one address, with no lock and no allocation.

#include <array>
#include <atomic>
#include <cstdint>

#include "settings/display.hpp"
#include "settings/palette.hpp"

namespace tegul::ui {

using settings::Palette;
using settings::PaletteColor;

// Indices into BUILTIN_PALETTES.
inline constexpr std::size_t builtin_dark = 0;
inline constexpr std::size_t builtin_light = 1;
inline constexpr std::size_t builtin_dark_high_contrast = 2;
inline constexpr std::size_t builtin_light_high_contrast = 3;

// Dark, light, dark high contrast, light high contrast; alpha 1 everywhere.
extern const std::array<Palette, 4> BUILTIN_PALETTES;

// The palette for an appearance byte (bit 0 light, bit 1 high contrast) and
// the applied custom theme, if any. High contrast ignores the custom theme;
// any value above 3 counts as light high contrast.
inline const Palette& palette_for(std::uint8_t appearance, const settings::AppliedTheme* theme) noexcept {
  switch (appearance) {
    case 0: return theme != nullptr ? theme->dark : BUILTIN_PALETTES[builtin_dark];
    case 1: return theme != nullptr ? theme->light : BUILTIN_PALETTES[builtin_light];
    case 2: return BUILTIN_PALETTES[builtin_dark_high_contrast];
    default: return BUILTIN_PALETTES[builtin_light_high_contrast];
  }
}

// The palette in force now, read afresh at every call.
inline const Palette& current_palette() noexcept {
  const settings::DisplaySettings& display = settings::display_settings();
  return palette_for(display.appearance.load(std::memory_order_relaxed),
                     display.applied_theme.load(std::memory_order_relaxed));
}

}  // namespace tegul::ui
