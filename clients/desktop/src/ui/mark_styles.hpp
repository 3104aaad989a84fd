#pragma once
// More container styles with captured values: call and avatar tiles,
// swatches, meter bars, highlight frames, and the small marks that take the
// accent from the theme (radio rings and dots, check boxes, selection rings).

#include <cstdint>
#include <functional>

#include "tk/widget/container.hpp"

namespace tegul::ui {

// A participant's tile: `border` 1 px, or `success_green` 2 px while speaking.
tk::ContainerStyleFn call_tile_frame_style(tk::Color background, float radius, bool speaking);
tk::ContainerStyleFn speaking_tile_style(float size, bool speaking);
tk::ContainerStyleFn avatar_ring_tile_style(float size);
tk::ContainerStyleFn left_rounded_fill_style(tk::Color color);
tk::ContainerStyleFn tinted_row_style(tk::Color color);
tk::ContainerStyleFn colour_swatch_style(std::uint8_t red, std::uint8_t green, std::uint8_t blue);
tk::ContainerStyleFn gradient_swatch_style(tk::Color first, tk::Color second);
tk::ContainerStyleFn computed_fill_style(std::function<tk::Color(const tk::Theme&)> color, float radius);
tk::ContainerStyleFn level_bar_style(bool lit);
tk::ContainerStyleFn jump_highlight_style(bool highlighted);
tk::ContainerStyle accent_dot_style(const tk::Theme& theme, tk::ContainerStatus status);
tk::ContainerStyleFn radio_ring_style(bool selected);
tk::ContainerStyleFn checkbox_box_style(bool checked);
// Keeps a transparent 2 px ring when not selected, so selecting shifts nothing.
tk::ContainerStyleFn selection_ring_style(bool selected);
tk::ContainerStyleFn accent_chip_style(bool on);

}  // namespace tegul::ui
