/*
 * Makes container styles for tiles, swatches, meter bars and selection marks. The style makers
 * capture their arguments by value and return a function that looks up theme colours only when it
 * runs, so a new theme needs no new style function, while a changed flag, size or colour does.
 * None of the styles reacts to the container's status.
 */
#include "ui/mark_styles.hpp"

#include <numbers>

#include "ui/style_parts.hpp"

namespace tegul::ui {

using namespace parts;
using tk::Color;
using tk::ContainerStatus;
using tk::ContainerStyleFn;
using tk::Radius;
using tk::Theme;

namespace {

ContainerStyleFn filled(Color color, Radius radius) {
  return [color, radius](const Theme&, ContainerStatus) { return box(color, corners(radius)); };
}

// A ring of 2 px in the accent when on, else in `other` (nothing: transparent).
tk::Border accent_ring(const Theme& theme, bool on, std::optional<Color> other, float radius) {
  return edge(on ? accent_of(theme) : other.value_or(Color::transparent()), 2, radius);
}

}  // namespace

ContainerStyleFn call_tile_frame_style(Color background, float radius, bool speaking) {
  return [=](const Theme& theme, ContainerStatus) {
    return box(background, speaking ? edge(success_green, 2, radius) : edge(colors_of(theme).border(), 1, radius));
  };
}

ContainerStyleFn speaking_tile_style(float size, bool speaking) {
  return [size, speaking](const Theme& theme, ContainerStatus) {
    // The corners grow with the tile to keep its shape: a size of 50 gives a radius of 11.
    return box(speaking ? success_green : colors_of(theme).panel(), corners(0.22f * size));
  };
}

ContainerStyleFn avatar_ring_tile_style(float size) {
  return [size](const Theme& theme, ContainerStatus) {
    const PaletteColors c = colors_of(theme);
    // On a background of the panel colour this line merges with it and reads as a gap around the
    // tile.
    return box(c.surface_hi(), edge(c.panel(), 2, 0.22f * size), c.text());
  };
}

ContainerStyleFn left_rounded_fill_style(Color color) { return filled(color, Radius(12, 0, 0, 12)); }

ContainerStyleFn tinted_row_style(Color color) {
  return [color](const Theme& theme, ContainerStatus) { return box(color, edge(colors_of(theme).raised(), 2, 10)); };
}

ContainerStyleFn colour_swatch_style(std::uint8_t red, std::uint8_t green, std::uint8_t blue) {
  return filled(tk::Color::rgb8(red, green, blue), 7);
}

ContainerStyleFn gradient_swatch_style(Color first, Color second) {
  return [first, second](const Theme&, ContainerStatus) {
    // The angle is half a turn in radians; `first` sits at offset 0 and `second` at 1, so swapping
    // the arguments reverses the gradient.
    tk::Gradient gradient(std::numbers::pi_v<float>);
    gradient.add_stop(0, first).add_stop(1, second);
    return box(gradient, corners(7));
  };
}

ContainerStyleFn computed_fill_style(std::function<Color(const Theme&)> color, float radius) {
  // The colour function is stored and called again on each run of the style, with the theme of
  // that moment, so whatever it captures must live as long as the style does.
  return [color = std::move(color), radius](const Theme& theme, ContainerStatus) {
    return box(color(theme), corners(radius));
  };
}

ContainerStyleFn level_bar_style(bool lit) {
  return [lit](const Theme& theme, ContainerStatus) {
    return box(lit ? success_green : colors_of(theme).surface_hi(), corners(2));
  };
}

ContainerStyleFn jump_highlight_style(bool highlighted) {
  return [highlighted](const Theme&, ContainerStatus) {
    // The tint is taken from default_accent, not from the theme, so it stays the same when the
    // user's accent changes. Without the highlight there is no fill, but the corners are kept.
    return box(highlighted ? std::optional<tk::Background>(default_accent.with_alpha(0.12f)) : std::nullopt,
               corners(10));
  };
}

tk::ContainerStyle accent_dot_style(const Theme& theme, ContainerStatus) { return box(accent_of(theme), corners(4)); }

ContainerStyleFn radio_ring_style(bool selected) {
  return [selected](const Theme& theme, ContainerStatus) {
    // Corners of 9 turn a box of 18 by 18 px into a full circle.
    return box(std::nullopt, accent_ring(theme, selected, colors_of(theme).text_muted(), 9));
  };
}

ContainerStyleFn checkbox_box_style(bool checked) {
  return [checked](const Theme& theme, ContainerStatus) {
    const std::optional<tk::Background> fill = checked ? std::optional<tk::Background>(accent_of(theme)) : std::nullopt;
    // When checked, fill and ring share the accent, so the box reads as one solid shape;
    // unchecked, only the muted ring is left.
    return box(fill, accent_ring(theme, checked, colors_of(theme).text_muted(), 5));
  };
}

ContainerStyleFn selection_ring_style(bool selected) {
  return [selected](const Theme& theme, ContainerStatus) {
    return box(std::nullopt, accent_ring(theme, selected, std::nullopt, 18));
  };
}

ContainerStyleFn accent_chip_style(bool on) {
  return [on](const Theme& theme, ContainerStatus) {
    // The text colour is given in both states, so switching the chip changes nothing but its fill.
    return box(on ? std::optional<tk::Background>(accent_of(theme)) : std::nullopt, corners(3), theme.palette().text);
  };
}

}  // namespace tegul::ui
