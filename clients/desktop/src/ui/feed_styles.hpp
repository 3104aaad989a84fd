#pragma once
// The conversation's own looks: message rows under the pointer, quoted
// replies, cards in the feed, the jump button, the composer's card, input
// and buttons, and the top bar's search box and bell.

#include "tk/widget/button.hpp"
#include "tk/widget/container.hpp"
#include "tk/widget/text_input.hpp"

namespace tegul::ui {

// A message row: `surface` with corners 8 while lit (hovered or its menu
// open), else nothing.
tk::ContainerStyleFn message_row_style(bool lit);
// A quoted reply: white at 0.05 (plain) or black at 0.14 (on an accent
// bubble), corners 8, no line.
tk::ContainerStyleFn quote_box_style(bool on_accent);
// The quoted reply's bar on its left edge: the accent, or the dark text
// colour on an accent bubble; corners 8 on the left only.
tk::ContainerStyleFn quote_edge_style(bool on_accent);
// Cards inside the feed (files, plug-in answers, compact quotes): `surface`
// on a `border` line, corners 8.
tk::ContainerStyle feed_card_style(const tk::Theme& theme, tk::ContainerStatus status);
// The jump-to-newest card: `surface_hi` on a `border` line, corners 6.
tk::ContainerStyle jump_card_style(const tk::Theme& theme, tk::ContainerStatus status);
// A quiet button: no background and `text_muted` at rest; `surface` and
// `text` under the pointer; corners as given.
tk::ButtonStyleFn quiet_button_style(float radius);
// The composer's card: `surface` on a `border` line, corners 14.
tk::ContainerStyle composer_card_style(const tk::Theme& theme, tk::ContainerStatus status);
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
// The top bar's search box: `panel`, `surface` under the pointer, on a
// `border` line, `text_muted` text, corners 17.
tk::ButtonStyle search_box_button_style(const tk::Theme& theme, tk::ButtonStatus status);
// A bare glyph: `text_muted`, `text` under the pointer, the accent when active.
tk::ButtonStyleFn composer_glyph_button_style(bool active);
// A suggested first message: the accent's text on a 1.5 px accent line,
// the accent at 0.16 under the pointer; corners 8.
tk::ButtonStyle suggestion_chip_style(const tk::Theme& theme, tk::ButtonStatus status);

}  // namespace tegul::ui
