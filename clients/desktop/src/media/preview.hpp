#pragma once
// The still that stands for a video attachment: the video's first picture
// brought to 340 × 340, a round play badge in its middle, corners rounded.

#include <string>

#include <tl/expected.hpp>

#include "media/decode.hpp"

namespace tegul::media {

inline constexpr std::uint32_t video_preview_side = 340;

// Blocking: opens the file as the player does (no sound) and takes its first
// frame. Every failure gives "Não consegui gerar a prévia do vídeo.".
tl::expected<ImageHandle, std::string> video_preview_frame(const std::string& path);

// The same from a picture already decoded (at most 4096 px a side).
tl::expected<ImageHandle, std::string> video_preview_from(RgbaImage picture);

// Each axis scaled by its own factor to width × height by area averaging,
// blending neighbours where it enlarges; all four channels.
RgbaImage stretch_area(const RgbaImage& image, std::uint32_t width, std::uint32_t height);
// The play badge over the middle of a 340 × 340 picture.
void draw_play_badge(RgbaImage& image);

}  // namespace tegul::media
