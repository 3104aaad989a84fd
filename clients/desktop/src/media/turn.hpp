#pragma once
// Quarter turns and mirror images of RGBA pictures.

#include <cstdint>

#include "media/decode.hpp"

namespace tegul::media {

// Turned clockwise by `quarters` quarter turns (taken modulo 4); width and
// height exchange for odd counts.
RgbaImage turn_rgba(const RgbaImage& image, unsigned quarters);
// Left and right exchanged (each row reversed pixel by pixel).
RgbaImage mirror_rgba(const RgbaImage& image);
// Top and bottom exchanged.
RgbaImage flip_rgba(const RgbaImage& image);

}  // namespace tegul::media
