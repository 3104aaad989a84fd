#pragma once
// The mascot in one of its eight poses, `size` logical pixels wide and as
// high as the pose's natural aspect gives (rounded), from the stored picture
// that stays sharp (the first at least 1.9 times as wide, else the largest).
//
//   0 cheering with an add-people card   4 pointing at a tablet of two scripts
//   1 holding a shield with a keyhole    5 peeking out of a gift box
//   2 with a brush and a paint palette   6 lying relaxed by a no-entry sign
//   3 wearing headphones                 7 fallen head first, dazed

#include <cstdint>

#include "tk/widget/image.hpp"

namespace tegul::ui {

// The natural width and height of a pose (0..7; others count as 0).
tk::Size mascot_natural_size(std::uint8_t pose);

tk::ImageView mascot_image(std::uint8_t pose, float size);

}  // namespace tegul::ui
