#pragma once
// The looks of the toolkit's controls in the program's palettes: check
// boxes, switches, drop-down lists and their menus. Sliders take the accent
// slider style (accent_styles.hpp).

#include "tk/widget/checkbox.hpp"
#include "tk/widget/pick_list.hpp"
#include "tk/widget/toggler.hpp"

namespace tegul::ui {

// An accent box with a dark mark when checked; a `text_muted` outline
// otherwise (the look of `checkbox_box_style`).
tk::CheckboxStyle checkbox_style(const tk::Theme& theme, tk::CheckboxStatus status);
// An accent track when on, `surface_hi` when off; the knob in `knob`.
tk::TogglerStyle toggler_style(const tk::Theme& theme, tk::TogglerStatus status);
// A drop-down list's field, like a text field.
tk::PickListStyle pick_list_style(const tk::Theme& theme, tk::PickListStatus status);
// Its open menu: a raised panel, the highlighted entry tinted in the accent.
tk::MenuStyle pick_list_menu_style(const tk::Theme& theme);

}  // namespace tegul::ui
