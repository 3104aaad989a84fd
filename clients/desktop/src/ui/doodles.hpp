#pragma once
// The doodles drawn faintly behind the messages of an open conversation in
// the rich graphics mode when no background picture shows: a tile of small
// line drawings (speech bubbles, hearts, stars, notes, planes) repeated over
// the whole area, in the palette's muted text colour at a low opacity.

#include "tk/widget/canvas.hpp"

namespace tegul::ui {

// The canvas program of the doodle layer; the tile is recorded once per
// colour and drawn again wherever it is needed.
void draw_doodles(tk::paint::Frame& frame, const tk::Theme& theme);

// The side of the square tile the drawings repeat in.
inline constexpr float doodle_tile = 240;

}  // namespace tegul::ui
