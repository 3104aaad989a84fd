#pragma once
// The image crop editor: its picture tools, the rectangle it chooses and
// what confirming it hands over for each target.

#include <cstdint>

#include "screens/chat/action.hpp"
#include "screens/chat/state.hpp"

namespace tegul::chat {

// The side of the square that photos and icons are handed over at.
inline constexpr std::uint32_t crop_square_side = 256;

// The picture tools: 0 turn a quarter to the left, 1 to the right (both
// back to zoom 1, centred), 2 mirror left to right, 3 flip top to bottom
// (zoom and position kept), 4 back to the picture as picked (zoom and
// position included); other values change nothing.
void crop_apply_setting(CropEditor& crop, std::uint8_t tool);
// The chosen part of the picture as the tools show it (width and height of
// that picture given): a square for photos and icons, 3:1 for the banner,
// the largest that fits at zoom 1, smaller by the zoom, centred on the
// chosen point and kept inside the picture.
PixelRect crop_rect(const CropEditor& crop, std::uint32_t width, std::uint32_t height);
// The picture with the tools applied; the same handle when none applies.
themes::ImageHandle crop_tooled_image(const CropEditor& crop);
// Confirm: closes the editor and hands the result over for its target: the
// chosen square scaled to crop_square_side for photos and icons, the picture
// with its rectangle for the banner. Nothing when the target lacks its server
// or conversation; the notice says so when the picture cannot be prepared.
ChatAction crop_confirm(ChatState& state);

}  // namespace tegul::chat
