#pragma once
// Looks of the call views that the other style groups lack: the swatches of
// the camera backdrops, the dot that tells a camera effect is on, and the
// thin grey line between the two halves of the camera segment.

#include <cstdint>

#include "tk/widget/container.hpp"

namespace tegul::ui {

// Backdrop 0 to 7 as its 14 px round swatch: a gradient from its first
// colour to its second (one colour for the plain ones).
tk::ContainerStyleFn backdrop_swatch_style(std::uint8_t backdrop);
// The accent with a 2 px ring in `panel`, corners 6.
tk::ContainerStyle effect_dot_style(const tk::Theme& theme, tk::ContainerStatus status);
// Grey at 35 %.
tk::ContainerStyle segment_divider_style(const tk::Theme& theme, tk::ContainerStatus status);

}  // namespace tegul::ui
