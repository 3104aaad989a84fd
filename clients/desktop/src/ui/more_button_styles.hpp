#pragma once
// The program's accent button, accent outline and soft accent buttons,
// neutral, outline, row, link, danger and dark overlay buttons, and the
// buttons of the call bar and the media controls.

#include <cstdint>

#include "tk/widget/button.hpp"

namespace tegul::ui {

// The filled accent button of a view's main action: the primary fill with a
// 1 px accent line (kept at full strength when disabled), corners 6.
tk::ButtonStyle accent_button_style(const tk::Theme& theme, tk::ButtonStatus status);
tk::ButtonStyle soft_accent_button_style(const tk::Theme& theme, tk::ButtonStatus status);
tk::ButtonStyle accent_outline_button_style(const tk::Theme& theme, tk::ButtonStatus status);
// The primary look with corners 7 while selected, else a neutral fill.
tk::ButtonStyleFn selectable_neutral_button_style(bool selected);
// The primary look with corners 8 while selected, else a quiet chip.
tk::ButtonStyleFn chip_select_button_style(bool selected);
// The active icon look when `use_toggle` (active = `flag`), else the tinted
// look (danger = kind 1, accent tint = `flag`).
tk::ButtonStyleFn call_control_choice_style(bool use_toggle, bool flag, std::uint8_t kind);
tk::ButtonStyle menu_quick_button_style(const tk::Theme& theme, tk::ButtonStatus status);
tk::ButtonStyle option_card_button_style(const tk::Theme& theme, tk::ButtonStatus status);
tk::ButtonStyle floating_control_button_style(const tk::Theme& theme, tk::ButtonStatus status);
tk::ButtonStyle outline_button_style(const tk::Theme& theme, tk::ButtonStatus status);
tk::ButtonStyle neutral_frame_button_style(const tk::Theme& theme, tk::ButtonStatus status);
tk::ButtonStyle muted_frame_button_style(const tk::Theme& theme, tk::ButtonStatus status);
tk::ButtonStyle row_button_style(const tk::Theme& theme, tk::ButtonStatus status);
tk::ButtonStyle accent_link_button_style(const tk::Theme& theme, tk::ButtonStatus status);
tk::ButtonStyle dark_glass_button_style(const tk::Theme& theme, tk::ButtonStatus status);
tk::ButtonStyle danger_filled_button_style(const tk::Theme& theme, tk::ButtonStatus status);
tk::ButtonStyle danger_text_button_style(const tk::Theme& theme, tk::ButtonStatus status);
tk::ButtonStyle leave_call_button_style(const tk::Theme& theme, tk::ButtonStatus status);

// The login form's main button: the accent button without its line, corners 10.
tk::ButtonStyle login_submit_style(const tk::Theme& theme, tk::ButtonStatus status);
// The link under the login form: `accent_soft`, `text` while hovered.
tk::ButtonStyle login_switch_link_style(const tk::Theme& theme, tk::ButtonStatus status);

}  // namespace tegul::ui
