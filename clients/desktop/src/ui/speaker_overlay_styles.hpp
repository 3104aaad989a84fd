#pragma once
// The in-game overlay's looks: a dark panel at the user's opacity over a
// game, the people's initials squares (full strength while they speak, with
// a green ring, half strength when silent) and the fixed colours of its
// texts and marks, the same in every palette.

#include <cstdint>

#include "tk/widget/container.hpp"
#include "tk/widget/text.hpp"

namespace tegul::ui {

// #101215 at `opacity` percent (at most 100); corners of 12 only in the rich
// graphics mode.
tk::ContainerStyleFn speaker_overlay_panel_style(std::uint8_t opacity);
// A size × size square, corners 0.22 × size, in the colour pair of `tone`
// (0 to 7); a speaker's square has a 2.5 px green line.
tk::ContainerStyleFn speaker_overlay_avatar_style(float size, std::uint8_t tone, bool speaking);

// The call's title and the "+n" line: white.
tk::TextStyle speaker_overlay_title_style(const tk::Theme& theme);
// A name: white, dimmed while silent.
tk::TextStyleFn speaker_overlay_name_style(bool speaking);
// The speaker glyph of the header: the speaking green.
tk::TextStyle speaker_overlay_speaking_style(const tk::Theme& theme);
// The microphone-off and headphones-off marks: red.
tk::TextStyle speaker_overlay_muted_style(const tk::Theme& theme);

}  // namespace tegul::ui
