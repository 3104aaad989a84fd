#pragma once
// The palettes the style functions paint with: the four built-in ones, the
// choice of the current one from the appearance values, and the appearance a
// style reads: a subtree's own when its theme carries one (theme previews,
// showcase frames), else the process-wide display values. Style functions
// read it on every redraw, so the choice is a branch on one byte and one
// address, with no lock and no allocation.

#include <array>
#include <atomic>
#include <cstdint>

#include "settings/display.hpp"
#include "settings/palette.hpp"
#include "tk/color.hpp"
#include "tk/theme.hpp"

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
    case 0:
      return theme != nullptr ? theme->dark : BUILTIN_PALETTES[builtin_dark];
    case 1:
      return theme != nullptr ? theme->light : BUILTIN_PALETTES[builtin_light];
    case 2:
      return BUILTIN_PALETTES[builtin_dark_high_contrast];
    default:
      return BUILTIN_PALETTES[builtin_light_high_contrast];
  }
}

// The palette of the process-wide appearance, read afresh at every call.
inline const Palette& current_palette() noexcept {
  const settings::DisplaySettings& display = settings::display_settings();
  return palette_for(display.appearance.load(std::memory_order_relaxed),
                     display.applied_theme.load(std::memory_order_relaxed));
}

// What the palette choice, the glass panels and the shadows depend on.
struct Appearance {
  std::uint8_t mode = 0;  // bit 0 light, bit 1 high contrast
  const settings::AppliedTheme* applied_theme = nullptr;
  bool glass_active = false;  // a background picture shows behind the chat screen
  std::uint8_t glass_pct = 82;
  bool chat_overlay = true;
  bool rich_graphics = false;  // drop shadows are drawn only then

  const Palette& palette() const noexcept { return palette_for(mode, applied_theme); }
  bool light() const noexcept { return (mode & settings::appearance_light) != 0; }
  // The glass amount as a factor; a stored amount above 100 counts as 100.
  float glass_factor() const noexcept { return static_cast<float>(glass_pct < 100 ? glass_pct : 100) / 100.0f; }
  friend bool operator==(const Appearance&, const Appearance&) = default;
};

// The process-wide values.
Appearance process_appearance() noexcept;

// The appearance of everything drawn under `theme`: the one a scoped theme
// carries (see `scoped_theme`), else the process's.
Appearance appearance_of(const tk::Theme& theme) noexcept;

// The 23 colours of a palette by slot name, as toolkit colours.
class PaletteColors {
 public:
  explicit PaletteColors(const Palette& palette) noexcept : p_(&palette) {}

  tk::Color bg_app() const noexcept { return at(0); }
  tk::Color panel() const noexcept { return at(1); }
  tk::Color surface() const noexcept { return at(2); }
  tk::Color surface_hi() const noexcept { return at(3); }
  tk::Color border() const noexcept { return at(4); }
  tk::Color hairline() const noexcept { return at(5); }
  tk::Color backdrop() const noexcept { return at(6); }
  tk::Color text() const noexcept { return at(7); }
  tk::Color text_muted() const noexcept { return at(8); }
  tk::Color accent_soft() const noexcept { return at(9); }
  tk::Color selected_row() const noexcept { return at(10); }
  tk::Color selected_edge() const noexcept { return at(11); }
  tk::Color unread_card() const noexcept { return at(12); }
  tk::Color hover() const noexcept { return at(13); }
  tk::Color raised() const noexcept { return at(14); }
  tk::Color raised_edge() const noexcept { return at(15); }
  tk::Color chip_hover() const noexcept { return at(16); }
  tk::Color knob() const noexcept { return at(17); }
  tk::Color well() const noexcept { return at(18); }
  tk::Color danger_soft() const noexcept { return at(19); }
  tk::Color plus_card() const noexcept { return at(20); }
  tk::Color sketch() const noexcept { return at(21); }
  tk::Color dim() const noexcept { return at(22); }

  tk::Color at(std::size_t slot) const noexcept {
    const PaletteColor& c = (*p_)[slot];
    return {c.r, c.g, c.b, c.a};
  }

 private:
  const Palette* p_;
};

// The colours of the palette in force under `theme`.
inline PaletteColors colors_of(const tk::Theme& theme) noexcept {
  return PaletteColors(appearance_of(theme).palette());
}
// The colours of the process-wide palette (for code that draws outside any theme).
inline PaletteColors current_colors() noexcept { return PaletteColors(current_palette()); }

// The accent: the theme's primary colour (the user's or the applied theme's
// accent in the program's own theme).
inline tk::Color accent_of(const tk::Theme& theme) noexcept { return theme.palette().primary; }

}  // namespace tegul::ui
