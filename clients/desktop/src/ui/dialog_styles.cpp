/*
 * Builds the dialog kit's styles from a few shared helpers for boxes, buttons, edges and corners,
 * with colours taken from the theme on each call. Fixed looks are plain functions that can be
 * handed to a widget directly, and the containers and the input among them ignore their status.
 * Looks that depend on a value from the caller are factories: they return a function that holds
 * the value and waits for the theme.
 */
#include "ui/dialog_styles.hpp"

#include "ui/overlay_styles.hpp"
#include "ui/colors.hpp"
#include "ui/style_parts.hpp"

namespace tegul::ui {

using namespace parts;
using tk::ContainerStatus;
using tk::ContainerStyle;
using tk::ButtonStatus;
using tk::ButtonStyle;
using tk::Theme;

ContainerStyle backdrop_style(const Theme& theme, ContainerStatus) {
  return box(rgb(0x050607, appearance_of(theme).light() ? 0.38f : 0.72f), corners(0));
}

ContainerStyle dialog_card_style(const Theme& theme, ContainerStatus) {
  const PaletteColors c = colors_of(theme);
  return box(c.panel(), edge(c.border(), 1, 16));
}

ButtonStyle dialog_list_row_button_style(const Theme& theme, ButtonStatus status) {
  const PaletteColors c = colors_of(theme);
  // The explicit optional gives both branches one type, since a plain colour and `nullopt` have
  // none in common. No background at all is passed at rest.
  return button(engaged(status) ? std::optional<tk::Background>(c.surface_hi()) : std::nullopt, c.text(), corners(8));
}

tk::ContainerStyleFn initials_tile_style(std::uint8_t tone) {
  // The tone is captured by value, so the returned function stays valid after this call ends. The
  // tile's colour comes from the tone alone; only the text follows the palette.
  return [tone](const Theme& theme, ContainerStatus) {
    return box(avatar_tone(tone).mid, corners(12), colors_of(theme).text());
  };
}

ContainerStyle card_well_style(const Theme& theme, ContainerStatus) {
  const PaletteColors c = colors_of(theme);
  return box(c.bg_app(), edge(c.border(), 1, 12));
}

ContainerStyle rounded_field_style(const Theme& theme, ContainerStatus) {
  const PaletteColors c = colors_of(theme);
  return box(c.surface(), edge(c.border(), 1, 14));
}

ContainerStyle rounded_well_style(const Theme& theme, ContainerStatus) {
  const PaletteColors c = colors_of(theme);
  return box(c.bg_app(), edge(c.border(), 1, 14));
}

// Forwards to the tooltip box's style, so a change there changes these cards too.
ContainerStyle small_card_style(const Theme& theme, ContainerStatus status) { return tooltip_box_style(theme, status); }

ContainerStyle tooltip_style(const Theme& theme, ContainerStatus) {
  const PaletteColors c = colors_of(theme);
  return box(c.surface_hi(), edge(c.border(), 1, 7), c.text_muted());
}

tk::TextInputStyle bare_input_style(const Theme& theme, tk::TextInputStatus) {
  const PaletteColors c = colors_of(theme);
  tk::TextInputStyle s;
  // With a transparent fill and a border of width 0, the box around the input supplies the whole
  // frame, and no second edge shows inside it.
  s.background = tk::Color::transparent();
  s.border = {tk::Color::transparent(), 0, tk::Radius(0)};
  s.icon = c.text_muted();
  s.placeholder = c.text_muted();
  s.value = c.text();
  s.selection = accent_of(theme).with_alpha(0.35f);
  return s;
}

tk::ContainerStyleFn field_frame_style(FieldFrame frame) {
  return [frame](const Theme& theme, ContainerStatus) {
    const PaletteColors c = colors_of(theme);
    // Plain is the starting value, and a frame holds one state, so at most one of the two tests
    // below replaces it.
    tk::Color line = c.border();
    if (frame == FieldFrame::emphasised) line = accent_of(theme);
    if (frame == FieldFrame::refused) line = danger_red;
    return box(tk::Color::transparent(), edge(line, 1, 14));
  };
}

tk::ContainerStyleFn strength_bar_style(std::uint8_t lit_level) {
  return [lit_level](const Theme& theme, ContainerStatus) {
    // Level 0 matches no test and stays unlit. Levels from 3 up share the green, so 3 and 4 look
    // alike. The level is fixed per bar, so the caller passes 0 for the bars that are to stay
    // dark.
    tk::Color fill = colors_of(theme).surface_hi();
    if (lit_level == 1) fill = danger_red;
    if (lit_level == 2) fill = warning_amber;
    if (lit_level >= 3) fill = success_green;
    return box(fill, corners(2));
  };
}

}  // namespace tegul::ui
