#pragma once
// Backgrounds, frames, cards and panels coloured from the palette in force,
// with a few `danger_red` borders and drop shadows that exist only in the
// rich graphics mode: the application shell, the chat root and its panels,
// the settings pages, the call view, dialogs, notices and the login card.

#include "tk/widget/container.hpp"

namespace tegul::ui {

// The base layer of the window: `bg_app`, see-through by the glass amount
// while a background picture shows behind the chat screen.
tk::ContainerStyle app_glass_background_style(const tk::Theme& theme, tk::ContainerStatus status);
// Full pages: `bg_app`, fully transparent while a background picture shows.
tk::ContainerStyle page_background_style(const tk::Theme& theme, tk::ContainerStatus status);
// No look at all, stated explicitly.
tk::ContainerStyle plain_container_style(const tk::Theme& theme, tk::ContainerStatus status);
tk::ContainerStyle base_fill_style(const tk::Theme& theme, tk::ContainerStatus status);
tk::ContainerStyle base_card_style(const tk::Theme& theme, tk::ContainerStatus status);
tk::ContainerStyle hairline_card_style(const tk::Theme& theme, tk::ContainerStatus status);
tk::ContainerStyle notification_card_style(const tk::Theme& theme, tk::ContainerStatus status);
tk::ContainerStyle picker_frame_style(const tk::Theme& theme, tk::ContainerStatus status);
tk::ContainerStyle code_block_style(const tk::Theme& theme, tk::ContainerStatus status);
tk::ContainerStyle error_card_style(const tk::Theme& theme, tk::ContainerStatus status);
tk::ContainerStyle dim_panel_style(const tk::Theme& theme, tk::ContainerStatus status);
tk::ContainerStyle shadowed_panel_style(const tk::Theme& theme, tk::ContainerStatus status);
tk::ContainerStyle dialog_card_top_edge_style(const tk::Theme& theme, tk::ContainerStatus status);
tk::ContainerStyle dialog_card_top_fill_style(const tk::Theme& theme, tk::ContainerStatus status);
tk::ContainerStyle surface_tile_style(const tk::Theme& theme, tk::ContainerStatus status);
tk::ContainerStyle surface_frame_style(const tk::Theme& theme, tk::ContainerStatus status);
tk::ContainerStyle surface_panel_style(const tk::Theme& theme, tk::ContainerStatus status);
tk::ContainerStyle group_tag_style(const tk::Theme& theme, tk::ContainerStatus status);
tk::ContainerStyle thick_outline_style(const tk::Theme& theme, tk::ContainerStatus status);
tk::ContainerStyle outline_caption_style(const tk::Theme& theme, tk::ContainerStatus status);
tk::ContainerStyle muted_mark_style(const tk::Theme& theme, tk::ContainerStatus status);
tk::ContainerStyle well_box_style(const tk::Theme& theme, tk::ContainerStatus status);
tk::ContainerStyle danger_zone_style(const tk::Theme& theme, tk::ContainerStatus status);
tk::ContainerStyle floating_panel_style(const tk::Theme& theme, tk::ContainerStatus status);
// Cards floating over the screen with no backdrop (an incoming call, a new
// friend, the choice of a username): `panel` on a `border` line, corners 13,
// a light shadow in rich graphics.
tk::ContainerStyle floating_card_style(const tk::Theme& theme, tk::ContainerStatus status);
// Menus that hang from a row: `raised` on a `raised_edge` line, corners 16,
// a deep shadow in rich graphics except over the light palettes.
tk::ContainerStyle floating_menu_style(const tk::Theme& theme, tk::ContainerStatus status);
// A person's profile card without a style of its own: `raised` on its edge
// line, corners 16, a deep shadow in rich graphics.
tk::ContainerStyle profile_card_default_style(const tk::Theme& theme, tk::ContainerStatus status);
tk::ContainerStyle raised_notice_style(const tk::Theme& theme, tk::ContainerStatus status);
tk::ContainerStyle raised_shadow_card_style(const tk::Theme& theme, tk::ContainerStatus status);

// The login card: `bg_app` at 0.88 on a `border` line, corners 22, a deep
// shadow in rich graphics.
tk::ContainerStyle login_card_style(const tk::Theme& theme, tk::ContainerStatus status);

}  // namespace tegul::ui
