/*
 * Builds the record of a video tile and works out the size its picture is drawn at. Both size
 * functions reject frames outside the limits, take the smaller of the two side ratios so the whole
 * frame fits, and pass each side through even_side.
 */
#include "calls/tile.hpp"

#include <algorithm>

namespace tegul::calls {
namespace {

constexpr std::uint32_t widest_frame = 7680;
constexpr std::uint32_t tallest_frame = 4320;
constexpr std::uint32_t widest_box = 3840, tallest_box = 2160;

// Cuts the fraction and clears the lowest bit, so 359.8 becomes 358; a side that comes out below 2
// is raised to 2.
std::uint32_t even_side(double v) {
  const auto whole = static_cast<std::uint32_t>(v) & ~1u;
  return whole < 3 ? 2 : whole;
}

}  // namespace

VideoFrameEntry call_tile_new(const TrackInfo& info, tk::Image image) {
  VideoFrameEntry tile{std::move(image), std::nullopt, info.track_id, info.identity, info.name, info.screen, info.own};
  return tile;
}

std::optional<std::pair<std::uint32_t, std::uint32_t>> call_tile_size(std::uint32_t width, std::uint32_t height,
                                                                      bool screen) {
  // Also keeps zero out of the divisions below.
  if (width < 1 || width > widest_frame || height < 1 || height > tallest_frame) return std::nullopt;
  const double box_w = screen ? 1920 : 640, box_h = screen ? 1080 : 360;
  // The 1.0 keeps small frames at their own size.
  const double scale = std::min({box_w / width, box_h / height, 1.0});
  return std::pair{even_side(width * scale), even_side(height * scale)};
}

std::optional<std::pair<std::uint32_t, std::uint32_t>> call_tile_size_within(std::uint32_t width, std::uint32_t height,
                                                                             std::uint32_t box_width,
                                                                             std::uint32_t box_height) {
  if (width < 1 || width > widest_frame || height < 1 || height > tallest_frame) return std::nullopt;
  // A smaller box could not hold the least size even_side returns.
  if (box_width < 2 || box_height < 2) return std::nullopt;
  const double box_w = std::min(box_width, widest_box), box_h = std::min(box_height, tallest_box);
  const double scale = std::min(box_w / width, box_h / height);
  return std::pair{even_side(width * scale), even_side(height * scale)};
}

}  // namespace tegul::calls
