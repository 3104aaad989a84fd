#pragma once
// Container styles on fixed colours: dark scrims and labels over pictures,
// video and the whole window, the camera preview's placeholder shapes, red
// and green notices and badges, white tiles, the tooltip box and the login
// form's error box. They look the same in every palette except where a
// palette slot is named.

#include "tk/widget/container.hpp"

namespace tegul::ui {

tk::ContainerStyle viewer_hint_bar_style(const tk::Theme& theme, tk::ContainerStatus status);
tk::ContainerStyle video_loading_badge_style(const tk::Theme& theme, tk::ContainerStatus status);
tk::ContainerStyle viewer_stage_style(const tk::Theme& theme, tk::ContainerStatus status);
tk::ContainerStyle video_tile_style(const tk::Theme& theme, tk::ContainerStatus status);
tk::ContainerStyle video_label_style(const tk::Theme& theme, tk::ContainerStatus status);
tk::ContainerStyle file_tile_overlay_style(const tk::Theme& theme, tk::ContainerStatus status);
tk::ContainerStyle camera_status_chip_style(const tk::Theme& theme, tk::ContainerStatus status);
// The 110 × 110 head of the camera placeholder, and the box that holds it.
tk::ContainerStyle camera_placeholder_head_style(const tk::Theme& theme, tk::ContainerStatus status);
tk::ContainerStyle camera_placeholder_box_style(const tk::Theme& theme, tk::ContainerStatus status);
tk::ContainerStyle call_alert_badge_style(const tk::Theme& theme, tk::ContainerStatus status);
tk::ContainerStyle online_dot_style(const tk::Theme& theme, tk::ContainerStatus status);
tk::ContainerStyle success_pill_style(const tk::Theme& theme, tk::ContainerStatus status);
tk::ContainerStyle success_notice_style(const tk::Theme& theme, tk::ContainerStatus status);
tk::ContainerStyle danger_notice_style(const tk::Theme& theme, tk::ContainerStatus status);
tk::ContainerStyle effect_error_box_style(const tk::Theme& theme, tk::ContainerStatus status);
tk::ContainerStyle white_tile_style(const tk::Theme& theme, tk::ContainerStatus status);
tk::ContainerStyle white_panel_style(const tk::Theme& theme, tk::ContainerStatus status);

// Tooltip boxes: `panel` on a `border` line, corners 8, a light shadow in
// rich graphics.
tk::ContainerStyle tooltip_box_style(const tk::Theme& theme, tk::ContainerStatus status);
// The login form's error box: a red tint on a faint red line.
tk::ContainerStyle login_error_style(const tk::Theme& theme, tk::ContainerStatus status);

}  // namespace tegul::ui
