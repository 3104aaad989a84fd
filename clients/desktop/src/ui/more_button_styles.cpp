/*
 * Maps the theme and a button's status to a fill, a content colour and a border. Functions
 * returning a ButtonStyle are style functions themselves; those returning a ButtonStyleFn first
 * bind a choice, such as whether the button is selected, and must be called again when that choice
 * changes. Many styles use quiet_fill, which swaps the resting fill for another under the pointer
 * or while pressed. A few compare with Hovered alone, so they show their resting colours while
 * pressed.
 */
#include "ui/more_button_styles.hpp"

#include "ui/action_button_styles.hpp"
#include "ui/row_button_styles.hpp"
#include "ui/style_parts.hpp"

namespace tegul::ui {

using namespace parts;
using tk::ButtonStatus;
using tk::ButtonStyle;
using tk::ButtonStyleFn;
using tk::Color;
using tk::Theme;

namespace {

using Fill = std::optional<tk::Background>;

// `rest` at rest, `hovered` under the pointer or pressed.
Fill quiet_fill(ButtonStatus status, Fill rest, Color hovered) { return engaged(status) ? Fill(hovered) : rest; }

}  // namespace

ButtonStyle accent_button_style(const Theme& theme, ButtonStatus status) {
  const Color accent = accent_of(theme);
  // The line keeps the plain accent in each status; only the fill and the text depend on it.
  return button(accent_fill(accent, status), faded_when_disabled(on_accent_text, status), edge(accent, 1, 6));
}

ButtonStyle soft_accent_button_style(const Theme& theme, ButtonStatus status) {
  const Color accent = accent_of(theme);
  // Under the pointer the fill's alpha doubles from 0.08 to 0.16, while text and line stay as they
  // are.
  return button(accent.with_alpha(engaged(status) ? 0.16f : 0.08f), colors_of(theme).accent_soft(),
                edge(accent, 1, 10));
}

ButtonStyle accent_outline_button_style(const Theme& theme, ButtonStatus status) {
  const Color accent = accent_of(theme);
  return button(quiet_fill(status, std::nullopt, accent.with_alpha(0.16f)), accent, edge(accent, 1.5f, 8));
}

ButtonStyleFn selectable_neutral_button_style(bool selected) {
  // The choice is made here, before any style function runs: a selected button is handed over
  // whole to the primary look, with the same 7 that the other branch uses for its corners.
  if (selected) return primary_button_style(7);
  return [](const Theme& theme, ButtonStatus status) {
    const PaletteColors c = colors_of(theme);
    return button(neutral_fill(c, status), faded_when_disabled(c.text(), status), corners(7));
  };
}

ButtonStyleFn chip_select_button_style(bool selected) {
  if (selected) return primary_button_style(8);
  return [](const Theme& theme, ButtonStatus status) {
    const PaletteColors c = colors_of(theme);
    return button(quiet_fill(status, std::nullopt, c.surface()), engaged(status) ? c.text() : c.text_muted(),
                  corners(8));
  };
}

ButtonStyleFn call_control_choice_style(bool use_toggle, bool flag, std::uint8_t kind) {
  // `flag` goes to whichever look is chosen. `kind` counts only when `use_toggle` is false, and
  // there 1 is the one value that differs: 0 and 2 give the same style.
  return use_toggle ? active_icon_button_style(flag) : tinted_button_style(kind == 1, flag);
}

ButtonStyle menu_quick_button_style(const Theme& theme, ButtonStatus status) {
  const PaletteColors c = colors_of(theme);
  return button(engaged(status) ? c.chip_hover() : c.surface_hi(), c.text(), corners(8));
}

ButtonStyle option_card_button_style(const Theme& theme, ButtonStatus status) {
  const PaletteColors c = colors_of(theme);
  return button(quiet_fill(status, std::nullopt, c.hover()), c.text(), corners(12));
}

ButtonStyle floating_control_button_style(const Theme& theme, ButtonStatus status) {
  // The appearance is kept as a whole because the shadow is made from it as well as the palette.
  const Appearance a = appearance_of(theme);
  const PaletteColors c(a.palette());
  ButtonStyle s =
      button(status == ButtonStatus::Hovered ? c.chip_hover() : c.raised(), c.text(), edge(c.raised_edge(), 1, 12));
  s.shadow = drop_shadow(a, 0.3f, 6, 18);
  return s;
}

ButtonStyle outline_button_style(const Theme& theme, ButtonStatus status) {
  const PaletteColors c = colors_of(theme);
  return button(quiet_fill(status, std::nullopt, c.surface()), c.text(), edge(c.border(), 1, 6));
}

ButtonStyle neutral_frame_button_style(const Theme& theme, ButtonStatus status) {
  const PaletteColors c = colors_of(theme);
  return button(quiet_fill(status, c.bg_app(), c.surface()), c.text(), edge(c.border(), 1, 12));
}

ButtonStyle muted_frame_button_style(const Theme& theme, ButtonStatus status) {
  const PaletteColors c = colors_of(theme);
  return button(quiet_fill(status, c.panel(), c.surface()), c.text_muted(), edge(c.border(), 1, 17));
}

ButtonStyle row_button_style(const Theme& theme, ButtonStatus status) {
  const PaletteColors c = colors_of(theme);
  return button(quiet_fill(status, c.bg_app(), c.hover()), c.text(), corners(0));
}

ButtonStyle accent_link_button_style(const Theme& theme, ButtonStatus status) {
  // The lighter tone is a literal and does not follow the theme; with no fill in any status, the
  // text colour is the only sign of the pointer.
  return button(std::nullopt, engaged(status) ? rgb(0xffb894) : colors_of(theme).accent_soft(), corners(0));
}

ButtonStyle dark_glass_button_style(const Theme& theme, ButtonStatus status) {
  // The fill is a literal dark tone, so it stays dark in each theme; under the pointer it only
  // becomes denser, from 0.45 to 0.70.
  return button(rgb(0x0e1013, engaged(status) ? 0.70f : 0.45f), colors_of(theme).text(), corners(9));
}

ButtonStyle danger_filled_button_style(const Theme&, ButtonStatus status) { return danger_fill(status, 12); }

ButtonStyle danger_text_button_style(const Theme& theme, ButtonStatus status) {
  return button(quiet_fill(status, std::nullopt, danger_red.with_alpha(0.1f)), danger_red,
                edge(colors_of(theme).border(), 1, 10));
}

ButtonStyle leave_call_button_style(const Theme& theme, ButtonStatus status) {
  return button(status == ButtonStatus::Hovered ? rgb(0xd94f4a) : rgb(0xc74743), colors_of(theme).text(), corners(9));
}

ButtonStyle login_submit_style(const Theme& theme, ButtonStatus status) {
  ButtonStyle s = accent_button_style(theme, status);
  // Replacing the whole border, not just its radius, also drops the accent line that
  // accent_button_style set. It has to follow that call, which would otherwise leave corners of 6.
  s.border = corners(10);
  return s;
}

ButtonStyle login_switch_link_style(const Theme& theme, ButtonStatus status) {
  // Everything except the text colour comes from the toolkit's text button, so a change there
  // shows here too. The colour is overwritten for each status, and only Hovered gets a different
  // one.
  ButtonStyle s = tk::style::text_button(theme, status);
  const PaletteColors c = colors_of(theme);
  s.text_color = status == ButtonStatus::Hovered ? c.text() : c.accent_soft();
  return s;
}

}  // namespace tegul::ui
