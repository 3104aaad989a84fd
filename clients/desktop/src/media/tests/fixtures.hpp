#pragma once
// Small picture files made by the tests themselves: stills in every format,
// animated GIF and WebP with chosen delays, damaged files and a file that
// declares a huge picture.

#include <cstdint>
#include <string>
#include <vector>

#include "media/decode.hpp"

namespace tegul::media::test {

using File = std::vector<std::uint8_t>;

struct Rgba {
  std::uint8_t r = 0, g = 0, b = 0, a = 255;
};

// A picture of one colour.
RgbaImage solid(std::uint32_t width, std::uint32_t height, Rgba colour);
// A picture whose left half is `left` and right half `right`.
RgbaImage halves(std::uint32_t width, std::uint32_t height, Rgba left, Rgba right);
Rgba pixel(const RgbaImage& image, std::uint32_t x, std::uint32_t y);

// Encoded through Qt's writers ("png", "jpeg", "webp", "bmp").
File encode(const RgbaImage& image, const char* format, int quality = -1);
File png(std::uint32_t width, std::uint32_t height, Rgba colour = {200, 40, 40, 255});
File jpeg(std::uint32_t width, std::uint32_t height, Rgba colour = {200, 40, 40, 255}, int quality = 90);

// A GIF of one colour per frame on a width × height canvas; delays in
// hundredths of a second.
struct GifFrame {
  Rgba colour;
  std::uint16_t delay_cs = 10;
};
File gif(std::uint32_t width, std::uint32_t height, const std::vector<GifFrame>& frames);
// A GIF of `frames` frames of one pixel each, at their own places on a
// width × height canvas: a few bytes a frame to send, a whole canvas a frame
// to decode.
File gif_dots(std::uint32_t width, std::uint32_t height, std::size_t frames);
// An animated WebP of one colour per frame; durations in milliseconds.
struct WebpFrame {
  Rgba colour;
  std::uint32_t duration_ms = 100;
};
File animated_webp(std::uint32_t width, std::uint32_t height, const std::vector<WebpFrame>& frames);

// A PNG whose header declares width × height over a few bytes of data.
File png_bomb(std::uint32_t width, std::uint32_t height);
// The first `keep` bytes.
File cut(File file, std::size_t keep);

// A clip made once per test program by the ffmpeg tool from its arguments
// (inputs and options; the output file is added), kept until the program ends.
std::string clip(const std::string& name, const std::string& ffmpeg_arguments);

// The clips joined without re-encoding (the ffmpeg tool's concat list).
std::string joined_clip(const std::string& name, const std::vector<std::string>& parts);

Bytes bytes_of(const File& file);
Bytes bytes_of(const std::string& text);

}  // namespace tegul::media::test
