#pragma once
// The looks of the server views and the server settings: role colours and
// their dots, the accent-lined input boxes, the tiles of the create-server
// form and of the quick switcher, the edit badge over a picture, the danger
// boxes and buttons of the ownership and deletion sections, the stat tiles
// and the notifications inbox panel with its tabs.

#include <cstdint>
#include <optional>

#include "tk/widget/button.hpp"
#include "tk/widget/container.hpp"

namespace tegul::ui {

// The colour of a role without a colour of its own, by the index 0..7 (taken
// modulo 8): its own tone in the dark appearances, halved in the light ones.
tk::Color role_fallback_color(std::uint8_t index, const tk::Theme& theme);
// A role's colour as a style reads it: the parsed colour, else the fallback.
struct RoleColor {
  std::optional<tk::Color> parsed;
  std::uint8_t fallback = 0;
  tk::Color resolve(const tk::Theme& theme) const { return parsed ? *parsed : role_fallback_color(fallback, theme); }
  friend bool operator==(const RoleColor&, const RoleColor&) = default;
};
// A filled circle of the role's colour, `size` across.
tk::ContainerStyleFn role_dot_style(RoleColor color, float size);
// A preset role colour's swatch: the colour, a 2 px `text` ring when chosen; corners 11.
tk::ButtonStyleFn role_preset_swatch_style(tk::Color color, bool selected);

// An input's box: `bg_app` on a 1 px accent line, corners `radius`.
tk::ContainerStyleFn accent_input_box_style(float radius);
// The same on a `border` line.
tk::ContainerStyleFn quiet_input_box_style(float radius);

// A server's starting template: the accent at 10 % on an accent line when
// chosen, else `bg_app` (`surface_hi` under the pointer) on `border`; corners 12.
tk::ButtonStyleFn template_tile_style(bool selected);
// A quick-switcher tile: the dark tone of the index, content in `text`, corners 12.
tk::ContainerStyleFn identity_tile_style(std::uint8_t index);
// The small badge at a picture's corner that says it can be changed: the
// accent on a 1 px `panel` line, corners 8, its glyph dark.
tk::ContainerStyle edit_badge_style(const tk::Theme& theme, tk::ContainerStatus status);

// The warning boxes of the ownership and deletion sections: `danger_soft`, corners 12.
tk::ContainerStyle danger_soft_box_style(const tk::Theme& theme, tk::ContainerStatus status);
// The red button of those sections: corners 12, faded while disabled.
tk::ButtonStyle danger_section_button_style(const tk::Theme& theme, tk::ButtonStatus status);
// The delete button before the server's name is typed: `raised` with `text`,
// both at 42 %, corners 8.
tk::ButtonStyle inert_section_button_style(const tk::Theme& theme, tk::ButtonStatus status);
// A counter of the server settings' side panel: `bg_app` on `border`, corners 10.
tk::ContainerStyle stat_tile_style(const tk::Theme& theme, tk::ContainerStatus status);
// The server settings' close button: a `border` ring, `text_muted`, `text` under the pointer.
tk::ButtonStyle ring_close_button_style(const tk::Theme& theme, tk::ButtonStatus status);
// The channel list of the server settings: a channel's row on `bg_app` with a `border` line, corners 12.
tk::ContainerStyle channel_card_style(const tk::Theme& theme, tk::ContainerStatus status);

// The notifications inbox: the panel (`raised` on `raised_edge`, corners 16,
// a deep shadow in rich graphics), the tray of its filter tabs and a tab.
tk::ContainerStyle inbox_panel_style(const tk::Theme& theme, tk::ContainerStatus status);
tk::ContainerStyle tab_tray_style(const tk::Theme& theme, tk::ContainerStatus status);
tk::ButtonStyleFn filter_tab_style(bool selected);
// The badge at an inbox row's avatar: the fixed colour of the entry's kind
// (0 request, 1 accepted, 2 mention, 3 missed call, 4 added to a group,
// 5 reaction) on a `panel` ring, its glyph dark; corners 10.
tk::ContainerStyleFn inbox_badge_style(std::uint8_t kind);
// The inbox's action buttons: the accent when primary, else a quiet `surface`; corners 8.
tk::ButtonStyleFn soft_button_style(bool primary);

}  // namespace tegul::ui
