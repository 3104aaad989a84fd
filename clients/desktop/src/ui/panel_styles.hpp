#pragma once
// Glass panels (panels that let a background picture show through), chips,
// accent fills and the two-part segment button. Views reach most of them
// through the container and button styles that add a captured value.

#include <cstdint>

#include "tk/widget/button.hpp"
#include "tk/widget/container.hpp"
#include "ui/palette.hpp"

namespace tegul::ui {

enum class ChipKind : std::uint8_t { accent_outline = 0, neutral_outline = 1, accent_filled = 2, danger_outline = 3 };

// A chip's box, and the text colour the caller puts in the box's text colour.
struct ChipLook {
  tk::ContainerStyle style;
  tk::Color text;
};
ChipLook chip_look(const PaletteColors& colors, ChipKind kind, tk::Color accent);

// `panel` on `border`, corners 13; see-through by the glass amount while a
// background picture shows; a soft shadow in rich graphics.
tk::ContainerStyle glass_panel_style(const tk::Theme& theme, tk::ContainerStatus status);
// As glass_panel_style, but at 0.97 while the chat overlay look is on.
tk::ContainerStyle glass_chat_panel_style(const tk::Theme& theme, tk::ContainerStatus status);
// As glass_panel_style with corners 20 and a deeper shadow.
tk::ContainerStyle glass_card_style(const tk::Theme& theme, tk::ContainerStatus status);
tk::ContainerStyle muted_chip_style(const tk::Theme& theme, tk::ContainerStatus status);
tk::ContainerStyle surface_chip_style(const tk::Theme& theme, tk::ContainerStatus status);
tk::ContainerStyle accent_fill_style(const tk::Theme& theme, tk::ContainerStatus status);
tk::ContainerStyle accent_outline_panel_style(const tk::Theme& theme, tk::ContainerStatus status);

// The right-hand segment of a two-part control: tinted while `active`,
// else a faint white under the pointer.
tk::ButtonStyle segment_button_style(const tk::Theme& theme, tk::ButtonStatus status, bool active);

}  // namespace tegul::ui
