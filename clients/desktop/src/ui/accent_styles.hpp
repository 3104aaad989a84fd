#pragma once
// Styles drawn in the accent, the theme's primary colour: a text button,
// tags, dots and tinted boxes. Their neutral parts follow the palette.

#include "tk/widget/button.hpp"
#include "tk/widget/container.hpp"
#include "tk/widget/slider.hpp"

namespace tegul::ui {

// Accent text; a faint accent background only while hovered.
tk::ButtonStyle accent_text_button_style(const tk::Theme& theme, tk::ButtonStatus status);
tk::ContainerStyle accent_tag_style(const tk::Theme& theme, tk::ContainerStatus status);
tk::ContainerStyle accent_bordered_dot_style(const tk::Theme& theme, tk::ContainerStatus status);
// A 4 px rail, the accent before the handle and `surface_hi` after it; a
// round handle of radius 8 in `knob`.
tk::SliderStyle accent_slider_style(const tk::Theme& theme, tk::SliderStatus status);
// The same slider greyed out, for a setting that does nothing in this mode.
tk::SliderStyle dimmed_slider_style(const tk::Theme& theme, tk::SliderStatus status);
tk::ContainerStyle accent_tint_box_style(const tk::Theme& theme, tk::ContainerStatus status);
tk::ContainerStyle accent_callout_style(const tk::Theme& theme, tk::ContainerStatus status);

}  // namespace tegul::ui
