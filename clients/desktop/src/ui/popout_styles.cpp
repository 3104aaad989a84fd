/*
 * Styles the pop-out stream window: a backdrop that follows the tile tint or the palette, a stream
 * area in one fixed colour, and share buttons filled only while engaged.
 */
#include "ui/popout_styles.hpp"

#include "ui/call_tile_styles.hpp"
#include "ui/style_parts.hpp"

namespace tegul::ui {

using namespace parts;

namespace {

constexpr tk::Color stream_area{11.0f / 255.0f, 13.0f / 255.0f, 16.0f / 255.0f, 1.0f};

}  // namespace

// The tint is captured by value, so the style can outlive the caller's variable. The optional
// itself is tested, so index 0 is a real tint and not "none".
tk::ContainerStyleFn popout_backdrop_style(std::optional<std::uint8_t> tint) {
  return [tint](const tk::Theme& theme, tk::ContainerStatus) {
    const PaletteColors c = colors_of(theme);
    return box(tint ? tile_tint_color(*tint) : c.surface(), corners(0), c.text());
  };
}

tk::ContainerStyle popout_stream_area_style(const tk::Theme&, tk::ContainerStatus) {
  return box(stream_area, corners(12));
}

tk::ButtonStyle popout_share_button_style(const tk::Theme& theme, tk::ButtonStatus status) {
  const PaletteColors c = colors_of(theme);
  return button(engaged(status) ? std::optional<tk::Background>(c.surface()) : std::nullopt, c.text(), corners(8));
}

}  // namespace tegul::ui
