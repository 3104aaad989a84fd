#pragma once
// Container styles that take nothing from the view: frames, cards, bars,
// dividers and scrims whose every value comes from the palette in force, the
// accent or a fixed colour. Each ignores the container status.

#include <cstdint>

#include "tk/widget/container.hpp"
#include "ui/panel_styles.hpp"

namespace tegul::ui {

// A 1 px box filled with it is a divider line (`border`).
tk::ContainerStyle divider_fill_style(const tk::Theme& theme, tk::ContainerStatus status);
tk::ContainerStyle hairline_fill_style(const tk::Theme& theme, tk::ContainerStatus status);
// `bg_app`, opaque: behind the login screen and the chat root.
tk::ContainerStyle app_background_style(const tk::Theme& theme, tk::ContainerStatus status);
tk::ContainerStyle surface_box_style(const tk::Theme& theme, tk::ContainerStatus status);
// The inner panel of a dialog card, one pixel inside its border.
tk::ContainerStyle dialog_body_style(const tk::Theme& theme, tk::ContainerStatus status);
tk::ContainerStyle border_pill_style(const tk::Theme& theme, tk::ContainerStatus status);
tk::ContainerStyle accent_plain_style(const tk::Theme& theme, tk::ContainerStatus status);
tk::ContainerStyle accent_pill_style(const tk::Theme& theme, tk::ContainerStatus status);
tk::ContainerStyle accent_bar_style(const tk::Theme& theme, tk::ContainerStatus status);
// Marks the selected channel at the row's left end.
tk::ContainerStyle accent_left_tab_style(const tk::Theme& theme, tk::ContainerStatus status);
tk::ContainerStyle accent_left_bar_style(const tk::Theme& theme, tk::ContainerStatus status);
tk::ContainerStyle accent_ring_style(const tk::Theme& theme, tk::ContainerStatus status);
// The scrim behind the chat root's dialogs: darker over the dark palettes.
tk::ContainerStyle modal_scrim_style(const tk::Theme& theme, tk::ContainerStatus status);
tk::ContainerStyle raised_card_style(const tk::Theme& theme, tk::ContainerStatus status);
tk::ContainerStyle warning_banner_style(const tk::Theme& theme, tk::ContainerStatus status);
tk::ContainerStyle accent_dot_ring_style(const tk::Theme& theme, tk::ContainerStatus status);
tk::ContainerStyle grey_veil_style(const tk::Theme& theme, tk::ContainerStatus status);
tk::ContainerStyle selected_card_style(const tk::Theme& theme, tk::ContainerStatus status);
// A dark label over pictures; its text is white in every palette.
tk::ContainerStyle media_label_style(const tk::Theme& theme, tk::ContainerStatus status);
tk::ContainerStyle success_dot_style(const tk::Theme& theme, tk::ContainerStatus status);
tk::ContainerStyle surface_card_style(const tk::Theme& theme, tk::ContainerStatus status);
tk::ContainerStyle panel_card_style(const tk::Theme& theme, tk::ContainerStatus status);
tk::ContainerStyle outline_box_style(const tk::Theme& theme, tk::ContainerStatus status);
tk::ContainerStyle caption_card_style(const tk::Theme& theme, tk::ContainerStatus status);
// Where a file is dropped or chosen: `bg_app` on a `hairline` line, corners 14.
tk::ContainerStyle drop_area_style(const tk::Theme& theme, tk::ContainerStatus status);
tk::ContainerStyle surface_box_small_style(const tk::Theme& theme, tk::ContainerStatus status);
// The frame of whole-window pages: `bg_app` with a `border` line, corners 14.
tk::ContainerStyle app_frame_style(const tk::Theme& theme, tk::ContainerStatus status);
tk::ContainerStyle call_frame_outline_style(const tk::Theme& theme, tk::ContainerStatus status);
tk::ContainerStyle call_frame_fill_style(const tk::Theme& theme, tk::ContainerStatus status);

// A quiet card under tabs and choice groups: `bg_app`, no line, corners 12.
tk::ContainerStyle plain_card_style(const tk::Theme& theme, tk::ContainerStatus status);
// An unread counter: the accent with dark text, corners 9.
tk::ContainerStyle count_pill_style(const tk::Theme& theme, tk::ContainerStatus status);
// A key cap of a shortcut: `surface` on a `border` line, `text_muted` text, corners 6.
tk::ContainerStyle shortcut_keycap_style(const tk::Theme& theme, tk::ContainerStatus status);

// An icon glyph badge: the chip of the kind, its text in the chip's colour.
tk::ContainerStyleFn kind_chip_style(ChipKind kind);

}  // namespace tegul::ui
