/*
 * Scales RGBA pictures in two ways and reads the frame headers of a JPEG. For the integer box
 * average, scale_rgba_image makes the target and has scale_rgba_rows fill it whole or, through
 * scale_rgba_parallel, in bands on threads that share one ScaleJob and write separate rows. The
 * resampler works out weights for both axes, then filters source rows along x as they are needed
 * and sums them along y into the output. scan_jpeg_frames stands apart and walks the markers
 * without decoding pixels.
 */
#include "media/scale.hpp"

#include <algorithm>
#include <cmath>
#include <thread>

namespace tegul::media {
namespace {

// Contributions of the source pixels to each target pixel along one axis.
struct AxisWeights {
  std::vector<std::uint32_t> first;  // first source index per target index
  std::vector<std::uint32_t> count;
  std::vector<float> weights;  // `stride` per target index
  std::size_t stride = 0;
};

// Works out which source pixels feed each target pixel of the window and how strongly. `full_len`
// sets the scale and `offset` just shifts the window, so a window gets the same weights as that
// part of the full result. Both lengths must be at least 1.
AxisWeights axis_weights(std::uint32_t source_len, std::uint32_t full_len, std::uint32_t offset, std::uint32_t out_len,
                         ResampleFilter filter) {
  AxisWeights a;
  const double scale = double(source_len) / double(full_len);
  const bool area = filter == ResampleFilter::area && scale > 1.0;
  // Half the width of the kernel in source pixels. Reducing 100 to 25 gives scale 4, so a triangle
  // reaches 4 pixels each way and a box 2. When enlarging, both reach 1, which is linear
  // interpolation.
  const double support = area ? scale / 2 : std::max(1.0, scale);
  // Rounding the range outwards can add a pixel at either end, hence the spare 2.
  a.stride = static_cast<std::size_t>(std::ceil(support * 2)) + 2;
  a.first.resize(out_len);
  a.count.resize(out_len);
  a.weights.assign(a.stride * out_len, 0.0f);
  for (std::uint32_t i = 0; i < out_len; ++i) {
    // Positions are pixel centres, hence the 0.5: from 4 pixels to 2 the scale is 2 and the
    // centres fall at 1.0 and 3.0.
    const double centre = (double(offset) + i + 0.5) * scale;
    const auto lo = static_cast<std::int64_t>(std::floor(centre - support));
    const auto hi = static_cast<std::int64_t>(std::ceil(centre + support));
    const std::int64_t from = std::clamp<std::int64_t>(lo, 0, source_len - 1);
    // At least one pixel stays in the range even where the kernel lies wholly outside the source.
    const std::int64_t to = std::clamp<std::int64_t>(hi, from + 1, source_len);
    float* w = &a.weights[a.stride * i];
    double sum = 0;
    std::size_t n = 0;
    for (std::int64_t j = from; j < to && n < a.stride; ++j, ++n) {
      double v;
      if (area) {
        // The length of pixel j that the box covers. From 3 pixels to 2 the first box spans 0 to
        // 1.5, so pixel 0 weighs 1 and pixel 1 weighs 0.5.
        v = std::max(0.0, std::min<double>(j + 1, centre + support) - std::max<double>(j, centre - support));
      } else {
        const double s = std::max(1.0, scale);
        // The weight falls in a straight line from 1 at the centre to 0 at a distance of `s`.
        v = std::max(0.0, 1.0 - std::abs((j + 0.5 - centre) / s));
      }
      w[n] = static_cast<float>(v);
      sum += v;
    }
    if (sum <= 0) {
      // Nothing in reach (a target far past the source's end): the nearest pixel.
      const auto nearest = static_cast<std::int64_t>(std::clamp(std::floor(centre), 0.0, double(source_len - 1)));
      a.first[i] = static_cast<std::uint32_t>(nearest);
      a.count[i] = 1;
      w[0] = 1.0f;
      continue;
    }
    // The weights are made to sum to 1, so a kernel cut off by the picture's edge does not darken
    // the result. The 1 and 0.5 above become 2/3 and 1/3.
    for (std::size_t k = 0; k < n; ++k) w[k] = static_cast<float>(w[k] / sum);
    a.first[i] = static_cast<std::uint32_t>(from);
    a.count[i] = static_cast<std::uint32_t>(n);
  }
  return a;
}

// Rounded half away from zero and clamped to a byte, as lround would give,
// without a library call per channel: a float less its whole part is exact.
std::uint8_t to_byte(float v) {
  if (!(v > 0.0f)) return 0;  // also not a number
  if (v >= 255.0f) return 255;
  const auto whole = static_cast<std::uint8_t>(v);
  return static_cast<std::uint8_t>(whole + (v - static_cast<float>(whole) >= 0.5f ? 1 : 0));
}

}  // namespace

// Each target pixel averages the source pixels its area touches, a partly touched one counting in
// full. From 5 columns to 2 the boxes are columns 0 to 2 and 2 to 4, so the middle one counts in
// both. Rows are numbered from the whole target's top, which makes bands join without a seam.
void scale_rgba_rows(const ScaleJob& job, std::size_t first_row, std::span<std::uint8_t> band) {
  const std::size_t row_bytes = job.target_width * 4;
  if (row_bytes == 0) return;
  const std::uint64_t sw = job.source_width, sh = job.source_height, tw = job.target_width, th = job.target_height;
  const std::uint8_t* src = job.source.data();
  // An incomplete row at the end of the band is left as it was.
  for (std::size_t r = 0; (r + 1) * row_bytes <= band.size(); ++r) {
    const std::uint64_t y = first_row + r;
    const std::uint64_t y0 = y * sh / th;
    // The end is rounded up and held inside the source, and is at least one row past the start, so
    // that enlarging still finds a row to read.
    const std::uint64_t y1 = std::max(std::min(((y + 1) * sh + th - 1) / th, sh), y0 + 1);
    std::uint8_t* out = band.data() + r * row_bytes;
    for (std::uint64_t x = 0; x < tw; ++x) {
      const std::uint64_t x0 = x * sw / tw;
      const std::uint64_t x1 = std::max(std::min(((x + 1) * sw + tw - 1) / tw, sw), x0 + 1);
      std::uint32_t red = 0, green = 0, blue = 0;
      for (std::uint64_t yy = y0; yy < y1; ++yy) {
        const std::uint8_t* p = src + (yy * sw + x0) * 4;
        for (std::uint64_t xx = x0; xx < x1; ++xx, p += 4) {
          red += p[0];
          green += p[1];
          blue += p[2];
        }
      }
      const std::uint32_t n = std::max<std::uint32_t>(1, static_cast<std::uint32_t>((x1 - x0) * (y1 - y0)));
      // The division rounds down. Alpha is not written, so the 255 that scale_rgba_image fills in
      // beforehand is what remains.
      out[x * 4] = static_cast<std::uint8_t>(red / n);
      out[x * 4 + 1] = static_cast<std::uint8_t>(green / n);
      out[x * 4 + 2] = static_cast<std::uint8_t>(blue / n);
    }
  }
}

void scale_rgba_parallel(const ScaleJob& job, std::size_t band_rows, std::span<std::uint8_t> target) {
  const std::size_t band_bytes = band_rows * job.target_width * 4;
  if (band_bytes == 0) return;
  // A jthread joins when it is destroyed, so leaving the function waits for every band. The
  // threads' reference to `job` and their views of the target depend on that.
  std::vector<std::jthread> bands;
  for (std::size_t at = 0, first = 0; at < target.size(); at += band_bytes, first += band_rows) {
    // The last band may be shorter than the others.
    auto band = target.subspan(at, std::min(band_bytes, target.size() - at));
    bands.emplace_back([&job, first, band] { scale_rgba_rows(job, first, band); });
  }
}

std::vector<std::uint8_t> scale_rgba_image(std::span<const std::uint8_t> source, std::size_t source_width,
                                           std::size_t source_height, std::size_t target_width,
                                           std::size_t target_height) {
  // The fill gives the opaque white returned for unusable input, and the alpha of a scaled
  // picture.
  std::vector<std::uint8_t> target(target_width * target_height * 4, 0xFF);
  if (source_width == 0 || source_height == 0 || source.size() < source_width * source_height * 4 ||
      target_width == 0 || target_height == 0) {
    return target;
  }
  const ScaleJob job{source, source_width, source_height, target_width, target_height};
  // Without a band size the picture is scaled on the calling thread.
  auto band_rows = rows_per_band(target_width * target_height, target_height, logical_processors());
  if (band_rows) {
    scale_rgba_parallel(job, *band_rows, target);
  } else {
    scale_rgba_rows(job, 0, target);
  }
  return target;
}

void resample_rgba_window_into(const RgbaImage& image, std::uint32_t full_width, std::uint32_t full_height,
                               std::uint32_t x, std::uint32_t y, std::uint32_t width, std::uint32_t height,
                               ResampleFilter filter, std::span<std::uint8_t> out) {
  if (width == 0 || height == 0 || out.size() < std::size_t(width) * height * 4) return;
  if (image.width == 0 || image.height == 0 || image.pixels.size() < std::size_t(image.width) * image.height * 4) {
    // A picture without usable pixels gives transparent black, not whatever the buffer held
    // before.
    std::fill(out.begin(), out.end(), std::uint8_t{0});
    return;
  }
  full_width = std::max(full_width, 1u);
  full_height = std::max(full_height, 1u);
  const AxisWeights hx = axis_weights(image.width, full_width, x, width, filter);
  const AxisWeights vy = axis_weights(image.height, full_height, y, height, filter);

  // Rows resampled along x, premultiplied, kept in a window that slides down
  // the source: each source row is read once.
  std::size_t window = 1;
  // The window holds as many rows as the neediest target row uses. These are consecutive, so their
  // remainders differ and none overwrites another: with a window of 3, rows 4, 5 and 6 take slots
  // 1, 2 and 0.
  for (std::uint32_t c : vy.count) window = std::max<std::size_t>(window, c);
  std::vector<float> rows(window * width * 4);
  // The source row in each slot, with -1 for none yet. The type is signed and wider than a row
  // index, so no row can be mistaken for an empty slot.
  std::vector<std::int64_t> held(window, -1);
  std::vector<float> premultiplied(std::size_t(image.width) * 4);
  // Gives a source row filtered along x, computing it when its slot holds another row. The pointer
  // is good until a different row claims the same slot.
  auto row = [&](std::uint32_t sy) -> const float* {
    float* slot = &rows[(sy % window) * width * 4];
    if (held[sy % window] == sy) return slot;
    held[sy % window] = sy;
    const std::uint8_t* src = image.pixels.data() + std::size_t(sy) * image.width * 4;
    for (std::uint32_t sx = 0; sx < image.width; ++sx) {
      const float a = src[sx * 4 + 3] * (1.0f / 255.0f);
      premultiplied[sx * 4] = src[sx * 4] * a;
      premultiplied[sx * 4 + 1] = src[sx * 4 + 1] * a;
      premultiplied[sx * 4 + 2] = src[sx * 4 + 2] * a;
      // Alpha stays on the scale of 0 to 255 and is filtered with the same weights as the colours.
      premultiplied[sx * 4 + 3] = src[sx * 4 + 3];
    }
    for (std::uint32_t ox = 0; ox < width; ++ox) {
      const float* w = &hx.weights[hx.stride * ox];
      const float* p = &premultiplied[std::size_t(hx.first[ox]) * 4];
      float r = 0, g = 0, b = 0, al = 0;
      for (std::uint32_t k = 0; k < hx.count[ox]; ++k, p += 4) {
        r += p[0] * w[k];
        g += p[1] * w[k];
        b += p[2] * w[k];
        al += p[3] * w[k];
      }
      slot[ox * 4] = r;
      slot[ox * 4 + 1] = g;
      slot[ox * 4 + 2] = b;
      slot[ox * 4 + 3] = al;
    }
    return slot;
  };

  std::vector<float> sum(std::size_t(width) * 4);
  for (std::uint32_t oy = 0; oy < height; ++oy) {
    std::fill(sum.begin(), sum.end(), 0.0f);
    const float* w = &vy.weights[vy.stride * oy];
    for (std::uint32_t k = 0; k < vy.count[oy]; ++k) {
      const float* r = row(vy.first[oy] + k);
      for (std::size_t i = 0; i < sum.size(); ++i) sum[i] += r[i] * w[k];
    }
    std::uint8_t* dst = out.data() + std::size_t(oy) * width * 4;
    for (std::uint32_t ox = 0; ox < width; ++ox) {
      const float a = sum[ox * 4 + 3];
      const std::uint8_t alpha = to_byte(a);
      dst[ox * 4 + 3] = alpha;
      // A fully transparent pixel has no colour to recover, and dividing by its alpha would be a
      // division by zero.
      if (a <= 0.0f) {
        dst[ox * 4] = dst[ox * 4 + 1] = dst[ox * 4 + 2] = 0;
        continue;
      }
      // Takes the alpha back out of the colour. An opaque red of 200 mixed equally with a
      // transparent pixel sums to red 100 and alpha 127.5; 100 × 255 / 127.5 is 200 again, with
      // alpha stored as 128.
      const float unpremultiply = 255.0f / a;
      dst[ox * 4] = to_byte(sum[ox * 4] * unpremultiply);
      dst[ox * 4 + 1] = to_byte(sum[ox * 4 + 1] * unpremultiply);
      dst[ox * 4 + 2] = to_byte(sum[ox * 4 + 2] * unpremultiply);
    }
  }
}

RgbaImage resample_rgba_window(const RgbaImage& image, std::uint32_t full_width, std::uint32_t full_height,
                               std::uint32_t x, std::uint32_t y, std::uint32_t width, std::uint32_t height,
                               ResampleFilter filter) {
  // Raised here because the function below writes nothing for a side of 0.
  width = std::max<std::uint32_t>(width, 1);
  height = std::max<std::uint32_t>(height, 1);
  RgbaImage out = blank_rgba(width, height, 0);
  resample_rgba_window_into(image, full_width, full_height, x, y, width, height, filter, out.pixels);
  return out;
}

RgbaImage resample_rgba(const RgbaImage& image, std::uint32_t width, std::uint32_t height, ResampleFilter filter) {
  // Raised before the call, so that the full size and the window stay equal.
  width = std::max<std::uint32_t>(width, 1);
  height = std::max<std::uint32_t>(height, 1);
  return resample_rgba_window(image, width, height, 0, 0, width, height, filter);
}

// Jumps from segment to segment by their lengths and collects frame headers until the start of
// scan. Broken data gives none, even when some headers were already read.
std::optional<std::vector<JpegFrameInfo>> scan_jpeg_frames(std::span<const std::uint8_t> data) {
  const std::size_t n = data.size();
  if (n < 2 || data[0] != 0xFF || data[1] != 0xD8) return std::nullopt;
  std::vector<JpegFrameInfo> frames;
  auto be16 = [&](std::size_t at) { return std::uint32_t(data[at]) << 8 | data[at + 1]; };
  std::size_t pos = 2;
  std::uint8_t previous = 0;
  while (pos < n) {
    std::uint8_t code = data[pos];
    // A byte is a marker code only after 0xFF, so other bytes are passed over until one turns up.
    if (previous != 0xFF) {
      previous = code;
      ++pos;
      continue;
    }
    if (code == 0x00 || code == 0xFF) {
      ++pos;
      while (pos < n && (data[pos] == 0x00 || data[pos] == 0xFF)) ++pos;
      if (pos >= n) return std::nullopt;
      // After a run of 0x00 and 0xFF bytes, the next byte is a code only if the run ended in 0xFF.
      if (data[pos - 1] != 0xFF) {
        previous = data[pos];
        ++pos;
        continue;
      }
      code = data[pos];
    }
    // These codes end the search without a result.
    if (code == 0xCC || code == 0xD9 || code == 0xDC) return std::nullopt;
    if (code == 0xDA) return frames;
    const std::size_t length_at = pos + 1;
    // `pos` is below `n`, so `length_at` is at most `n` and the subtraction cannot wrap.
    if (n - length_at < 2) return std::nullopt;
    // The length counts its own two bytes, so less than 2 is malformed.
    const std::size_t length = be16(length_at);
    if (length < 2) return std::nullopt;
    if (code == 0xC0 || code == 0xC1 || code == 0xC2) {
      if (frames.size() == 8) return std::nullopt;
      // The whole segment must lie in the data, and more than 7 bytes makes the component count
      // readable.
      if (length_at + length > n || length <= 7) return std::nullopt;
      const std::size_t components = data[length_at + 7];
      // Eight fixed bytes and three per component, so 17 for three components. This also keeps the
      // reads in the loop below inside the segment.
      if (length != 8 + 3 * components) return std::nullopt;
      JpegFrameInfo frame;
      frame.height = be16(length_at + 3);
      frame.width = be16(length_at + 5);
      frame.progressive = code == 0xC2;
      for (std::size_t j = 0; j < components; ++j) {
        const std::uint8_t factors = data[length_at + 9 + 3 * j];
        // The horizontal factor is in the upper four bits and the vertical in the lower: 0x21
        // gives (2, 1).
        frame.sampling.emplace_back(factors >> 4, factors & 0x0F);
      }
      frames.push_back(std::move(frame));
    }
    // An 0xE0 segment of stated length 6 is stepped over as 7 bytes. A length that leads past the
    // end stops the loop, and the result is none.
    pos = length_at + (code == 0xE0 && length == 6 ? 7 : length);
    previous = code;
  }
  return std::nullopt;
}

}  // namespace tegul::media
