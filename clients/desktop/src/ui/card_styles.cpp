/*
 * Turns the theme passed in on each call into finished container looks. The functions read palette
 * slots through the `parts` helpers, hand fill, edge, optional text colour and optional shadow to
 * `box`, and return the result by value. Nothing is kept between calls, so a changed palette shows
 * up the next time a style is evaluated. `framed` and `lifted` carry the two shapes that recur,
 * and a change in either reaches every style built on it. The container status is ignored
 * throughout.
 */
#include "ui/card_styles.hpp"

#include "ui/style_parts.hpp"

namespace tegul::ui {

using namespace parts;
using tk::ContainerStatus;
using tk::ContainerStyle;
using tk::Radius;
using tk::Theme;

namespace {

// `bg_app` on a line of the slot's colour.
ContainerStyle framed(const PaletteColors& c, tk::Color line, float radius) {
  // The line is always 1 wide, so callers vary only its colour and the corners. The colour need
  // not come from the palette: `error_card_style` passes the fixed `danger_red`.
  return box(c.bg_app(), edge(line, 1, radius));
}

// A fill with a 1 px line and, in rich graphics, a drop shadow.
ContainerStyle lifted(const Theme& theme, bool raised, float radius, float alpha, float y, float blur) {
  // One reading of the appearance supplies both the palette and the shadow, so the two cannot
  // disagree within a style.
  const Appearance a = appearance_of(theme);
  const PaletteColors c(a.palette());
  // `raised` switches fill and line as a pair: `raised` with `raised_edge`, or `panel` with
  // `border`. The text colour stays unset; a style that needs one sets it on the result, as
  // `raised_notice_style` does.
  return box(raised ? c.raised() : c.panel(), edge(raised ? c.raised_edge() : c.border(), 1, radius), std::nullopt,
             drop_shadow(a, alpha, y, blur));
}

}  // namespace

ContainerStyle app_glass_background_style(const Theme& theme, ContainerStatus) {
  const Appearance a = appearance_of(theme);
  const tk::Color bg = PaletteColors(a.palette()).bg_app();
  // Only the alpha is scaled, so the tint keeps its hue: an opaque `bg_app` with a glass factor of
  // 0.6 ends at alpha 0.6.
  return box(a.glass_active ? scale_alpha(bg, a.glass_factor()) : bg, {});
}

ContainerStyle page_background_style(const Theme& theme, ContainerStatus) {
  const Appearance a = appearance_of(theme);
  const tk::Color bg = PaletteColors(a.palette()).bg_app();
  // Alpha 0 rather than the glass factor: a page drawn over the window's base layer would
  // otherwise tint the picture a second time.
  return box(a.glass_active ? bg.with_alpha(0) : bg, {});
}

ContainerStyle plain_container_style(const Theme&, ContainerStatus) { return {}; }

ContainerStyle base_fill_style(const Theme& theme, ContainerStatus) {
  return box(colors_of(theme).bg_app(), corners(12));
}

ContainerStyle base_card_style(const Theme& theme, ContainerStatus) {
  const PaletteColors c = colors_of(theme);
  return framed(c, c.border(), 11);
}

ContainerStyle hairline_card_style(const Theme& theme, ContainerStatus) {
  const PaletteColors c = colors_of(theme);
  return framed(c, c.hairline(), 12);
}

ContainerStyle notification_card_style(const Theme& theme, ContainerStatus) {
  const PaletteColors c = colors_of(theme);
  return framed(c, c.raised_edge(), 12);
}

ContainerStyle picker_frame_style(const Theme& theme, ContainerStatus) {
  const PaletteColors c = colors_of(theme);
  return framed(c, c.hairline(), 14);
}

ContainerStyle code_block_style(const Theme& theme, ContainerStatus) {
  const PaletteColors c = colors_of(theme);
  return framed(c, c.border(), 6);
}

ContainerStyle error_card_style(const Theme& theme, ContainerStatus) {
  return framed(colors_of(theme), danger_red, 14);
}

ContainerStyle dim_panel_style(const Theme& theme, ContainerStatus) {
  return box(colors_of(theme).panel().with_alpha(0.55f), corners(10));
}

ContainerStyle shadowed_panel_style(const Theme& theme, ContainerStatus) {
  // The same shadow as `floating_card_style`; only the corners differ, 14 here and 13 there.
  return lifted(theme, false, 14, 0.12f, 4, 14);
}

ContainerStyle dialog_card_top_edge_style(const Theme& theme, ContainerStatus) {
  return box(colors_of(theme).raised_edge(), corners(Radius(11, 11, 0, 0)));
}

ContainerStyle dialog_card_top_fill_style(const Theme& theme, ContainerStatus) {
  // One less than the 11 of `dialog_card_top_edge_style`, so the curves stay parallel when this
  // fill sits 1 px inside that edge. Change the two radii together.
  return box(colors_of(theme).panel(), corners(Radius(10, 10, 0, 0)));
}

ContainerStyle surface_tile_style(const Theme& theme, ContainerStatus) {
  const PaletteColors c = colors_of(theme);
  return box(c.surface(), edge(c.border(), 1, 10));
}

ContainerStyle surface_frame_style(const Theme& theme, ContainerStatus) {
  const PaletteColors c = colors_of(theme);
  return box(c.surface(), edge(c.border(), 1, 8));
}

ContainerStyle surface_panel_style(const Theme& theme, ContainerStatus) {
  const PaletteColors c = colors_of(theme);
  return box(c.surface(), edge(c.border(), 1, 14));
}

ContainerStyle group_tag_style(const Theme& theme, ContainerStatus) {
  return box(colors_of(theme).surface_hi(), corners(7));
}

ContainerStyle thick_outline_style(const Theme& theme, ContainerStatus) {
  // No fill is given, so whatever lies behind shows through inside the line.
  return box(std::nullopt, edge(colors_of(theme).surface_hi(), 2, 8));
}

ContainerStyle outline_caption_style(const Theme& theme, ContainerStatus) {
  const PaletteColors c = colors_of(theme);
  return box(std::nullopt, edge(c.border(), 1, 17), c.text_muted());
}

ContainerStyle muted_mark_style(const Theme& theme, ContainerStatus) {
  return box(colors_of(theme).text_muted(), corners(5));
}

ContainerStyle well_box_style(const Theme& theme, ContainerStatus) { return box(colors_of(theme).well(), corners(8)); }

ContainerStyle danger_zone_style(const Theme& theme, ContainerStatus) {
  return box(colors_of(theme).danger_soft(), corners(12));
}

ContainerStyle floating_panel_style(const Theme& theme, ContainerStatus) {
  return lifted(theme, true, 16, 0.25f, 6, 18);
}

ContainerStyle floating_card_style(const Theme& theme, ContainerStatus) { return lifted(theme, false, 13, 0.12f, 4, 14); }

ContainerStyle profile_card_default_style(const Theme& theme, ContainerStatus) {
  return lifted(theme, true, 16, 0.5f, 14, 40);
}

ContainerStyle floating_menu_style(const Theme& theme, ContainerStatus) {
  const Appearance a = appearance_of(theme);
  ContainerStyle s = lifted(theme, true, 16, 0.5f, 14, 40);
  // `lifted` does not test for light palettes, so the shadow is cleared afterwards.
  // `profile_card_default_style` passes the same values but makes no such test, so a change to
  // `lifted` itself would affect both.
  if (a.light()) s.shadow = {};
  return s;
}

ContainerStyle raised_notice_style(const Theme& theme, ContainerStatus) {
  ContainerStyle s = lifted(theme, true, 12, 0.2f, 4, 14);
  s.text_color = colors_of(theme).text();
  return s;
}

ContainerStyle raised_shadow_card_style(const Theme& theme, ContainerStatus) {
  return lifted(theme, true, 10, 0.4f, 6, 18);
}

ContainerStyle login_card_style(const Theme& theme, ContainerStatus) {
  const Appearance a = appearance_of(theme);
  const PaletteColors c(a.palette());
  // Built directly because `lifted` offers only the `raised` and `panel` fills, not a translucent
  // `bg_app`.
  return box(c.bg_app().with_alpha(0.88f), edge(c.border(), 1, 22), std::nullopt, drop_shadow(a, 0.45f, 14, 40));
}

}  // namespace tegul::ui
