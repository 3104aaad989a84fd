#pragma once
// The sizes of the built-in pictures: drawn at these sizes at build time and
// carried in the program in this order.

#include <array>
#include <cstdint>
#include <span>

namespace tegul::themes::art {

inline constexpr std::uint32_t backdrop_width = 1672;
inline constexpr std::uint32_t backdrop_height = 941;

struct MascotPicture {
  int pose;
  std::uint32_t width;
  std::uint32_t height;
};

inline constexpr int mascot_poses = 8;

// Per pose in ascending width; heights follow each pose's aspect.
inline constexpr std::array<MascotPicture, 23> mascot_pictures = {{
    {0, 128, 125}, {0, 192, 188}, {0, 256, 250}, {0, 384, 376},
    {1, 96, 111},  {1, 160, 185}, {1, 256, 296},
    {2, 96, 100},  {2, 160, 167}, {2, 256, 267},
    {3, 96, 106},  {3, 160, 176}, {3, 256, 282},
    {4, 96, 81},   {4, 160, 136}, {4, 256, 217},
    {5, 96, 91},   {5, 160, 152}, {5, 256, 243},
    {6, 256, 152}, {6, 480, 284},
    {7, 270, 270}, {7, 540, 540},
}};

inline constexpr int logo_collections = 7;
inline constexpr std::array<std::uint32_t, 6> logo_sizes = {64, 96, 128, 192, 256, 384};

// The small icons of every collection (window, taskbar and tray), in ascending size.
inline constexpr std::array<std::uint32_t, 6> icon_sizes = {16, 20, 24, 32, 40, 48};

// Collection 0 carries all six widths, the others all but the largest.
inline std::span<const std::uint32_t> logo_widths(int collection) {
  return std::span<const std::uint32_t>(logo_sizes).first(collection == 0 ? 6 : 5);
}

}  // namespace tegul::themes::art
