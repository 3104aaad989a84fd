#pragma once
// Button styles for things the user selects: list and navigation rows, tabs,
// chips, option buttons and icon toggles. A selected look holds in every
// status; only the unselected looks react to the pointer.

#include "tk/widget/button.hpp"

namespace tegul::ui {

tk::ButtonStyleFn list_row_button_style(bool selected);
tk::ButtonStyleFn nav_row_button_style(bool selected);
tk::ButtonStyleFn sidebar_nav_button_style(bool selected, bool danger);
tk::ButtonStyleFn notification_row_button_style(bool selected);
tk::ButtonStyleFn icon_toggle_button_style(bool selected);
tk::ButtonStyleFn menu_row_button_style(bool selected);
tk::ButtonStyleFn selectable_chip_button_style(bool selected);
tk::ButtonStyleFn active_icon_button_style(bool active);
tk::ButtonStyleFn pill_choice_button_style(bool selected);
tk::ButtonStyleFn option_button_style(bool selected);
tk::ButtonStyleFn tab_button_style(bool selected);
// Ignores the status entirely.
tk::ButtonStyleFn toggle_chip_button_style(bool selected);
tk::ButtonStyleFn chip_toggle_button_style(bool on);
// A reaction; `mine` when it includes the user's own.
tk::ButtonStyleFn reaction_chip_button_style(bool mine);
// `lit` draws the row as if the pointer were over it.
tk::ButtonStyleFn accent_text_tile_button_style(bool lit);
tk::ButtonStyleFn ghost_icon_button_style(bool lit);
// A bare glyph: `text_muted` at rest; on `surface` in `text` under the pointer; corners 6.
tk::ButtonStyleFn glyph_button_style();
tk::ButtonStyleFn switcher_item_button_style(bool lit);
tk::ButtonStyleFn inbox_row_button_style(bool unread);
tk::ButtonStyleFn status_row_button_style(bool marked);
tk::ButtonStyleFn outlined_row_button_style(float radius);
// The server rail's add tile: `surface` with a `text_muted` glyph; `surface_hi`
// with an accent glyph under the pointer or while `open`; corners 14.
tk::ButtonStyleFn rail_add_style(bool open);

}  // namespace tegul::ui
