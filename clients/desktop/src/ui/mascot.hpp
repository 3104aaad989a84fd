#pragma once
// The mascot in one of its eight poses, at a given width: of the stored
// pictures of the pose, the first at least 1.9 times as wide, else the
// largest, shown at the pose's aspect.

#include <cstdint>

#include "tk/widgets.hpp"

namespace tegul::ui {

tk::ImageView mascot_image(std::uint8_t pose, float width);

}  // namespace tegul::ui
