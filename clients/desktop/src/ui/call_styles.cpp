/*
 * Supplies the looks of the call views as functions of theme and status, or as closures over a
 * choice such as selected, speaking or a size. Where several states can hold at once, the order of
 * the early returns decides which one shows. Colours that belong to the theme are read at each
 * call, while the video backdrop and the camera backdrops are fixed constants that look the same
 * in every theme.
 */
#include "ui/call_styles.hpp"

#include <array>
#include <numbers>

#include "ui/style_parts.hpp"

namespace tegul::ui {

using namespace parts;

namespace {

// Shared by the preview and its loading placeholder, so a source does not change shade once its
// picture arrives. The `share_preview_style` overload in captured_styles.cpp writes the same value
// out; change both to keep them alike.
constexpr tk::Color video_backdrop = rgb(0x0b0d10);

// The position in the table is the backdrop's number, so reordering entries changes what a number
// shows. Plain colours repeat their value, which lets one gradient path draw both sorts.
struct Backdrop {
  std::uint32_t first, second;
};
// Graphite, black, orange, green, blue, purple, sunset and aurora.
constexpr std::array<Backdrop, 8> backdrops{{{0x2c343c, 0x2c343c},
                                             {0x0c0e11, 0x0c0e11},
                                             {0xe86028, 0xe86028},
                                             {0x26543e, 0x26543e},
                                             {0x205c8c, 0x205c8c},
                                             {0x5c3478, 0x5c3478},
                                             {0xfa8c46, 0x78346e},
                                             {0x28a096, 0x303482}}};
// Half of the 14 pixel swatch, which makes it round.
constexpr float swatch_radius = 7;

}  // namespace

tk::ContainerStyleFn backdrop_swatch_style(std::uint8_t backdrop) {
  // The pair is looked up once and copied into the closure, as it does not depend on the theme.
  // Numbers past the table wrap: 9 % 8 = 1 gives the black entry.
  const Backdrop b = backdrops[backdrop % backdrops.size()];
  return [b](const tk::Theme&, tk::ContainerStatus) {
    tk::Gradient gradient(std::numbers::pi_v<float>);
    gradient.add_stop(0, rgb(b.first)).add_stop(1, rgb(b.second));
    return box(gradient, corners(swatch_radius));
  };
}

tk::ContainerStyle effect_dot_style(const tk::Theme& theme, tk::ContainerStatus) {
  return box(accent_of(theme), edge(colors_of(theme).panel(), 2, 6));
}

tk::ContainerStyle segment_divider_style(const tk::Theme&, tk::ContainerStatus) {
  // A half-transparent mid grey shows on light and dark fills alike, so no theme colour is needed.
  return box(tk::Color{0.5f, 0.5f, 0.5f, 0.35f}, corners(0));
}

tk::ButtonStyleFn layout_choice_style(bool current) {
  return [current](const tk::Theme& theme, tk::ButtonStatus status) {
    const PaletteColors c = colors_of(theme);
    // The current choice is settled first and so does not react to the pointer.
    if (current) return button(accent_of(theme).with_alpha(0.17f), c.text(), corners(8));
    if (engaged(status)) return button(c.surface(), c.text(), corners(8));
    return button(std::nullopt, c.text_muted(), corners(8));
  };
}

tk::ButtonStyleFn frame_rate_chip_style(bool chosen) {
  return [chosen](const tk::Theme& theme, tk::ButtonStatus status) {
    const PaletteColors c = colors_of(theme);
    // Disabled comes before chosen: a chosen chip that is disabled loses its accent line and label
    // colour.
    if (status == tk::ButtonStatus::Disabled) return button(std::nullopt, c.text_muted(), corners(10));
    if (chosen) return button(c.selected_row(), accent_of(theme), edge(accent_of(theme), 1, 10));
    return button(engaged(status) ? std::optional<tk::Background>(c.hover()) : std::nullopt, c.text(), corners(10));
  };
}

tk::ButtonStyleFn picker_tab_style(bool selected) {
  return [selected](const tk::Theme& theme, tk::ButtonStatus status) {
    const PaletteColors c = colors_of(theme);
    if (selected) return button(c.surface_hi(), c.text(), corners(9));
    if (engaged(status)) return button(c.surface(), c.text(), corners(9));
    return button(std::nullopt, c.text_muted(), corners(9));
  };
}

tk::ContainerStyle chip_tray_style(const tk::Theme& theme, tk::ContainerStatus) {
  const PaletteColors c = colors_of(theme);
  return box(c.bg_app(), edge(c.border(), 1, 12));
}

tk::ContainerStyleFn share_preview_style(bool selected) {
  return [selected](const tk::Theme& theme, tk::ContainerStatus) {
    return box(video_backdrop, selected ? edge(accent_of(theme), 2, 10) : edge(colors_of(theme).border(), 1, 10));
  };
}

tk::ContainerStyle share_placeholder_style(const tk::Theme&, tk::ContainerStatus) { return box(video_backdrop, corners(12)); }

tk::TextStyleFn connection_dot_style(std::uint8_t tone) {
  // The return type is spelled out because a lambda cannot deduce one from the braced returns
  // below.
  return [tone](const tk::Theme& theme) -> tk::TextStyle {
    if (tone == 0) return {success_green};
    if (tone == 1) return {warning_amber};
    return {colors_of(theme).text_muted()};
  };
}

tk::ContainerStyleFn facepile_ring_style(bool speaking, float side) {
  return [speaking, side](const tk::Theme& theme, tk::ContainerStatus) {
    // The ring is a fill, not a line: it shows only where the face inside leaves the rim
    // uncovered. The radius grows with the side, so 40 gives 8.8.
    return box(speaking ? success_green : colors_of(theme).panel(), corners(side * 0.22f));
  };
}

// Takes the same 0.22 ratio as `facepile_ring_style`, so with an equal `side` the closing bubble
// has the corners of the faces.
tk::ContainerStyleFn facepile_more_style(float side) {
  return [side](const tk::Theme& theme, tk::ContainerStatus) {
    const PaletteColors c = colors_of(theme);
    return box(c.surface_hi(), edge(c.panel(), 2, side * 0.22f), c.text());
  };
}

tk::ContainerStyle accent_icon_tile_style(const tk::Theme& theme, tk::ContainerStatus) {
  return box(accent_of(theme).with_alpha(0.13f), corners(10));
}

tk::TextStyle share_caption_selected_style(const tk::Theme& theme) { return {accent_of(theme)}; }

}  // namespace tegul::ui
