#pragma once
// The toolkit's theme of each window, tied to the program's palettes: the
// product theme that carries the accent as its primary colour, the overlay's
// theme over a fully transparent background, and scoped themes that give a
// subtree an appearance of its own (theme previews, showcase frames).

#include "settings/values.hpp"
#include "tk/color.hpp"
#include "tk/theme.hpp"
#include "ui/palette.hpp"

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

// The product theme of an appearance of its own: its background and text
// come from that appearance's palette, and every style drawn under it (put
// in force with tk::themer) reads that appearance instead of the process's.
tk::Theme scoped_theme(const Appearance& appearance, tk::Color accent);

}  // namespace tegul::ui
