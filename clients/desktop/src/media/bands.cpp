/*
 * Decides whether image work is split between threads and how many rows each band gets.
 */
#include "media/bands.hpp"

#include <algorithm>
#include <thread>

namespace tegul::media {
namespace {

constexpr std::size_t parallel_from_pixels = 250'000;
constexpr std::size_t max_band_threads = 4;

}  // namespace

std::optional<std::size_t> logical_processors() {
  const unsigned n = std::thread::hardware_concurrency();
  // Zero means the count is unknown, which later rules out splitting.
  if (n == 0) return std::nullopt;
  return n;
}

std::optional<std::size_t> rows_per_band(std::size_t pixels, std::size_t rows, std::optional<std::size_t> processors) {
  if (pixels < parallel_from_pixels || !processors || *processors <= 1 || rows == 0) return std::nullopt;
  const std::size_t threads = std::min(*processors, max_band_threads);
  // Rounded up so the bands do not outnumber the threads: 10 rows over 4 threads give bands of 3,
  // 3, 3 and 1.
  return (rows + threads - 1) / threads;
}

}  // namespace tegul::media
