#pragma once
// Container styles whose look depends on a value the view captures when it
// attaches them: a colour, a size, a flag, a tone index of `avatar_tones` or
// a card description. Each returns the style function to attach; it keeps a
// copy of the values and ignores the container status.

#include <cstdint>
#include <optional>

#include "tk/widget/container.hpp"

namespace tegul::ui {

// The look of a profile card or card preset.
struct CardLook {
  std::uint8_t kind = 0;  // 1: the custom colours below; anything else: the default look
  tk::Color background;
  tk::Color border_color;
  float border_width = 0;
  float radius = 0;
  bool flat = false;  // no shadow
  friend bool operator==(const CardLook&, const CardLook&) = default;
};

// The accent (or red when `danger`) at 0.13 behind a settings icon.
tk::ContainerStyleFn tone_icon_box_style(bool danger);
// A field's box on `bg_app`: an accent line, red when `problem`, corners 14.
tk::ContainerStyleFn accent_field_box_style(bool problem);
tk::ContainerStyleFn circle_swatch_style(tk::Color color, float size);
tk::ContainerStyleFn ring_outline_style(float alpha, float size);
tk::ContainerStyleFn layout_thumb_style(bool selected);
tk::ContainerStyleFn profile_tag_style(std::uint8_t kind);
tk::ContainerStyleFn top_rounded_fill_style(tk::Color color, float radius);
tk::ContainerStyleFn speaking_ring_style(bool speaking);
tk::ContainerStyleFn tile_speaking_style(tk::Color color, bool speaking);
tk::ContainerStyleFn tile_fill_style(tk::Color color);
tk::ContainerStyleFn channel_row_style(bool selected, bool plain, bool hovered, bool marked);
tk::ContainerStyleFn crop_frame_style(float corner_size);
tk::ContainerStyleFn share_preview_style(std::optional<tk::Color> color);
tk::ContainerStyleFn colour_card_style(tk::Color color);
tk::ContainerStyleFn choice_card_style(std::optional<tk::Color> color);
tk::ContainerStyleFn optional_fill_style(std::optional<tk::Color> color);
tk::ContainerStyleFn top_rounded_banner_style(tk::Color color);
tk::ContainerStyleFn optional_swatch_style(std::optional<tk::Color> color);
tk::ContainerStyleFn effect_tile_style(bool selected, bool ringed);
// No box: only the text colour.
tk::ContainerStyleFn coloured_text_style(tk::Color color);
tk::ContainerStyleFn card_preset_style(CardLook look);
tk::ContainerStyleFn colour_fill_style(tk::Color color);
// The colour with corners of half the height: a pill, or a dot when square.
tk::ContainerStyleFn rounded_fill_style(tk::Color color, float height);
tk::ContainerStyleFn speaker_avatar_style(float size, float alpha, std::uint8_t tone, bool speaking);
tk::ContainerStyleFn speaker_plate_style(float alpha, float radius);
tk::ContainerStyleFn server_banner_fill_style(tk::Color color);
// The scrim behind modal layers at `factor` of its full strength.
tk::ContainerStyleFn modal_scrim_factor_style(float factor);
tk::ContainerStyleFn small_colour_fill_style(tk::Color color);
tk::ContainerStyleFn reply_tint_style(bool dark);
// A chat message: nothing when `plain`; the own message on the fixed orange
// gradient; others on `surface_hi`. `full_corner` rounds the top corner on
// the author's side fully.
tk::ContainerStyleFn message_bubble_style(bool plain, bool own, bool full_corner);
tk::ContainerStyleFn reply_bar_style(bool on_accent);
// A profile card: the custom colours of a kind-1 look, else the fallback's look.
tk::ContainerStyleFn profile_card_style(CardLook look, tk::ContainerStyleFn fallback);
// Initials on an avatar without a picture: the light tone on the dark one.
tk::ContainerStyleFn avatar_initials_style(float size, std::uint8_t tone);
// A server's initials tile: the light tone on the mid one, corners 0.22 × size.
tk::ContainerStyleFn initials_color_style(float size, std::uint8_t tone);
tk::ContainerStyleFn optional_surface_style(bool shown);
tk::ContainerStyleFn tone_chip_style(std::uint8_t tone);
tk::ContainerStyleFn tone_banner_style(std::uint8_t tone);

}  // namespace tegul::ui
