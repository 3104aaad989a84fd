/*
 * Decides which remote videos to ask for and at what quality, and lays out equal tiles in an area.
 * Both parts are pure calculations: levels come back in candidate order, and tile_row_lengths
 * builds on the row count of tile_grid_fit.
 */
#include "calls/subscriptions.hpp"

#include <algorithm>
#include <cmath>
#include <numeric>

namespace tegul::calls {

std::vector<SubscriptionLevel> plan_subscriptions(const std::vector<SubscriptionCandidate>& candidates,
                                                  const std::optional<SubscriptionFocus>& focus, std::size_t limit) {
  const std::size_t n = candidates.size();
  std::vector<SubscriptionLevel> levels(n, 0);
  if (!focus) {
    std::vector<std::size_t> order(n);
    std::iota(order.begin(), order.end(), 0);
    // The sort is stable, so within screens and within cameras the earlier candidates win when the
    // limit cuts the list.
    std::stable_sort(order.begin(), order.end(),
                     [&](std::size_t a, std::size_t b) { return candidates[a].is_screen > candidates[b].is_screen; });
    for (std::size_t i = 0; i < std::min(limit, n); ++i) {
      levels[order[i]] = candidates[order[i]].is_screen ? 3 : 2;
    }
    return levels;
  }
  std::size_t given = 0;
  for (const auto& [identity, is_screen] : focus->focused) {
    if (given >= limit) break;
    for (std::size_t i = 0; i < n; ++i) {
      if (candidates[i].is_screen == is_screen && candidates[i].identity == identity) {
        // A stream named twice in the focus uses up one place of the limit, not two.
        if (levels[i] == 0) {
          levels[i] = 3;
          ++given;
        }
        break;
      }
    }
  }
  if (focus->show_others && n > 0) {
    std::size_t cameras = std::count_if(candidates.begin(), candidates.end(), [](auto& c) { return !c.is_screen; });
    // The count includes focused cameras, so five cameras lower the others to 1 even if some are
    // focused.
    SubscriptionLevel other = cameras < 5 ? 2 : 1;
    for (std::size_t i = 0; i < n && given < limit; ++i) {
      if (!candidates[i].is_screen && levels[i] == 0) {
        levels[i] = other;
        ++given;
      }
    }
  }
  return levels;
}

TileGrid tile_grid_fit(std::size_t count, float width, float height, float aspect, float gap) {
  const std::size_t n = count == 0 ? 1 : count;
  TileGrid best{1, static_cast<std::uint32_t>(n), 0.0f, 0.0f};
  for (std::size_t c = 1; c <= n; ++c) {
    // Rows are rounded up: 5 tiles in 2 columns need 3 rows.
    std::size_t r = (n + c - 1) / c;
    float cw = std::max((width - static_cast<float>(c - 1) * gap) / static_cast<float>(c), 0.0f);
    float ch = std::max((height - static_cast<float>(r - 1) * gap) / static_cast<float>(r), 0.0f);
    float tw, th;
    if (aspect > 0 && std::isfinite(aspect)) {
      // The tile takes the full cell width if its height then fits, else the full height. A 160 by
      // 100 cell at aspect 1.6 gives 160 by 100.
      if (ch >= cw / aspect) {
        tw = cw;
        th = cw / aspect;
      } else {
        tw = aspect * ch;
        th = ch;
      }
    } else {
      tw = cw;
      th = ch;
    }
    // A later column count has to win by more than half a square unit, so ties and rounding noise
    // keep fewer columns.
    if (tw * th > best.tile_width * best.tile_height + 0.5f) {
      best = {static_cast<std::uint32_t>(c), static_cast<std::uint32_t>(r), tw, th};
    }
  }
  return best;
}

std::vector<std::uint32_t> tile_row_lengths(std::size_t count, float width, float height, float aspect, float gap) {
  if (count == 0) return {};
  TileGrid grid = tile_grid_fit(count, width, height, aspect, gap);
  std::size_t k = std::min<std::size_t>(grid.rows, count);
  std::size_t q = count / k, m = count % k;
  std::vector<std::uint32_t> rows(k, static_cast<std::uint32_t>(q));
  // The last m rows take the remainder: 7 tiles in 3 rows become 2, 2, 3.
  for (std::size_t i = k - m; i < k; ++i) rows[i] += 1;
  return rows;
}

}  // namespace tegul::calls
