/*
 * Computes participant tile tints and the fill of the layout pictures. A tint is blended from a
 * table colour and the first palette colour, with table and strength chosen by the light bit of
 * the appearance.
 */
#include "ui/call_tile_styles.hpp"

#include <array>

#include "ui/palette.hpp"
#include "ui/style_parts.hpp"

namespace tegul::ui {

namespace {

constexpr std::array<std::uint32_t, 8> light_tints = {0xF2C5FD, 0xA3EAC3, 0xEED592, 0x8CEAEF,
                                                      0xFFC0BF, 0xAADDFF, 0xE0CBFF, 0xFFC5A6};
constexpr std::array<std::uint32_t, 8> dark_tints = {0x4B3251, 0x1C4732, 0x493B13, 0x034649,
                                                     0x593030, 0x233F5B, 0x423658, 0x573222};
constexpr float light_mix = 0.35f;
constexpr float dark_mix = 0.62f;

// Extracts one byte of a packed colour as 0 to 1: shift 16 on 0x4B3251 gives 0x4B = 75, so about
// 0.29.
float channel(std::uint32_t packed, int shift) { return static_cast<float>((packed >> shift) & 0xFF) / 255.0f; }

}  // namespace

tk::Color tile_tint_color_for(std::uint8_t index, std::uint8_t appearance, const settings::AppliedTheme* theme) {
  const settings::PaletteColor& base = palette_for(appearance, theme)[0];
  const bool light = (appearance & settings::appearance_light) != 0;
  const std::uint32_t tint = (light ? light_tints : dark_tints)[index % 8];
  const float f = light ? light_mix : dark_mix;
  // A linear blend where `f` is the tint's share: in a dark appearance a base of 0.10 and a tint
  // of 0.30 give 0.10 + 0.62 × 0.20 = 0.224.
  const auto mix = [f](float b, float t) { return b + f * (t - b); };
  return {mix(base.r, channel(tint, 16)), mix(base.g, channel(tint, 8)), mix(base.b, channel(tint, 0)), 1.0f};
}

// Returns a plain colour for the settings of this moment; after a theme change the caller has to
// ask again.
tk::Color tile_tint_color(std::uint8_t index) {
  const settings::DisplaySettings& display = settings::display_settings();
  return tile_tint_color_for(index, display.appearance.load(std::memory_order_relaxed),
                             display.applied_theme.load(std::memory_order_relaxed));
}

tk::ContainerStyleFn layout_thumbnail_style(bool highlighted) {
  return [highlighted](const tk::Theme& theme, tk::ContainerStatus) {
    const tk::Color fill = highlighted ? accent_of(theme) : colors_of(theme).surface_hi();
    return parts::box(tk::Background(fill), parts::corners(2));
  };
}

}  // namespace tegul::ui
