#pragma once
// The styles of action buttons: the primary (accent) button, the neutral
// secondary button, destructive and accept buttons, tinted and outlined
// buttons, colour swatches, menu items and text links. Styles with captured
// values return the function to attach.

#include <cstdint>
#include <optional>

#include "tk/widget/button.hpp"

namespace tegul::ui {

// The accent fill: lighter under the pointer, darker pressed, faded when
// disabled; the program's default accent has fixed hover and press shades.
tk::ButtonStyleFn primary_button_style(float radius);
// The neutral button; `danger` draws its label red in every status.
tk::ButtonStyleFn secondary_button_style(bool danger);
tk::ButtonStyleFn secondary_radius_button_style(float radius);
tk::ButtonStyle danger_button_style(const tk::Theme& theme, tk::ButtonStatus status);
tk::ButtonStyle danger_button_large_style(const tk::Theme& theme, tk::ButtonStatus status);
tk::ButtonStyleFn section_action_button_style(bool danger);
tk::ButtonStyle success_button_style(const tk::Theme& theme, tk::ButtonStatus status);
tk::ButtonStyleFn tone_button_style(std::uint8_t tone);
tk::ButtonStyleFn call_control_button_style(bool danger);
tk::ButtonStyle overlay_hover_button_style(const tk::Theme& theme, tk::ButtonStatus status);
tk::ButtonStyleFn segment_end_button_style(bool active);

tk::ButtonStyleFn tinted_button_style(bool danger, bool accent_tint);
tk::ButtonStyleFn outlined_action_button_style(bool lit);
tk::ButtonStyleFn accent_toggle_button_style(bool on);
tk::ButtonStyleFn outline_text_button_style(bool accent_tint);
tk::ButtonStyleFn mode_tile_button_style(bool selected);
// A tile among choices: `selected_row` on an accent line when chosen, else
// nothing at rest and `hover` under the pointer; corners 10.
tk::ButtonStyleFn choice_tile_button_style(bool selected);

tk::ButtonStyleFn accent_swatch_button_style(tk::Color color, bool selected);
// The colour as 0xRRGGBB.
tk::ButtonStyleFn role_swatch_button_style(std::uint32_t packed, bool selected);
tk::ButtonStyleFn colour_swatch_button_style(tk::Color color, bool selected);
tk::ButtonStyleFn swatch_frame_button_style(std::optional<tk::Color> color);

tk::ButtonStyleFn menu_item_button_style(bool danger);
tk::ButtonStyleFn menu_text_button_style(bool danger);
tk::ButtonStyleFn ghost_button_style(bool danger);
tk::ButtonStyleFn link_button_style(bool accent_tint);

// The accent fill of the primary button for a status (shared with the
// accent buttons of the more-button styles).
tk::Color accent_fill(tk::Color accent, tk::ButtonStatus status);

}  // namespace tegul::ui
