#pragma once
// Looks of the call views that the other style groups lack: the swatches of
// the camera backdrops, the dot that tells a camera effect is on, and the
// thin grey line between the two halves of the camera segment.

#include <cstdint>

#include "tk/widget/button.hpp"
#include "tk/widget/container.hpp"
#include "tk/widget/text.hpp"

namespace tegul::ui {

// Backdrop 0 to 7 as its 14 px round swatch: a gradient from its first
// colour to its second (one colour for the plain ones).
tk::ContainerStyleFn backdrop_swatch_style(std::uint8_t backdrop);
// The accent with a 2 px ring in `panel`, corners 6.
tk::ContainerStyle effect_dot_style(const tk::Theme& theme, tk::ContainerStatus status);
// Grey at 35 %.
tk::ContainerStyle segment_divider_style(const tk::Theme& theme, tk::ContainerStatus status);

// A choice of the call layout card: the current one on the accent at 0.17,
// the others quiet in `text_muted`, `surface` under the pointer; corners 8.
tk::ButtonStyleFn layout_choice_style(bool current);
// A frame-rate chip: chosen on `selected_row` with an accent line and label,
// else bare in `text` (`hover` under the pointer); corners 10. A disabled
// chip is bare in `text_muted`.
tk::ButtonStyleFn frame_rate_chip_style(bool chosen);
// The chips' tray: `bg_app` on a `border` line, corners 12.
tk::ContainerStyle chip_tray_style(const tk::Theme& theme, tk::ContainerStatus status);
// A share source's preview box: the video backdrop, a `border` line (2 px
// of accent when selected), corners 10.
tk::ContainerStyleFn share_preview_style(bool selected);
// The loading placeholder of a source: the video backdrop, corners 12.
tk::ContainerStyle share_placeholder_style(const tk::Theme& theme, tk::ContainerStatus status);
// A tab of the share picker: `surface_hi` and `text` when selected, else
// bare in `text_muted` with `surface` under the pointer; corners 9.
tk::ButtonStyleFn picker_tab_style(bool selected);
// The status dot of a call: 0 green (connected), 1 amber (reconnecting),
// anything else `text_muted`.
tk::TextStyleFn connection_dot_style(std::uint8_t tone);
// A face of the call's face pile: its ring green while the person speaks,
// else `panel`; corners 0.22 × the ring's side.
tk::ContainerStyleFn facepile_ring_style(bool speaking, float side);
// The "+N" bubble closing the pile: `surface_hi` in a 2 px `panel` line.
tk::ContainerStyleFn facepile_more_style(float side);
// The tile behind an offer's glyph: the accent at 0.13, corners 10.
tk::ContainerStyle accent_icon_tile_style(const tk::Theme& theme, tk::ContainerStatus status);
// A source caption: bold accent when selected.
tk::TextStyle share_caption_selected_style(const tk::Theme& theme);

}  // namespace tegul::ui
