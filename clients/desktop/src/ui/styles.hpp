#pragma once
// The container and button styles of the application's own full-window
// screens, read from the palette in force at every call.

#include "tk/widgets.hpp"

namespace tegul::ui {

// The window's own background: `bg_app`, see-through by the glass amount
// while a chat background shows.
tk::ContainerStyle app_background_style(const tk::Theme& theme, tk::ContainerStatus status);

// A card on `bg_app` with a 1 px `border` line and corners of 14.
tk::ContainerStyle outlined_card_style(const tk::Theme& theme, tk::ContainerStatus status);

// The accent button: the theme's primary colour, 14 % lighter when hovered,
// 9 % darker when pressed, at 42 % when it cannot be pressed.
tk::ButtonStyleFn primary_button_style(float radius);

// A colour slot of the palette in force.
tk::Color text_color();
tk::Color text_muted_color();

}  // namespace tegul::ui
