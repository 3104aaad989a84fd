#pragma once
// The frameless main window's own caption buttons and the two small marks
// they draw (the minimise bar and the maximise square).

#include <cstdint>

#include "tk/widget/button.hpp"
#include "tk/widget/container.hpp"

namespace tegul::ui {

// No border, corners 8; at rest and disabled no fill and `text_muted`
// content; under the pointer or held down, kind 0 shows `surface_hi` with
// `text`, kind 1 (close) the close red with white.
tk::ButtonStyleFn window_control_button_style(std::uint8_t kind);
// The minimise bar: filled with the caption marks' grey on the dark
// palettes, with `text_muted` on the light ones.
tk::ContainerStyle window_mark_fill_style(const tk::Theme& theme, tk::ContainerStatus status);
// The maximise square: a 1.5 px outline in that colour, corners 2, no fill.
tk::ContainerStyle window_mark_outline_style(const tk::Theme& theme, tk::ContainerStatus status);

}  // namespace tegul::ui
