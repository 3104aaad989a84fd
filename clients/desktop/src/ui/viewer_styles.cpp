/*
 * Gives the media viewer's thumbnails and play mark their looks. The thumbnail style reads its
 * colours from the theme it is drawn with, while the play mark ignores the theme.
 */
#include "ui/viewer_styles.hpp"

#include "ui/style_parts.hpp"

namespace tegul::ui {

using namespace parts;

namespace {

constexpr float thumbnail_radius = 8;
constexpr float thumbnail_ring = 2;
constexpr float play_overlay_radius = 32;
constexpr float play_overlay_alpha = 0.6f;

}  // namespace

tk::ButtonStyleFn viewer_thumbnail_button_style(bool current) {
  return [current](const tk::Theme& theme, tk::ButtonStatus) {
    const PaletteColors c = colors_of(theme);
    // The ring keeps its width when transparent, so only its colour changes with the current item.
    const tk::Color ring = current ? accent_of(theme) : tk::Color::transparent();
    return button(c.surface(), c.text(), edge(ring, thumbnail_ring, thumbnail_radius));
  };
}

tk::ContainerStyle play_overlay_style(const tk::Theme&, tk::ContainerStatus) {
  return box(tk::Color::black().with_alpha(play_overlay_alpha), corners(play_overlay_radius), tk::Color::white());
}

}  // namespace tegul::ui
