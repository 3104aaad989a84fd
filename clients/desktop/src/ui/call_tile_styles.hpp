#pragma once
// The call views' quiet colours: a participant tile's tint, one of eight
// mixed into the palette's window colour so that it suits light and dark
// themes, and the plain rounded block the layout choices draw their small
// pictures with.

#include <cstdint>

#include "tk/widget/container.hpp"
#include "tk/widget/space.hpp"

namespace tegul::settings {
struct AppliedTheme;
}

namespace tegul::ui {

// The tint of tile `index` (0 to 7) in the process-wide appearance.
tk::Color tile_tint_color(std::uint8_t index);
// The same for an appearance byte (bit 0 light, bit 1 high contrast) and
// the applied custom theme, if any.
tk::Color tile_tint_color_for(std::uint8_t index, std::uint8_t appearance, const settings::AppliedTheme* theme);

// The layout picture's block: the accent when highlighted, else the
// palette's raised surface; corners of 2, no line.
tk::ContainerStyleFn layout_thumbnail_style(bool highlighted);

// A block of exactly width × height, nothing inside.
template <class M>
tk::Element<M> layout_thumbnail(float width, float height, bool highlighted) {
  return tk::container<M>(tk::space(tk::Length::shrink(), tk::Length::shrink()).into<M>())
      .width(tk::Length::fixed(width))
      .height(tk::Length::fixed(height))
      .style(layout_thumbnail_style(highlighted))
      .into();
}

}  // namespace tegul::ui
