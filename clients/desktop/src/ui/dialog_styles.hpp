#pragma once

#include <cstdint>
// The dialog kit's looks: the dimmed backdrop behind a dialog, the dialog
// card, the quiet well inside it (quotes, account cards, settings titles),
// the small floating card, the tooltip box, and the bare text field that
// sits inside a styled box of its own.

#include <cstdint>

#include "tk/widget/button.hpp"
#include "tk/widget/container.hpp"
#include "tk/widget/text_input.hpp"

namespace tegul::ui {

// The full-window dimming behind a dialog: #050607 at 72 % over the dark
// palettes and at 38 % over the light ones.
tk::ContainerStyle backdrop_style(const tk::Theme& theme, tk::ContainerStatus status);
// The dialog card: `panel` on a `border` line, corners 16.
tk::ContainerStyle dialog_card_style(const tk::Theme& theme, tk::ContainerStatus status);
// A well inside a card: `bg_app` on a `border` line, corners 12.
tk::ContainerStyle card_well_style(const tk::Theme& theme, tk::ContainerStatus status);
// A rounded field around a bare input: `surface` on a `border` line, corners 14.
tk::ContainerStyle rounded_field_style(const tk::Theme& theme, tk::ContainerStatus status);
// A rounded field on the page's fill: `bg_app` on a `border` line, corners
// 14 (the caption of files to send).
tk::ContainerStyle rounded_well_style(const tk::Theme& theme, tk::ContainerStatus status);
// A row of a dialog's list: no background, `surface_hi` under the pointer;
// `text`; corners 8.
tk::ButtonStyle dialog_list_row_button_style(const tk::Theme& theme, tk::ButtonStatus status);
// Initials standing in for a conversation's picture: the mid tone of the
// avatar colours behind `text`, corners 12.
tk::ContainerStyleFn initials_tile_style(std::uint8_t tone);
// Tooltip cards and small floating cards: `panel` on a `border` line,
// corners 8, a light shadow in rich graphics (the tooltip box's look).
tk::ContainerStyle small_card_style(const tk::Theme& theme, tk::ContainerStatus status);
// A tooltip: `surface_hi` on a `border` line, corners 7, `text_muted` text.
tk::ContainerStyle tooltip_style(const tk::Theme& theme, tk::ContainerStatus status);
// A field with no box of its own: the value in `text`, placeholder and
// icon in `text_muted`, the selection in the accent at 35 %.
tk::TextInputStyle bare_input_style(const tk::Theme& theme, tk::TextInputStatus status);
// The box of a dialog's field, corners 14 on a 1 px line: `border` when
// plain, the accent when emphasised, red when the value is refused.
enum class FieldFrame : std::uint8_t { plain, emphasised, refused };
tk::ContainerStyleFn field_frame_style(FieldFrame frame);
// A bar of the password strength meter, corners 2: `surface_hi` when
// unlit, else red for a short, amber for a weak and green for a good or
// strong password (levels 1 to 4).
tk::ContainerStyleFn strength_bar_style(std::uint8_t lit_level);

}  // namespace tegul::ui
