/*
 * Turns NV12 and RGB32 buffers into tightly packed RGBA rows. nv12_layout settles the pitch, the
 * chroma offset and the colour matrix once; convert_nv12 then allocates an output filled with 0xFF
 * and converts it on the calling thread or in bands, both through convert_nv12_rows. That takes a
 * fast path when the buffer holds a whole frame and a path that checks each sample when it does
 * not. The layout only views the bytes, so the buffer has to outlive the conversion. copy_rgb32
 * stands apart and needs no matrix, only a crop, a channel swap and a flip for bottom-up rows.
 */
#include "media/player/convert.hpp"

#include <algorithm>
#include <cstdlib>
#include <thread>

#include "media/bands.hpp"

namespace tegul::media {
namespace {

// Matrix factors scaled by 256, since clamp_byte drops eight bits: 409 stands for about 1.6.
struct Coefficients {
  int rv, gu, gv, bu;
};
constexpr Coefficients bt601{409, 100, 208, 516};
constexpr Coefficients bt709{459, 55, 136, 541};

// The shift rounds down, for negative values too, and the clamp catches what the matrix pushes out
// of range: -1 >> 8 stays -1 and becomes 0.
inline std::uint8_t clamp_byte(int v) { return static_cast<std::uint8_t>(std::clamp(v >> 8, 0, 255)); }

// Leaves the fourth byte alone: the alpha is the 0xFF the output was filled with.
inline void store(std::uint8_t* out, int c, int u, int v, const Coefficients& k) {
  out[0] = clamp_byte(c + k.rv * v);
  out[1] = clamp_byte(c - k.gu * u - k.gv * v);
  out[2] = clamp_byte(c + k.bu * u);
}

// Red sits in the lowest byte, so on a little-endian processor the bytes lie in memory as R, G, B,
// A, the order store writes.
inline std::uint32_t pack(int c, int r, int g, int b) {
  const auto channel = [](int v) { return static_cast<std::uint32_t>(std::clamp(v >> 8, 0, 255)); };
  return channel(c + r) | channel(c + g) << 8 | channel(c + b) << 16 | 0xFF000000u;
}

// Pixels in pairs that share their chroma, from an even first column; each
// written whole (alpha 0xFF, as it already is). Kept plain so the compiler
// vectorises it; built for AVX2 too where the processor has it.
__attribute__((target_clones("avx2", "default"))) void pairs_full(const std::uint8_t* luma, const std::uint8_t* uv,
                                                                  std::uint32_t* out, std::size_t pairs, int rv, int gu,
                                                                  int gv, int bu) {
  for (std::size_t k = 0; k < pairs; ++k) {
    const int u = int(uv[2 * k]) - 128, v = int(uv[2 * k + 1]) - 128;
    const int r = rv * v, g = -(gu * u + gv * v), b = bu * u;
    // Luma 16 is black and 235 is white: 298 * 219 + 128 = 65,390, which shifts down to 255. The
    // added 128 is half a unit, for rounding.
    const int c0 = 298 * (int(luma[2 * k]) - 16) + 128, c1 = 298 * (int(luma[2 * k + 1]) - 16) + 128;
    out[2 * k] = pack(c0, r, g, b);
    out[2 * k + 1] = pack(c1, r, g, b);
  }
}

// One output row from a buffer known to hold the whole frame.
void row_full(const Nv12Layout& l, std::size_t y, std::uint8_t* out, const Coefficients& k) {
  const std::uint8_t* luma = l.bytes.data() + y * l.pitch + l.x;
  const std::uint8_t* chroma = l.bytes.data() + l.chroma_offset + (y / 2) * l.pitch;
  const std::size_t width = l.width;
  const std::size_t x0 = l.x;
  std::size_t j = 0;
  // The fast loop needs an even first column and the last pixel's V byte inside the row. With x0 =
  // 0 and width 5 that takes a pitch of at least 6; two pairs are done here and the fifth pixel is
  // left to the loop below.
  if (x0 % 2 == 0 && ((x0 + width - 1) | 1) < l.pitch) {
    const std::size_t pairs = width / 2;
    std::uint32_t* pixels = reinterpret_cast<std::uint32_t*>(out);
    pairs_full(luma, chroma + x0, pixels, pairs, k.rv, k.gu, k.gv, k.bu);
    j = pairs * 2;
  }
  for (; j < width; ++j) {
    // Both columns of a pair read the chroma of the even one: columns 2 and 3 use bytes 2 and 3.
    const std::size_t x = x0 + j, cx = x & ~std::size_t(1);
    const int c = 298 * (int(luma[j]) - 16) + 128;
    const int v = (x | 1) < l.pitch ? int(chroma[cx + 1]) - 128 : 0;
    store(out + j * 4, c, int(chroma[cx]) - 128, v, k);
  }
}

// One output row with every sample checked against the buffer's length.
void row_checked(const Nv12Layout& l, std::size_t y, std::uint8_t* out, const Coefficients& k) {
  const std::size_t n = l.bytes.size();
  for (std::size_t j = 0; j < l.width; ++j) {
    const std::size_t x = l.x + j;
    const std::size_t li = y * l.pitch + x;
    // A missing luma sample counts as black and missing chroma as neutral, so a buffer cut off
    // inside the chroma plane gives grey pixels.
    const int c = li < n ? 298 * (int(l.bytes[li]) - 16) + 128 : 128;
    const std::size_t ui = l.chroma_offset + (y / 2) * l.pitch + (x & ~std::size_t(1));
    const int u = ui < n ? int(l.bytes[ui]) - 128 : 0;
    const int v = (x | 1) < l.pitch && ui + 1 < n ? int(l.bytes[ui + 1]) - 128 : 0;
    store(out + j * 4, c, u, v, k);
  }
}

}  // namespace

Nv12Layout nv12_layout(const VideoGeometry& g, std::span<const std::uint8_t> bytes) {
  Nv12Layout l;
  l.x = g.display_x;
  l.y = g.display_y;
  l.width = g.display_width;
  l.height = g.display_height;
  // Widened to 64 bits before abs, since the lowest 32-bit value has no positive counterpart.
  l.pitch = std::max<std::size_t>(g.frame_width, static_cast<std::size_t>(std::abs(std::int64_t(g.stride))));
  l.chroma_offset = std::size_t(g.frame_height) * l.pitch;
  l.bt709 = g.frame_height > 719;
  // All luma rows plus half as many chroma rows, rounded up: 1,080 rows need 1,620 times the
  // pitch.
  l.full = bytes.size() >= l.pitch * (g.frame_height + (g.frame_height + 1) / 2);
  l.bytes = bytes;
  return l;
}

void convert_nv12_rows(const Nv12Layout& l, std::size_t first_row, std::span<std::uint8_t> band) {
  const std::size_t row_bytes = std::size_t(l.width) * 4;
  if (row_bytes == 0) return;
  const Coefficients& k = l.bt709 ? bt709 : bt601;
  for (std::size_t r = 0; (r + 1) * row_bytes <= band.size(); ++r) {
    const std::size_t y = first_row + r + l.y;
    std::uint8_t* out = band.data() + r * row_bytes;
    if (l.full) {
      if (y * l.pitch >= l.bytes.size()) return;  // past the buffer: the rest stays white
      row_full(l, y, out, k);
    } else {
      row_checked(l, y, out, k);
    }
  }
}

void convert_nv12_parallel(const Nv12Layout& l, std::size_t rows_per_band, std::span<std::uint8_t> output) {
  const std::size_t band_bytes = rows_per_band * std::size_t(l.width) * 4;
  // With a band of zero bytes the loop below would not advance.
  if (band_bytes == 0) return;
  // The threads are joined when this vector is destroyed on return, which lets them hold `l` by
  // reference. Each writes a slice of its own, so no lock is needed.
  std::vector<std::jthread> bands;
  for (std::size_t at = 0, first = 0; at < output.size(); at += band_bytes, first += rows_per_band) {
    // The last band may be shorter: 1,000 rows in bands of 300 give 300, 300, 300 and 100.
    auto band = output.subspan(at, std::min(band_bytes, output.size() - at));
    bands.emplace_back([&l, first, band] { convert_nv12_rows(l, first, band); });
  }
}

std::vector<std::uint8_t> convert_nv12(const Nv12Layout& l, std::optional<std::size_t> processors) {
  std::vector<std::uint8_t> out(std::size_t(l.width) * l.height * 4, 0xFF);
  if (auto band_rows = rows_per_band(std::size_t(l.width) * l.height, l.height, processors)) {
    convert_nv12_parallel(l, *band_rows, out);
  } else {
    convert_nv12_rows(l, 0, out);
  }
  return out;
}

std::vector<std::uint8_t> convert_nv12(const Nv12Layout& l) { return convert_nv12(l, logical_processors()); }

std::vector<std::uint8_t> copy_rgb32(const VideoGeometry& g, std::span<const std::uint8_t> bytes) {
  std::vector<std::uint8_t> out(std::size_t(g.display_width) * g.display_height * 4, 0xFF);
  const std::size_t pitch = static_cast<std::size_t>(std::abs(std::int64_t(g.stride)));
  const std::size_t row_bytes = std::size_t(g.display_width) * 4;
  for (std::size_t i = 0; i < g.display_height; ++i) {
    const std::int64_t wanted = std::int64_t(g.display_y) + std::int64_t(i);
    // With a negative stride the top row is stored last: of 4 rows, wanted row 0 is stored row 3.
    const std::int64_t row = g.stride >= 0 ? wanted : std::max<std::int64_t>(0, std::int64_t(g.frame_height) - 1 - wanted);
    const std::size_t start = std::size_t(row) * pitch + std::size_t(g.display_x) * 4;
    // Subtracting only after the first test keeps the difference from wrapping. The last row needs
    // just its visible bytes, not a whole pitch; rows not reached stay white.
    if (start > bytes.size() || bytes.size() - start < row_bytes) break;
    const std::uint8_t* src = bytes.data() + start;
    std::uint8_t* dst = out.data() + i * row_bytes;
    for (std::size_t p = 0; p < g.display_width; ++p) {
      dst[p * 4] = src[p * 4 + 2];
      dst[p * 4 + 1] = src[p * 4 + 1];
      dst[p * 4 + 2] = src[p * 4];
    }
  }
  return out;
}

}  // namespace tegul::media
