#pragma once
// The toolkit's theme of each window, tied to the program's palettes: the
// product theme that carries the accent as its primary colour, and the
// overlay's theme over a fully transparent background.

#include "settings/values.hpp"
#include "tk/color.hpp"
#include "tk/theme.hpp"

namespace tegul::ui {

// The colour of an accent choice.
tk::Color accent_color(settings::Accent accent);

// "Tegul": background and text of the current palette, the accent as
// primary, and the fixed success, warning and danger colours. Made anew on
// every call, so it follows the palette in force.
tk::Theme product_toolkit_theme(tk::Color accent);

// "Tegul sobreposição": as the product theme over a fully transparent
// background, for the in-game overlay window.
tk::Theme overlay_toolkit_theme(tk::Color accent);

}  // namespace tegul::ui
