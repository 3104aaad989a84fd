/*
 * Holds the built-in palettes and finds the appearance a style has to paint with. The table is
 * written slot by slot for easy comparison and turned at compile time into one palette per mode.
 * At draw time `appearance_of` prefers the values a theme carries and falls back to the atomics of
 * the display settings; the result then picks a palette.
 */
#include "ui/palette.hpp"

namespace tegul::ui {
namespace {

// Splits 0xRRGGBB into channels from 0 to 1 with full alpha: 0xff9b73 has the bytes 255, 155 and
// 115 and becomes about 1.0, 0.608 and 0.451.
constexpr PaletteColor rgb(std::uint32_t packed) {
  return {static_cast<float>((packed >> 16) & 0xff) / 255.0f, static_cast<float>((packed >> 8) & 0xff) / 255.0f,
          static_cast<float>(packed & 0xff) / 255.0f, 1.0f};
}

// One row per slot: dark, light, dark high contrast, light high contrast.
constexpr std::uint32_t builtin_table[settings::palette_colour_count][4] = {
    {0x16191d, 0xf6f2ee, 0x16191d, 0xf6f2ee},  // bg_app
    {0x1e2328, 0xffffff, 0x1e2328, 0xffffff},  // panel
    {0x282e34, 0xeee8e2, 0x282e34, 0xeee8e2},  // surface
    {0x323940, 0xe4ddd6, 0x323940, 0xe4ddd6},  // surface_hi
    {0x2f3439, 0xe2dbd4, 0x7d8893, 0x8a817a},  // border
    {0x252b31, 0xece6df, 0x55606a, 0xb3aaa2},  // hairline
    {0x121518, 0xece6df, 0x121518, 0xece6df},  // backdrop
    {0xf6efe8, 0x1f1b18, 0xffffff, 0x000000},  // text
    {0xaeb7c0, 0x6a645f, 0xdde3e8, 0x3d3833},  // text_muted
    {0xff9b73, 0xc2481a, 0xff9b73, 0x9c3510},  // accent_soft
    {0x41312b, 0xffe7dc, 0x41312b, 0xffe7dc},  // selected_row
    {0x5a3f33, 0xf5c9b5, 0xff9b73, 0xc2481a},  // selected_edge
    {0x262c32, 0xf3eee9, 0x262c32, 0xf3eee9},  // unread_card
    {0x1b1f24, 0xf3eee9, 0x1b1f24, 0xf3eee9},  // hover
    {0x2a3036, 0xffffff, 0x2a3036, 0xffffff},  // raised
    {0x3a4148, 0xe2dbd4, 0x8a95a0, 0x8a817a},  // raised_edge
    {0x3d454d, 0xe4ddd6, 0x3d454d, 0xe4ddd6},  // chip_hover
    {0xe6e0da, 0x1f1b18, 0xe6e0da, 0x1f1b18},  // knob
    {0x1a1e23, 0xf6f2ee, 0x1a1e23, 0xf6f2ee},  // well
    {0x3a2326, 0xffe3e1, 0x3a2326, 0xffe3e1},  // danger_soft
    {0x3a2a24, 0xffe7dc, 0x3a2a24, 0xffe7dc},  // plus_card
    {0x3d444c, 0xd8d0c8, 0x3d444c, 0xd8d0c8},  // sketch
    {0x5a646e, 0xb3aaa2, 0x9aa5b0, 0x6a645f},  // dim
};

// Swaps the table's two indices. Row 9, column 1 (0xc2481a) lands in out[1][9], which
// `accent_soft()` reads in the light palette, so the row order must match the slot numbers in
// `PaletteColors`.
constexpr std::array<Palette, 4> build_builtin() {
  std::array<Palette, 4> out{};
  for (std::size_t slot = 0; slot < settings::palette_colour_count; ++slot)
    for (std::size_t mode = 0; mode < 4; ++mode) out[mode][slot] = rgb(builtin_table[slot][mode]);
  return out;
}

}  // namespace

// `constinit` makes the compiler insist on constant initialisation, so static initialisers
// elsewhere can already read the table. `palette_for` hands out references into it.
constinit const std::array<Palette, 4> BUILTIN_PALETTES = build_builtin();

// The values are matched to the members of `Appearance` by position, so both orders must change
// together. Each load is atomic by itself; relaxed order ties none of them to the others.
Appearance process_appearance() noexcept {
  const settings::DisplaySettings& d = settings::display_settings();
  constexpr auto relaxed = std::memory_order_relaxed;
  return {d.appearance.load(relaxed), d.applied_theme.load(relaxed), d.background_shown.load(relaxed),
          d.glass_pct.load(relaxed),  d.chat_overlay.load(relaxed),  d.rich_graphics.load(relaxed)};
}

Appearance appearance_of(const tk::Theme& theme) noexcept {
  if (const Appearance* scoped = theme.payload<Appearance>()) return *scoped;
  return process_appearance();
}

}  // namespace tegul::ui
