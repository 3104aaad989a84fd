/*
 * Maps a theme and a button status to fill, label colour and border for the program's action
 * buttons. Functions that take options return a closure holding them by value, while the theme and
 * status arrive at each styling call, so one attached closure follows theme changes and pointer
 * movement. Most looks split on `engaged`, with disabled buttons drawn as at rest unless a style
 * fades them. Shared shapes come from the private helpers and from `accent_fill`.
 */
#include "ui/action_button_styles.hpp"

#include "ui/panel_styles.hpp"
#include "ui/style_parts.hpp"

namespace tegul::ui {

using namespace parts;
using tk::ButtonStatus;
using tk::ButtonStyle;
using tk::ButtonStyleFn;
using tk::Color;
using tk::Theme;

namespace {

// Shared base of the neutral buttons. A danger label skips the fade, so when disabled it stays
// full red and only the fill can tell the status.
ButtonStyle secondary(const Theme& theme, ButtonStatus status, bool danger, float radius) {
  const PaletteColors c = colors_of(theme);
  const Color text = danger ? danger_red : faded_when_disabled(c.text(), status);
  return button(neutral_fill(c, status), text, corners(radius));
}

// Text at rest (active or disabled) and when engaged.
Color rest_or_engaged(ButtonStatus status, Color rest, Color engaged_color) {
  return engaged(status) ? engaged_color : rest;
}

// The line is 2 wide whether selected or not and merely turns transparent, so selection changes a
// colour and not the geometry. The status is ignored: no hover effect.
ButtonStyleFn swatch(Color face, bool selected, float radius) {
  return [face, selected, radius](const Theme& theme, ButtonStatus) {
    return button(face, Color::black(), edge(selected ? colors_of(theme).text() : Color::transparent(), 2, radius));
  };
}

}  // namespace

// The hand-picked shades apply only on an exact match with the default accent. An accent that
// differs in the slightest gets computed ones, 0.14 lighter when hovered and 0.09 darker when
// pressed.
Color accent_fill(Color accent, ButtonStatus status) {
  const bool default_accent_exactly = accent == default_accent;
  switch (status) {
    case ButtonStatus::Hovered:
      return default_accent_exactly ? rgb(0xff8c5e) : lighten(accent, 0.14f);
    case ButtonStatus::Pressed:
      return default_accent_exactly ? rgb(0xe8693a) : darken(accent, 0.09f);
    case ButtonStatus::Disabled:
      return scale_alpha(accent, disabled_fade);
    case ButtonStatus::Active:
      // Leaves the switch to return the accent unchanged. Without a default case, compilers can
      // warn when a new status is not handled.
      break;
  }
  return accent;
}

// Fill and label fade separately when disabled, the fill inside `accent_fill`, so both must be
// kept in step.
ButtonStyleFn primary_button_style(float radius) {
  return [radius](const Theme& theme, ButtonStatus status) {
    return button(accent_fill(accent_of(theme), status), faded_when_disabled(on_accent_text, status), corners(radius));
  };
}

ButtonStyleFn secondary_button_style(bool danger) {
  return [danger](const Theme& theme, ButtonStatus status) { return secondary(theme, status, danger, 8); };
}

ButtonStyleFn secondary_radius_button_style(float radius) {
  return [radius](const Theme& theme, ButtonStatus status) { return secondary(theme, status, false, radius); };
}

ButtonStyle danger_button_style(const Theme&, ButtonStatus status) { return danger_fill(status, 8); }
ButtonStyle danger_button_large_style(const Theme&, ButtonStatus status) { return danger_fill(status, 10); }

// The corners depend on the kind as well: 12 for danger, 8 for neutral.
ButtonStyleFn section_action_button_style(bool danger) {
  return [danger](const Theme& theme, ButtonStatus status) {
    return danger ? danger_fill(status, 12) : secondary(theme, status, false, 8);
  };
}

// Only hovering thins the green; pressed and disabled look the same as at rest.
ButtonStyle success_button_style(const Theme&, ButtonStatus status) {
  const Color background = status == ButtonStatus::Hovered ? success_green.with_alpha(0.85f) : success_green;
  return button(background, on_accent_text, corners(10));
}

ButtonStyleFn tone_button_style(std::uint8_t tone) {
  return [tone](const Theme&, ButtonStatus status) {
    const Color mid = avatar_tone(tone).mid;
    return button(mid.with_alpha(engaged(status) ? 0.88f : 1.0f), Color::white(), corners(14));
  };
}

// At rest there is no fill and the label is muted even for danger, so the red appears only once
// the button is engaged.
ButtonStyleFn call_control_button_style(bool danger) {
  return [danger](const Theme& theme, ButtonStatus status) {
    const PaletteColors c = colors_of(theme);
    if (!engaged(status)) return button(std::nullopt, c.text_muted(), corners(8));
    return button(danger ? rgb(0xc42b32) : c.surface_hi(), danger ? Color::white() : c.text(), corners(8));
  };
}

// A white veil of 6% over whatever lies beneath, with square corners so it fills its area to the
// edges.
ButtonStyle overlay_hover_button_style(const Theme& theme, ButtonStatus status) {
  const Color background = engaged(status) ? Color::white().with_alpha(0.06f) : Color::transparent();
  return button(background, colors_of(theme).text(), corners(0));
}

// Binds `active` to fit the three-argument segment style into the two-argument function a button
// takes.
ButtonStyleFn segment_end_button_style(bool active) {
  return [active](const Theme& theme, ButtonStatus status) { return segment_button_style(theme, status, active); };
}

ButtonStyleFn tinted_button_style(bool danger, bool accent_tint) {
  return [danger, accent_tint](const Theme& theme, ButtonStatus status) {
    const PaletteColors c = colors_of(theme);
    Color background = engaged(status) ? c.surface_hi() : c.surface();
    Color line = c.border();
    // Danger wins when both flags are set. Either tint overwrites the engaged fill chosen above,
    // so a tinted button does not react to the pointer.
    if (danger) {
      background = danger_red.with_alpha(0.13f);
      line = danger_red;
    } else if (accent_tint) {
      background = accent_of(theme).with_alpha(0.13f);
      line = accent_of(theme);
    }
    const Color text = status == ButtonStatus::Disabled ? c.text_muted() : c.text();
    return button(background, text, edge(line, 1, 11));
  };
}

ButtonStyleFn outlined_action_button_style(bool lit) {
  return [lit](const Theme& theme, ButtonStatus status) {
    const PaletteColors c = colors_of(theme);
    // A lit button already has the engaged fill, so hovering over it changes nothing.
    return button(lit || engaged(status) ? c.surface_hi() : c.surface(), c.text(), edge(c.border(), 1, 10));
  };
}

ButtonStyleFn accent_toggle_button_style(bool on) {
  return [on](const Theme& theme, ButtonStatus status) {
    const PaletteColors c = colors_of(theme);
    const Color accent = accent_of(theme);
    // Returns before the status is looked at: a switched-on toggle looks the same hovered, pressed
    // or disabled.
    if (on) return button(accent.with_alpha(0.1f), c.text(), edge(accent, 1, 12));
    return button(engaged(status) ? c.surface_hi() : c.bg_app(), c.text(), edge(c.border(), 1, 12));
  };
}

ButtonStyleFn outline_text_button_style(bool accent_tint) {
  return [accent_tint](const Theme& theme, ButtonStatus status) {
    const PaletteColors c = colors_of(theme);
    // This one colour draws both label and outline, so the two brighten together under the
    // pointer; with the accent tint neither changes.
    const Color text = accent_tint ? accent_of(theme) : rest_or_engaged(status, c.text_muted(), c.text());
    return button(std::nullopt, text, edge(text, 1.5f, 7));
  };
}

ButtonStyleFn choice_tile_button_style(bool selected) {
  return [selected](const Theme& theme, ButtonStatus status) {
    const PaletteColors c = colors_of(theme);
    if (selected) return button(c.selected_row(), c.text(), edge(accent_of(theme), 1, 10));
    // The explicit optional gives both branches a common type; a bare colour and `nullopt` have
    // none.
    return button(engaged(status) ? std::optional<tk::Background>(c.hover()) : std::nullopt, c.text(), corners(10));
  };
}

ButtonStyleFn mode_tile_button_style(bool selected) {
  return [selected](const Theme& theme, ButtonStatus status) {
    // The label colour is borrowed from the toolkit's own text button, so it follows the toolkit's
    // status rules and not this palette.
    const Color text = tk::style::text_button(theme, status).text_color;
    if (selected) return button(accent_of(theme), text, edge(accent_of(theme), 0, 6));
    return button(std::nullopt, text, edge(colors_of(theme).dim(), 1, 6));
  };
}

ButtonStyleFn accent_swatch_button_style(Color color, bool selected) {
  return [color, selected](const Theme& theme, ButtonStatus status) {
    // The chosen swatch keeps its full colour under the pointer; only the others thin to 0.85.
    const Color face = engaged(status) && !selected ? color.with_alpha(0.85f) : color;
    return button(face, on_accent_text, selected ? edge(colors_of(theme).text(), 2, 18) : corners(18));
  };
}

ButtonStyleFn role_swatch_button_style(std::uint32_t packed, bool selected) {
  // The mask drops anything above the low 24 bits: 0xFF112233 becomes 0x112233.
  return swatch(rgb(packed & 0xffffff), selected, 11);
}

ButtonStyleFn colour_swatch_button_style(Color color, bool selected) { return swatch(color, selected, 8); }

ButtonStyleFn swatch_frame_button_style(std::optional<Color> color) {
  return [color](const Theme& theme, ButtonStatus) {
    return button(colors_of(theme).surface(), Color::black(), edge(color.value_or(Color::transparent()), 2, 8));
  };
}

ButtonStyleFn menu_item_button_style(bool danger) {
  return [danger](const Theme& theme, ButtonStatus status) {
    const PaletteColors c = colors_of(theme);
    std::optional<tk::Background> background;
    // Left empty at rest, so the menu's own surface shows through.
    if (engaged(status)) background = danger ? danger_red.with_alpha(0.12f) : c.surface_hi();
    return button(background, danger ? danger_red : c.text(), corners(8));
  };
}

// Draws no fill in any status. Hovering brightens a normal label, while a danger label is red
// throughout and gives no pointer feedback.
ButtonStyleFn menu_text_button_style(bool danger) {
  return [danger](const Theme& theme, ButtonStatus status) {
    const PaletteColors c = colors_of(theme);
    return button(std::nullopt, danger ? danger_red : rest_or_engaged(status, c.text_muted(), c.text()), corners(0));
  };
}

ButtonStyleFn ghost_button_style(bool danger) {
  return [danger](const Theme& theme, ButtonStatus status) {
    const PaletteColors c = colors_of(theme);
    const std::optional<tk::Background> background =
        engaged(status) ? std::optional<tk::Background>(c.surface()) : std::nullopt;
    // Unlike the label of `menu_text_button_style`, a danger label here still gets feedback,
    // through the fill.
    return button(background, danger ? danger_red : rest_or_engaged(status, c.text_muted(), c.text()), corners(8));
  };
}

ButtonStyleFn link_button_style(bool accent_tint) {
  return [accent_tint](const Theme& theme, ButtonStatus status) {
    const PaletteColors c = colors_of(theme);
    // An accent link keeps one colour in every status; a plain one goes from muted to full text
    // when engaged.
    const Color text = accent_tint ? accent_of(theme) : rest_or_engaged(status, c.text_muted(), c.text());
    return button(std::nullopt, text, corners(0));
  };
}

}  // namespace tegul::ui
