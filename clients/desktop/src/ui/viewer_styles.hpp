#pragma once
// The media viewer's own looks: the thumbnail buttons of its gallery strip
// and the round play mark over a paused video. The viewer's panel itself is
// the near-black stage of the overlay styles.

#include "tk/widget/button.hpp"
#include "tk/widget/container.hpp"

namespace tegul::ui {

// A gallery thumbnail: `surface` in every status, corners 8, a 2 px ring in
// the accent around the current item and a transparent one around the others.
tk::ButtonStyleFn viewer_thumbnail_button_style(bool current);
// The 64 px circle over a video that is not playing: black at 60 %, white glyph.
tk::ContainerStyle play_overlay_style(const tk::Theme& theme, tk::ContainerStatus status);

}  // namespace tegul::ui
