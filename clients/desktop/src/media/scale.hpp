#pragma once
// Scaling of RGBA pictures, and the look at a JPEG's frame headers that tells
// how much memory decoding it will take.
//
// Two kinds of scaling live here:
// - `scale_rgba_image`, the exact integer box average that video frames and
//   the call engine's camera frames go through: opaque output, large targets
//   cut into bands over up to four threads;
// - `resample_rgba`, separable resampling with a triangle kernel (stretched
//   over the source pixels a target pixel covers when reducing) or an area
//   (box) kernel, alpha kept, used for everything that keeps transparency.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "media/bands.hpp"
#include "media/decode.hpp"

namespace tegul::media {

// Box average of `source` (source_width × source_height × 4 bytes) into a
// new buffer of target_width × target_height × 4 bytes. Alpha comes out 255;
// a source shorter than its stated size gives opaque white.
std::vector<std::uint8_t> scale_rgba_image(std::span<const std::uint8_t> source, std::size_t source_width,
                                           std::size_t source_height, std::size_t target_width,
                                           std::size_t target_height);

// What a band of the box average reads and writes.
struct ScaleJob {
  std::span<const std::uint8_t> source;
  std::size_t source_width = 0;
  std::size_t source_height = 0;
  std::size_t target_width = 0;
  std::size_t target_height = 0;
};
// Fills the whole target rows of `band`, the first being `first_row`.
void scale_rgba_rows(const ScaleJob& job, std::size_t first_row, std::span<std::uint8_t> band);
// Runs the bands of `rows_per_band` rows on threads of their own.
void scale_rgba_parallel(const ScaleJob& job, std::size_t rows_per_band, std::span<std::uint8_t> target);

enum class ResampleFilter : std::uint8_t {
  triangle,  // linear interpolation, widened to average when reducing
  area,      // the average of the covered source area; linear when enlarging
};

// `image` resampled to exactly width × height (at least 1 × 1), the aspect
// ratio not kept. Colours are weighted by alpha, so transparent pixels leave
// no fringe.
RgbaImage resample_rgba(const RgbaImage& image, std::uint32_t width, std::uint32_t height,
                        ResampleFilter filter = ResampleFilter::triangle);

// The window (x, y, width × height) of `image` as if it had first been
// resampled to full_width × full_height; only the window is computed.
RgbaImage resample_rgba_window(const RgbaImage& image, std::uint32_t full_width, std::uint32_t full_height,
                               std::uint32_t x, std::uint32_t y, std::uint32_t width, std::uint32_t height,
                               ResampleFilter filter = ResampleFilter::triangle);
// The same written into `out`, width × height × 4 bytes (nothing is written
// when it is shorter or a side is 0): rows of one picture can be worked out
// on several threads into one buffer.
void resample_rgba_window_into(const RgbaImage& image, std::uint32_t full_width, std::uint32_t full_height,
                               std::uint32_t x, std::uint32_t y, std::uint32_t width, std::uint32_t height,
                               ResampleFilter filter, std::span<std::uint8_t> out);

// One frame header of a JPEG file.
struct JpegFrameInfo {
  std::vector<std::pair<std::uint8_t, std::uint8_t>> sampling;  // (horizontal, vertical) per component
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  bool progressive = false;
  friend bool operator==(const JpegFrameInfo&, const JpegFrameInfo&) = default;
};

// The frame headers before the first start of scan; none when the bytes are
// no such JPEG.
std::optional<std::vector<JpegFrameInfo>> scan_jpeg_frames(std::span<const std::uint8_t> bytes);

}  // namespace tegul::media
