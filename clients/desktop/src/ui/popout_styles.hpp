#pragma once
// The pop-out stream window's looks: the window tinted like its owner's
// tile (or the palette's surface), the dark rounded stream area that stays
// the same in every theme, and the quiet buttons of the other shares.

#include <cstdint>
#include <optional>

#include "tk/widget/button.hpp"
#include "tk/widget/container.hpp"

namespace tegul::ui {

// The tile tint of that index, else `surface`.
tk::ContainerStyleFn popout_backdrop_style(std::optional<std::uint8_t> tint);
// #0B0D10 with corners of 12.
tk::ContainerStyle popout_stream_area_style(const tk::Theme& theme, tk::ContainerStatus status);
// No fill and `text` at rest, `surface` under the pointer; corners of 8.
tk::ButtonStyle popout_share_button_style(const tk::Theme& theme, tk::ButtonStatus status);

}  // namespace tegul::ui
