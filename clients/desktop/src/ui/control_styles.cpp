/*
 * Maps a theme and a control's status to the full style value the toolkit draws with. The
 * functions keep no state of their own: palette and accent are read from the theme on each call.
 * Check boxes and togglers are coloured in two steps, first the on/off and hover look, then a
 * disabled pass that fades it. The drop-down field and its menu need one step only.
 */
#include "ui/control_styles.hpp"

#include "ui/style_parts.hpp"

namespace tegul::ui {

using namespace parts;

tk::CheckboxStyle checkbox_style(const tk::Theme& theme, tk::CheckboxStatus status) {
  const PaletteColors c = colors_of(theme);
  const tk::Color accent = accent_of(theme);
  const bool hovered = status.kind == tk::CheckboxStatus::Kind::Hovered;
  tk::CheckboxStyle s;
  s.icon_color = on_accent_text;
  if (status.checked) {
    // Box and border share this one colour, so a checked box shows as a solid block with no
    // outline of its own.
    const tk::Color fill = hovered ? lighten(accent, 0.14f) : accent;
    s.background = fill;
    s.border = {fill, 2, tk::Radius(5)};
  } else {
    s.background = hovered ? c.surface() : tk::Color::transparent();
    s.border = {hovered ? c.text() : c.text_muted(), 2, tk::Radius(5)};
  }
  // Runs after the choice above because it fades the border colour already set there. A disabled
  // box has a single kind, so it is never hovered here and its fade starts from the resting
  // colours.
  if (status.kind == tk::CheckboxStatus::Kind::Disabled) {
    s.background = status.checked ? scale_alpha(accent, disabled_fade) : tk::Color::transparent();
    s.border.color = scale_alpha(s.border.color, disabled_fade);
    s.text_color = c.text_muted();
  }
  return s;
}

tk::TogglerStyle toggler_style(const tk::Theme& theme, tk::TogglerStatus status) {
  const PaletteColors c = colors_of(theme);
  const bool hovered = status.kind == tk::TogglerStatus::Kind::Hovered;
  tk::TogglerStyle s;
  // Hover changes the track only while the switch is off; a switched-on track stays in the accent.
  tk::Color track = status.toggled ? accent_of(theme) : (hovered ? c.chip_hover() : c.surface_hi());
  tk::Color knob = status.toggled ? on_accent_text : c.knob();
  if (status.kind == tk::TogglerStatus::Kind::Disabled) {
    track = scale_alpha(track, disabled_fade);
    knob = scale_alpha(knob, disabled_fade);
    s.text_color = c.text_muted();
  }
  s.track = track;
  s.track_border_width = status.toggled ? 0 : 1;
  s.track_border_color = c.border();
  s.knob = knob;
  s.padding_ratio = 0.14f;
  return s;
}

tk::PickListStyle pick_list_style(const tk::Theme& theme, tk::PickListStatus status) {
  const PaletteColors c = colors_of(theme);
  tk::PickListStyle s;
  s.text_color = c.text();
  s.placeholder_color = c.text_muted();
  s.handle_color = c.text_muted();
  // Hovered and Opened are values of one status, so an open list keeps the `well` fill and shows
  // its state by the accent line alone.
  s.background = status == tk::PickListStatus::Hovered ? c.surface() : c.well();
  s.border = {status == tk::PickListStatus::Opened ? accent_of(theme) : c.border(), 1, tk::Radius(10)};
  return s;
}

tk::MenuStyle pick_list_menu_style(const tk::Theme& theme) {
  // The appearance is kept beside the palette because `drop_shadow` takes it too.
  const Appearance a = appearance_of(theme);
  const PaletteColors c(a.palette());
  tk::MenuStyle s;
  s.background = c.raised();
  s.border = {c.raised_edge(), 1, tk::Radius(10)};
  s.text_color = c.text();
  s.selected_text_color = c.text();
  s.selected_background = accent_of(theme).with_alpha(0.17f);
  s.shadow = drop_shadow(a, 0.25f, 6, 18);
  return s;
}

}  // namespace tegul::ui
