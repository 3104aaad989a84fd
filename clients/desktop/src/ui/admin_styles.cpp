/*
 * Turns the state of a button or container into its paint: fill, line, corners, text colour and,
 * for the inbox panel, a shadow. Looks without a parameter are plain functions of theme and
 * status; those with one capture it by value and return a closure with the same signature. Theme
 * colours are looked up inside the call, so a closure made earlier follows a later theme change.
 * The only data kept here are two constant colour tables, both indexed modulo their size.
 */
#include "ui/admin_styles.hpp"

#include <array>

#include "ui/style_parts.hpp"

namespace tegul::ui {

using namespace parts;
using tk::ButtonStatus;
using tk::ButtonStyle;
using tk::ButtonStyleFn;
using tk::Color;
using tk::ContainerStatus;
using tk::ContainerStyle;
using tk::ContainerStyleFn;
using tk::Theme;

namespace {

constexpr std::array<std::uint32_t, 8> role_fallbacks = {0xe1afed, 0x88d8ae, 0xddc276, 0x6bd8de,
                                                         0xfeaaa9, 0x92c9ff, 0xceb6fc, 0xfbb08e};
constexpr std::array<std::uint32_t, 6> inbox_badges = {0xff7a45, 0x44c795, 0x5aa9ff, 0xff5d5d, 0xa78bfa, 0xf472b6};

}  // namespace

// The modulo keeps any byte inside the table: index 9 gives 9 % 8 = 1, the second tone. For a
// light appearance each channel is halved and alpha is left alone, so the dot gets darker but not
// more transparent.
Color role_fallback_color(std::uint8_t index, const Theme& theme) {
  const Color c = rgb(role_fallbacks[index % role_fallbacks.size()]);
  if (!appearance_of(theme).light()) return c;
  return {c.r * 0.5f, c.g * 0.5f, c.b * 0.5f, c.a};
}

// Half of `size` as the radius makes a circle only if the box is laid out `size` by `size`. The
// colour is resolved in the closure because a fallback depends on the theme, while a parsed colour
// does not.
ContainerStyleFn role_dot_style(RoleColor color, float size) {
  return [color, size](const Theme& theme, ContainerStatus) { return box(color.resolve(theme), corners(size * 0.5f)); };
}

// The line is 2 wide in both states and merely transparent when not selected, so choosing a swatch
// changes no measure. The status is ignored: hovering leaves the swatch as it is.
ButtonStyleFn role_preset_swatch_style(Color color, bool selected) {
  return [color, selected](const Theme& theme, ButtonStatus) {
    return button(color, Color::black(), edge(selected ? colors_of(theme).text() : Color::transparent(), 2, 11));
  };
}

ContainerStyleFn accent_input_box_style(float radius) {
  return [radius](const Theme& theme, ContainerStatus) {
    return box(colors_of(theme).bg_app(), edge(accent_of(theme), 1, radius));
  };
}

ContainerStyleFn quiet_input_box_style(float radius) {
  return [radius](const Theme& theme, ContainerStatus) {
    const PaletteColors c = colors_of(theme);
    return box(c.bg_app(), edge(c.border(), 1, radius));
  };
}

ButtonStyleFn template_tile_style(bool selected) {
  return [selected](const Theme& theme, ButtonStatus status) {
    const PaletteColors c = colors_of(theme);
    // Selection is tested before the pointer, so a chosen tile keeps its accent look when hovered;
    // only the others react to `engaged`.
    if (selected) return button(accent_of(theme).with_alpha(0.10f), c.text(), edge(accent_of(theme), 1, 12));
    return button(engaged(status) ? c.surface_hi() : c.bg_app(), c.text(), edge(c.border(), 1, 12));
  };
}

ContainerStyleFn identity_tile_style(std::uint8_t index) {
  return [index](const Theme& theme, ContainerStatus) {
    return box(avatar_tone(index).dark, corners(12), colors_of(theme).text());
  };
}

ContainerStyle edit_badge_style(const Theme& theme, ContainerStatus) {
  return box(accent_of(theme), edge(colors_of(theme).panel(), 1, 8), on_accent_text);
}

ContainerStyle danger_soft_box_style(const Theme& theme, ContainerStatus) {
  return box(colors_of(theme).danger_soft(), corners(12));
}

ButtonStyle danger_section_button_style(const Theme&, ButtonStatus status) { return danger_fill(status, 12); }

// The status is not read: the faded look is fixed, whatever state the button reports.
ButtonStyle inert_section_button_style(const Theme& theme, ButtonStatus) {
  const PaletteColors c = colors_of(theme);
  return button(scale_alpha(c.raised(), disabled_fade), scale_alpha(c.text(), disabled_fade), corners(8));
}

ContainerStyle stat_tile_style(const Theme& theme, ContainerStatus) {
  const PaletteColors c = colors_of(theme);
  return box(c.bg_app(), edge(c.border(), 1, 10));
}

ButtonStyle ring_close_button_style(const Theme& theme, ButtonStatus status) {
  const PaletteColors c = colors_of(theme);
  return button(std::nullopt, engaged(status) ? c.text() : c.text_muted(), edge(c.border(), 1, 17));
}

ContainerStyle channel_card_style(const Theme& theme, ContainerStatus) {
  const PaletteColors c = colors_of(theme);
  return box(c.bg_app(), edge(c.border(), 1, 12));
}

ContainerStyle inbox_panel_style(const Theme& theme, ContainerStatus) {
  // The appearance is fetched once because both the palette and the shadow derive from it. The
  // empty third argument sets no text colour, leaving that to the content.
  const Appearance a = appearance_of(theme);
  const PaletteColors c(a.palette());
  return box(c.raised(), edge(c.raised_edge(), 1, 16), std::nullopt, drop_shadow(a, 0.5f, 14, 40));
}

ContainerStyle tab_tray_style(const Theme& theme, ContainerStatus) { return box(colors_of(theme).bg_app(), corners(10)); }

ButtonStyleFn filter_tab_style(bool selected) {
  return [selected](const Theme& theme, ButtonStatus status) {
    const PaletteColors c = colors_of(theme);
    if (selected) return button(c.surface_hi(), c.text(), corners(8));
    // The explicit optional is needed: a colour and `std::nullopt` have no common type, so the
    // conditional would not compile without it. An empty background leaves the tray visible behind
    // an idle tab.
    return button(engaged(status) ? std::optional<tk::Background>(c.surface()) : std::nullopt,
                  engaged(status) ? c.text() : c.text_muted(), corners(8));
  };
}

// A kind past the table wraps round instead of reading outside it: 6 % 6 = 0 shows the first
// colour. A new kind therefore needs its own entry at the matching position.
ContainerStyleFn inbox_badge_style(std::uint8_t kind) {
  return [kind](const Theme& theme, ContainerStatus) {
    return box(rgb(inbox_badges[kind % inbox_badges.size()]), edge(colors_of(theme).panel(), 2, 10), on_accent_text);
  };
}

ButtonStyleFn soft_button_style(bool primary) {
  return [primary](const Theme& theme, ButtonStatus status) {
    const PaletteColors c = colors_of(theme);
    if (primary) {
      Color fill = accent_of(theme);
      if (engaged(status)) fill = lighten(fill, 0.08f);
      // The fade comes after the lightening, so it works on the final fill. The label keeps
      // `on_accent_text` here, whereas the quiet variant below passes its text through the fade
      // too.
      return button(faded_when_disabled(fill, status), on_accent_text, corners(8));
    }
    return button(neutral_fill(c, status), faded_when_disabled(c.text(), status), corners(8));
  };
}

}  // namespace tegul::ui
