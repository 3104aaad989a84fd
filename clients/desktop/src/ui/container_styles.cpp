/*
 * Supplies ready-made looks for containers, computed afresh from the theme on every call and
 * without stored state. `fill` serves boxes that need neither line nor text colour; the others
 * call `box` with an edge, a text colour or both. Two functions work differently:
 * `modal_scrim_style` borrows a style from the captured styles, and `kind_chip_style` returns a
 * function that remembers its chip kind.
 */
#include "ui/container_styles.hpp"

#include "ui/captured_styles.hpp"
#include "ui/style_parts.hpp"

namespace tegul::ui {

using namespace parts;
using tk::Radius;

namespace {

// Shared by the outline and the fill of the call frame so that they match. It equals `code_text`
// in value but is a separate constant, so changing one leaves the other alone.
constexpr tk::Color call_frame = rgb(0xb7c0c6);

// A plain fill with rounded corners and no line.
tk::ContainerStyle fill(tk::Color colour, Radius radius) { return box(colour, corners(radius)); }

}  // namespace

tk::ContainerStyle divider_fill_style(const tk::Theme& theme, tk::ContainerStatus) {
  return fill(colors_of(theme).border(), 0);
}
tk::ContainerStyle hairline_fill_style(const tk::Theme& theme, tk::ContainerStatus) {
  return fill(colors_of(theme).hairline(), 0);
}
tk::ContainerStyle app_background_style(const tk::Theme& theme, tk::ContainerStatus) {
  return fill(colors_of(theme).bg_app(), 0);
}
tk::ContainerStyle surface_box_style(const tk::Theme& theme, tk::ContainerStatus) {
  const PaletteColors c = colors_of(theme);
  return box(c.surface(), edge(c.border(), 1, 7));
}
tk::ContainerStyle dialog_body_style(const tk::Theme& theme, tk::ContainerStatus) {
  // Corners run clockwise from the top left, so it is the top left one that is nearly square, at 3
  // against 19.
  return fill(colors_of(theme).panel(), Radius(3, 19, 19, 19));
}
tk::ContainerStyle border_pill_style(const tk::Theme& theme, tk::ContainerStatus) {
  return fill(colors_of(theme).border(), 5);
}
tk::ContainerStyle accent_plain_style(const tk::Theme& theme, tk::ContainerStatus) { return fill(accent_of(theme), 0); }
tk::ContainerStyle accent_pill_style(const tk::Theme& theme, tk::ContainerStatus) { return fill(accent_of(theme), 5); }
tk::ContainerStyle accent_bar_style(const tk::Theme& theme, tk::ContainerStatus) { return fill(accent_of(theme), 2); }
tk::ContainerStyle accent_left_tab_style(const tk::Theme& theme, tk::ContainerStatus) {
  // The first and last values are the left corners; the right side stays straight.
  return fill(accent_of(theme), Radius(9, 0, 0, 9));
}
tk::ContainerStyle accent_left_bar_style(const tk::Theme& theme, tk::ContainerStatus) {
  return fill(accent_of(theme), Radius(12, 0, 0, 12));
}
tk::ContainerStyle accent_ring_style(const tk::Theme& theme, tk::ContainerStatus) {
  return box(std::nullopt, edge(accent_of(theme), 2, 16));
}
tk::ContainerStyle modal_scrim_style(const tk::Theme& theme, tk::ContainerStatus) {
  // Makes the style function for 0.7 of the full strength and calls it at once. The status passed
  // is only a placeholder, since captured styles ignore it.
  return modal_scrim_factor_style(0.7f)(theme, tk::ContainerStatus::Active);
}
tk::ContainerStyle raised_card_style(const tk::Theme& theme, tk::ContainerStatus) {
  const PaletteColors c = colors_of(theme);
  return box(c.raised(), edge(c.border(), 1, 14));
}
tk::ContainerStyle warning_banner_style(const tk::Theme& theme, tk::ContainerStatus) {
  // Fill and line are the same amber at two strengths, so the banner keeps its hue under every
  // palette.
  return box(warning_amber.with_alpha(0.12f), edge(warning_amber.with_alpha(0.45f), 1, 10));
}
tk::ContainerStyle accent_dot_ring_style(const tk::Theme& theme, tk::ContainerStatus) {
  // Over a `panel` background the 2 px ring blends in and reads as a gap around the dot.
  return box(accent_of(theme), edge(colors_of(theme).panel(), 2, 6));
}
tk::ContainerStyle grey_veil_style(const tk::Theme& theme, tk::ContainerStatus) {
  // Mid grey pulls both extremes towards the middle, so one value serves light and dark content:
  // with plain alpha blending a channel at 0.9 becomes 0.9 × 0.65 + 0.175 = 0.76, and one at 0.1
  // becomes 0.24.
  return fill(tk::Color{0.5f, 0.5f, 0.5f, 0.35f}, 0);
}
tk::ContainerStyle selected_card_style(const tk::Theme& theme, tk::ContainerStatus) {
  return fill(colors_of(theme).selected_row(), 16);
}
tk::ContainerStyle media_label_style(const tk::Theme& theme, tk::ContainerStatus) {
  // Fixed colours, because the pictures underneath do not follow the palette.
  return box(rgb(0x0e1013, 0.6f), corners(6), tk::Color::white());
}
tk::ContainerStyle success_dot_style(const tk::Theme& theme, tk::ContainerStatus) { return fill(success_green, 4); }
tk::ContainerStyle surface_card_style(const tk::Theme& theme, tk::ContainerStatus) {
  return fill(colors_of(theme).surface(), 12);
}
tk::ContainerStyle panel_card_style(const tk::Theme& theme, tk::ContainerStatus) {
  const PaletteColors c = colors_of(theme);
  return box(c.panel(), edge(c.border(), 1, 16));
}
tk::ContainerStyle outline_box_style(const tk::Theme& theme, tk::ContainerStatus) {
  return box(std::nullopt, edge(colors_of(theme).border(), 1, 4));
}
tk::ContainerStyle caption_card_style(const tk::Theme& theme, tk::ContainerStatus) {
  const PaletteColors c = colors_of(theme);
  // The same values as `hairline_card_style` in the card styles, written out separately; an edit
  // here does not carry over. `drop_area_style` and `picker_frame_style` form another such pair.
  return box(c.bg_app(), edge(c.hairline(), 1, 12));
}
tk::ContainerStyle drop_area_style(const tk::Theme& theme, tk::ContainerStatus) {
  const PaletteColors c = colors_of(theme);
  return box(c.bg_app(), edge(c.hairline(), 1, 14));
}
tk::ContainerStyle surface_box_small_style(const tk::Theme& theme, tk::ContainerStatus) {
  return fill(colors_of(theme).surface(), 6);
}
tk::ContainerStyle app_frame_style(const tk::Theme& theme, tk::ContainerStatus) {
  const PaletteColors c = colors_of(theme);
  return box(c.bg_app(), edge(c.border(), 1, 14));
}
tk::ContainerStyle call_frame_outline_style(const tk::Theme& theme, tk::ContainerStatus) {
  return box(std::nullopt, edge(call_frame, 1.5f, 2));
}
tk::ContainerStyle call_frame_fill_style(const tk::Theme& theme, tk::ContainerStatus) { return fill(call_frame, 0); }

tk::ContainerStyle plain_card_style(const tk::Theme& theme, tk::ContainerStatus) {
  return fill(colors_of(theme).bg_app(), 12);
}
tk::ContainerStyle count_pill_style(const tk::Theme& theme, tk::ContainerStatus) {
  // The text is the fixed dark colour rather than the palette's `text`, because the accent behind
  // it does not change with the palette's text slot. Corners of 9 give full half-circle ends up to
  // a height of 18.
  return box(accent_of(theme), corners(9), on_accent_text);
}
tk::ContainerStyle shortcut_keycap_style(const tk::Theme& theme, tk::ContainerStatus) {
  const PaletteColors c = colors_of(theme);
  return box(c.surface(), edge(c.border(), 1, 6), c.text_muted());
}

tk::ContainerStyleFn kind_chip_style(ChipKind kind) {
  // `kind` is captured by value, so the returned function stays valid after this call ends.
  // Palette and accent are read inside it, so an attached chip follows theme changes.
  return [kind](const tk::Theme& theme, tk::ContainerStatus) {
    ChipLook look = chip_look(colors_of(theme), kind, accent_of(theme));
    // The look carries its text colour beside the style; without this copy the returned style
    // would lose it.
    look.style.text_color = look.text;
    return look.style;
  };
}

}  // namespace tegul::ui
