#pragma once
// The conversation's own looks: the jump button, the composer's input and
// buttons, the top bar's bell and the bubbles of waiting messages. Message bubbles, quoted
// replies and lit rows are in captured_styles.hpp, cards in card_styles.hpp.

#include "tk/widget/button.hpp"
#include "tk/widget/container.hpp"
#include "tk/widget/text_input.hpp"

namespace tegul::ui {

// The jump-to-newest card: `surface_hi` on a `border` line, corners 6.
tk::ContainerStyle jump_card_style(const tk::Theme& theme, tk::ContainerStatus status);
// A quiet button: no background and `text_muted` at rest; `surface` and
// `text` under the pointer; corners as given.
tk::ButtonStyleFn quiet_button_style(float radius);
// The composer's inputs: no background or line in any state; the value in
// `text`, placeholder and icon in `text_muted`, selection the accent at 0.35.
tk::TextInputStyle composer_input_style(const tk::Theme& theme, tk::TextInputStatus status);
// The attach button: `surface_hi`, `chip_hover` under the pointer or when
// active; the glyph in `text`, the accent when active; corners 8.
tk::ButtonStyleFn composer_attach_button_style(bool active);
// The composer's GIF button and the top bar's bell: the label and a 1.5 px
// line in `text_muted`, `text` under the pointer, the accent when active;
// corners 7.
tk::ButtonStyleFn outlined_glyph_button_style(bool active);
// A waiting message's bubble: the own accent gradient at 0.55 with dark
// text, or no fill on a 1.5 px red line once sending failed; the top right
// corner 18 for the first of a run, else 8.
tk::ContainerStyleFn queued_bubble_style(bool first_of_run, bool failed);
// A bare glyph: `text_muted`, `text` under the pointer, the accent when active.
tk::ButtonStyleFn composer_glyph_button_style(bool active);
// A suggested first message: the accent's text on a 1.5 px accent line,
// the accent at 0.16 under the pointer; corners 8.
tk::ButtonStyle suggestion_chip_style(const tk::Theme& theme, tk::ButtonStatus status);
// A button of a row's hover bar: `surface`, `surface_hi` under the pointer
// or while selected; content in `text`; a 1 px line in `border`; corners 10.
tk::ButtonStyleFn hover_action_button_style(bool selected);
// The find bar's box: `bg_app` on a 1 px accent line, corners 14.
tk::ContainerStyle find_box_style(const tk::Theme& theme, tk::ContainerStatus status);
// A tab of the picker: `selected_row` on a `selected_edge` line with the
// text in `accent_soft` while selected; else `text_muted` on a `border`
// line, `surface` under the pointer; corners 13.
tk::ButtonStyleFn picker_tab_button_style(bool selected);
// The undo of the channel-move notice: `accent_soft`, a lighter orange
// under the pointer, no background.
tk::ButtonStyle move_undo_button_style(const tk::Theme& theme, tk::ButtonStatus status);
// A GIF's play/pause badge over its picture: a white glyph on a dark veil,
// so it reads on any picture; `surface` and `text` under the pointer; corners 6.
tk::ButtonStyle media_badge_button_style(const tk::Theme& theme, tk::ButtonStatus status);

}  // namespace tegul::ui
