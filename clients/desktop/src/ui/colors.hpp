#pragma once
// The colours style functions use beside the palette, and the few operations
// they apply to one colour. Everything here is constant or pure.

#include <algorithm>
#include <array>
#include <cstdint>

#include "tk/color.hpp"

namespace tegul::ui {

// An opaque colour from 0xRRGGBB.
constexpr tk::Color rgb(std::uint32_t packed, float alpha = 1.0f) {
  return tk::Color::rgb8(static_cast<std::uint8_t>(packed >> 16), static_cast<std::uint8_t>(packed >> 8),
                         static_cast<std::uint8_t>(packed), alpha);
}

// Destructive buttons and items, danger tints, error outlines and texts.
inline constexpr tk::Color danger_red = rgb(0xff5d5d);
inline constexpr tk::Color danger_red_hover = rgb(0xff7474);
inline constexpr tk::Color danger_red_pressed = rgb(0xe85050);
// Text on accent, red or green fills and on the own message bubble.
inline constexpr tk::Color on_accent_text = rgb(0x1c1c1f);
inline constexpr tk::Color success_green = rgb(0x44c795);
inline constexpr tk::Color warning_amber = rgb(0xf0b429);
// The disc behind the presence mark on a profile card without a style.
inline constexpr tk::Color profile_presence_disc = rgb(0x2a3036);
// A role that is not hoisted, on its chip.
inline constexpr tk::Color role_dot_blue = rgb(0x5b8def);
// A person's banner base and note bar colours, picked by the last byte of the id.
inline constexpr std::array<tk::Color, 8> profile_banner_tones = {
    rgb(0x4b3251), rgb(0x1c4732), rgb(0x493b13), rgb(0x034649), rgb(0x593030), rgb(0x233f5b), rgb(0x423658), rgb(0x573222)};
inline constexpr std::array<tk::Color, 8> profile_note_tones = {
    rgb(0x603e68), rgb(0x1b5a3e), rgb(0x5e4b0c), rgb(0x005a5e), rgb(0x723a3b), rgb(0x285077), rgb(0x544272), rgb(0x713e26)};
// Fenced code on its box, in every theme.
inline constexpr tk::Color code_text = rgb(0xb7c0c6);
// The accent the program starts with; its hover and press shades are fixed.
inline constexpr tk::Color default_accent = rgb(0xff7a45);

// The alpha alone multiplied by the factor.
constexpr tk::Color scale_alpha(tk::Color c, float factor) { return {c.r, c.g, c.b, c.a * factor}; }
// Each of red, green and blue moved the fraction t of the way to 1.
constexpr tk::Color lighten(tk::Color c, float t) {
  return {c.r + (1.0f - c.r) * t, c.g + (1.0f - c.g) * t, c.b + (1.0f - c.b) * t, c.a};
}
// Each of red, green and blue moved the fraction t of the way to 0.
constexpr tk::Color darken(tk::Color c, float t) { return {c.r - c.r * t, c.g - c.g * t, c.b - c.b * t, c.a}; }
// Red, green and blue multiplied by the factor, each at most 1.
constexpr tk::Color brighten(tk::Color c, float factor) {
  return {std::min(c.r * factor, 1.0f), std::min(c.g * factor, 1.0f), std::min(c.b * factor, 1.0f), c.a};
}

// The colour families of avatars and server icons without a picture, chosen
// by a tone index 0..7 (taken modulo 8): initials use the light tone on the
// dark one, buttons and chips the mid tone.
struct AvatarTone {
  tk::Color light, mid, dark;
};
inline constexpr std::size_t avatar_tone_count = 8;
// The 8 light tones, then the 8 mid tones, then the 8 dark tones.
inline constexpr std::array<std::uint32_t, 24> avatar_tones = {
    0xf2c5fd, 0xa3eac3, 0xeed592, 0x8ceaef, 0xffc0bf, 0xaaddff, 0xe0cbff, 0xffc5a6,
    0x603e68, 0x1b5a3e, 0x5e4b0c, 0x005a5e, 0x723a3b, 0x285077, 0x544272, 0x713e26,
    0x4b3251, 0x1c4732, 0x493b13, 0x034649, 0x593030, 0x233f5b, 0x423658, 0x573222,
};
constexpr AvatarTone avatar_tone(std::uint8_t index) {
  const std::size_t i = index % avatar_tone_count;
  return {rgb(avatar_tones[i]), rgb(avatar_tones[avatar_tone_count + i]), rgb(avatar_tones[2 * avatar_tone_count + i])};
}

}  // namespace tegul::ui
