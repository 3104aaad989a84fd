#include "ui/window_chrome_styles.hpp"

#include "ui/style_parts.hpp"

namespace tegul::ui {

using namespace parts;

namespace {

constexpr tk::Color caption_mark = rgb(0xb7c0c6);
constexpr tk::Color close_red = rgb(0xc42b32);

}  // namespace

tk::ButtonStyleFn window_control_button_style(std::uint8_t kind) {
  return [kind](const tk::Theme& theme, tk::ButtonStatus status) {
    const PaletteColors c = colors_of(theme);
    if (!engaged(status)) return button(std::nullopt, c.text_muted(), corners(8));
    if (kind == 1) return button(close_red, tk::Color::white(), corners(8));
    return button(c.surface_hi(), c.text(), corners(8));
  };
}

namespace {

// The marks' grey reads on the dark palettes; on the light ones it would be
// all but lost, so they take the muted text the close glyph rests in.
tk::Color mark_colour(const tk::Theme& theme) {
  return appearance_of(theme).light() ? colors_of(theme).text_muted() : caption_mark;
}

}  // namespace

tk::ContainerStyle window_mark_fill_style(const tk::Theme& theme, tk::ContainerStatus) {
  return box(mark_colour(theme), corners(0));
}

tk::ContainerStyle window_mark_outline_style(const tk::Theme& theme, tk::ContainerStatus) {
  return box(std::nullopt, edge(mark_colour(theme), 1.5f, 2));
}

}  // namespace tegul::ui
