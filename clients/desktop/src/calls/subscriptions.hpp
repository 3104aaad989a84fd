#pragma once
// How much remote video the call asks for (at most six videos, screen
// shares and focused tiles first) and the grid of equal tiles that best
// fills an area.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "calls/commands.hpp"

namespace tegul::calls {

struct SubscriptionCandidate {
  std::string identity;
  bool is_screen = false;
};

// 0 not subscribed; 1, 2, 3 subscribed at low, medium, high quality.
using SubscriptionLevel = std::uint8_t;

std::vector<SubscriptionLevel> plan_subscriptions(const std::vector<SubscriptionCandidate>& candidates,
                                                  const std::optional<SubscriptionFocus>& focus, std::size_t limit);

struct TileGrid {
  std::uint32_t columns = 1;
  std::uint32_t rows = 1;
  float tile_width = 0;
  float tile_height = 0;
};

TileGrid tile_grid_fit(std::size_t count, float width, float height, float aspect, float gap);
// Tiles per row, top row first; longer rows come last.
std::vector<std::uint32_t> tile_row_lengths(std::size_t count, float width, float height, float aspect, float gap);

}  // namespace tegul::calls
