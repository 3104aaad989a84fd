#pragma once
// The flag pictures of the language list, drawn by the program from stripes
// and shapes: 24 × 16 straight RGBA with rounded corners and a dark rim.

#include <array>
#include <cstdint>
#include <vector>

#include "themes/pictures.hpp"

namespace tegul::themes {

inline constexpr std::uint32_t flag_width = 24;
inline constexpr std::uint32_t flag_height = 16;

// The flag of a language value (0 to 6); any other value gives Brazil's.
std::vector<std::uint8_t> language_flag_build(std::uint8_t language);

// The canvas the flags are drawn on: premultiplied coverage in floats,
// anti-aliased by sampling each pixel on a 16 × 16 grid.
class FlagCanvas {
 public:
  FlagCanvas();
  // An opaque #RRGGBB rectangle; one with no area draws nothing.
  void fill_flag_rect(float x, float y, float width, float height, std::uint32_t rgb);
  void fill_flag_disc(float cx, float cy, float radius, std::uint32_t rgb);
  // A closed polygon under the non-zero rule.
  void fill_flag_polygon(const std::vector<std::array<float, 2>>& points, std::uint32_t rgb);
  // Straight RGBA bytes.
  std::vector<std::uint8_t> pixels() const;

 private:
  template <class Inside>
  void fill(float x0, float y0, float x1, float y1, std::uint32_t rgb, Inside inside);
  std::vector<std::array<float, 4>> px_;
};

// The stored flag of 0 to 6 (the same picture id every time); for any other
// value a new handle of the Brazilian flag.
ImageHandle language_flag_cached(std::uint8_t language);

}  // namespace tegul::themes
