/*
 * Builds container looks from fixed colours over a few shared helpers. Each function returns a
 * fresh value and keeps no state, and the status is ignored, so these boxes look the same hovered
 * or not. The few that name a palette slot look it up through the theme, so a subtree that carries
 * its own appearance gets its own colours.
 */
#include "ui/overlay_styles.hpp"

#include "ui/style_parts.hpp"

namespace tegul::ui {

using namespace parts;
using tk::Color;
using tk::ContainerStatus;
using tk::ContainerStyle;
using tk::Theme;

namespace {

constexpr Color black = Color::black();
constexpr Color white = Color::white();
constexpr Color stage = rgb(0x0b0d10);
constexpr Color smoke = rgb(0x0e1013);

// A box with rounded corners and no border line. Leaving `text` out passes nullopt on, so the
// style names no text colour of its own.
ContainerStyle fill(Color background, float radius, std::optional<Color> text = std::nullopt) {
  return box(background, corners(radius), text);
}

}  // namespace

ContainerStyle viewer_hint_bar_style(const Theme&, ContainerStatus) { return fill(black.with_alpha(0.6f), 14, white); }
ContainerStyle video_loading_badge_style(const Theme&, ContainerStatus) {
  return fill(black.with_alpha(0.6f), 32, white);
}
// The fill is fixed but the line comes from the palette, so only the line changes between light
// and dark.
ContainerStyle viewer_stage_style(const Theme& theme, ContainerStatus) {
  return box(stage, edge(colors_of(theme).border(), 1, 14));
}
ContainerStyle video_tile_style(const Theme&, ContainerStatus) { return fill(stage, 12); }
ContainerStyle video_label_style(const Theme&, ContainerStatus) { return fill(black.with_alpha(0.55f), 7, white); }
ContainerStyle file_tile_overlay_style(const Theme&, ContainerStatus) { return fill(smoke.with_alpha(0.7f), 7, white); }
ContainerStyle camera_status_chip_style(const Theme&, ContainerStatus) { return fill(smoke.with_alpha(0.7f), 14); }
// The radius is half of the head's 110 px side, which makes the square a circle; a change of that
// size needs a new radius here.
ContainerStyle camera_placeholder_head_style(const Theme&, ContainerStatus) { return fill(rgb(0x8a5a44), 55); }
ContainerStyle camera_placeholder_box_style(const Theme&, ContainerStatus) { return fill(rgb(0x5a3a2c), 14); }
ContainerStyle call_alert_badge_style(const Theme&, ContainerStatus) { return fill(danger_red, 6, white); }
// The 2 px ring has the `panel` colour, so on a panel it reads as a gap around the dot rather than
// as a line.
ContainerStyle online_dot_style(const Theme& theme, ContainerStatus) {
  return box(success_green, edge(colors_of(theme).panel(), 2, 9));
}
ContainerStyle success_pill_style(const Theme& theme, ContainerStatus) {
  return fill(colors_of(theme).surface(), 99, success_green);
}
ContainerStyle success_notice_style(const Theme&, ContainerStatus) {
  return box(success_green.with_alpha(0.12f), edge(success_green.with_alpha(0.45f), 1, 12));
}
ContainerStyle danger_notice_style(const Theme&, ContainerStatus) { return fill(danger_red.with_alpha(0.14f), 12); }
ContainerStyle effect_error_box_style(const Theme&, ContainerStatus) {
  return box(danger_red.with_alpha(0.1f), edge(danger_red.with_alpha(0.5f), 1, 12));
}
ContainerStyle white_tile_style(const Theme&, ContainerStatus) { return fill(white, 10); }
ContainerStyle white_panel_style(const Theme&, ContainerStatus) { return fill(white, 14); }

// The appearance is read once and used for both the palette and the shadow, so the two agree even
// if the process-wide values change during the call.
ContainerStyle tooltip_box_style(const Theme& theme, ContainerStatus) {
  const Appearance a = appearance_of(theme);
  const PaletteColors c(a.palette());
  return box(c.panel(), edge(c.border(), 1, 8), std::nullopt, drop_shadow(a, 0.13f, 3, 9));
}

ContainerStyle login_error_style(const Theme&, ContainerStatus) {
  return box(danger_red.with_alpha(0.12f), edge(danger_red.with_alpha(0.5f), 1, 20));
}

}  // namespace tegul::ui
