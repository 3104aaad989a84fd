#pragma once
// The 23 colours the style functions paint with, and the two palettes of an
// applied custom theme. Small on purpose: every style function includes it.

#include <array>
#include <cstddef>

namespace tegul::settings {

struct PaletteColor {
  float r = 0, g = 0, b = 0, a = 1;
  friend bool operator==(const PaletteColor&, const PaletteColor&) = default;
};

inline constexpr std::size_t palette_colour_count = 23;

// The colours of the interface, in slot order (bg_app first, dim last).
using Palette = std::array<PaletteColor, palette_colour_count>;

struct AppliedTheme {
  Palette dark;
  Palette light;
  friend bool operator==(const AppliedTheme&, const AppliedTheme&) = default;
};

}  // namespace tegul::settings
