/*
 * Chooses the number of share tiles per row by rounding, so a row can be wider than the space.
 */
#include "ui/share_grid.hpp"

#include <cmath>

namespace tegul::ui {

std::size_t share_picker_columns(float width) {
  const double columns = std::round((static_cast<double>(width) + share_tile_gap) / (share_tile_width + share_tile_gap));
  // Written as a negation so that NaN, which fails every comparison, also gives 1.
  if (!(columns >= 1)) return 1;
  return columns > 4 ? 4 : static_cast<std::size_t>(columns);
}

}  // namespace tegul::ui
