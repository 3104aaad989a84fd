#pragma once
// The program's own icon in the chosen icon collection: the pictures the
// window and the tray show.

#include <cstdint>
#include <optional>

#include "tk/window.hpp"

class QImage;

namespace tegul::ui {

// The smallest logo of the collection at least `size` pixels wide (else the
// largest), decoded and scaled to `size`; a null image when there is none.
// A collection above 6 counts as the built-in one (0).
QImage logo_picture(std::uint8_t collection, int size);

// The window icon of an icon collection 0..6 from its 256-pixel logo (above 6:
// the built-in one); none when the picture cannot be decoded, and the window
// keeps the toolkit's default icon.
std::optional<tk::window::Icon> window_icon_for_collection(std::uint8_t collection);

}  // namespace tegul::ui
