#pragma once
// Decoded video buffers to RGBA frames: NV12 through integer limited-range
// BT.601 or BT.709 coefficients (bands over up to four threads for large
// frames), and RGB32 (blue, green, red, unused) copied with its channels
// reordered. Both cut the frame to its display area; pixels a path cannot
// reach stay opaque white, and nothing is read past the buffer's end.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

namespace tegul::media {

struct VideoGeometry {
  std::uint32_t frame_width = 0;
  std::uint32_t frame_height = 0;
  std::int32_t stride = 0;  // bytes per row; negative: rows stored bottom-up
  std::uint32_t display_x = 0;
  std::uint32_t display_y = 0;
  std::uint32_t display_width = 0;
  std::uint32_t display_height = 0;
  friend bool operator==(const VideoGeometry&, const VideoGeometry&) = default;
};

// What the NV12 conversion reads; shared read-only by its threads.
struct Nv12Layout {
  std::uint32_t x = 0, y = 0, width = 0, height = 0;  // the display area
  std::size_t pitch = 0;                              // bytes per luma and per chroma row
  std::size_t chroma_offset = 0;                      // where the U/V plane starts
  bool bt709 = false;                                 // 720 rows and more
  bool full = false;                                  // the buffer holds a whole frame
  std::span<const std::uint8_t> bytes;
};

Nv12Layout nv12_layout(const VideoGeometry& geometry, std::span<const std::uint8_t> bytes);

// The display area as RGBA, display_width × display_height × 4 bytes.
std::vector<std::uint8_t> convert_nv12(const Nv12Layout& layout);
// The same with a given processor count (none: unknown), for the choice of bands.
std::vector<std::uint8_t> convert_nv12(const Nv12Layout& layout, std::optional<std::size_t> processors);
// Whole output rows from `first_row` while a whole row fits in `band`.
void convert_nv12_rows(const Nv12Layout& layout, std::size_t first_row, std::span<std::uint8_t> band);
// Bands of `rows_per_band` rows, each on a thread of its own.
void convert_nv12_parallel(const Nv12Layout& layout, std::size_t rows_per_band, std::span<std::uint8_t> output);

std::vector<std::uint8_t> copy_rgb32(const VideoGeometry& geometry, std::span<const std::uint8_t> bytes);

}  // namespace tegul::media
