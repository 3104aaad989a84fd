/*
 * Turns the bytes of a picture into a background ready to draw. prepare_background looks at the
 * frame delays first: two or more make an animation, whose frames are merged into groups, sized so
 * that all kept frames fit one memory budget, then decoded in file order and dimmed one by one.
 * Anything else, or an animation when animating is off, goes through the still decoder. Both paths
 * pass through to_rgba, which gives straight alpha in tightly packed rows, and
 * dim_background_image, which blurs before it fades. The decoders check the size limits before
 * they read pixels.
 */
#include "themes/background.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <cstring>
#include <vector>

#ifdef __SSE2__
#include <emmintrin.h>
#endif

#include <QBuffer>
#include <QByteArray>
#include <QImage>
#include <QImageReader>

#include "threads/names.hpp"

namespace tegul::themes {
namespace {

using Code = ThemePackageCode;

constexpr std::uint32_t min_shown_ms = 100;
// 96 MiB for the RGBA pixels of all kept frames of one animation together, not for each frame.
constexpr std::uint64_t animation_budget_bytes = 100'663'296;
constexpr std::uint32_t min_frame_side = 160;
constexpr std::uint32_t max_frame_side = 640;
// A still whose longer side lies between this and max_decoded_side is decoded whole and then
// shrunk.
constexpr std::uint32_t max_still_side = 2'560;
constexpr std::uint32_t max_decoded_side = 8'192;
constexpr std::uint32_t max_canvas_side = 2'048;

tl::unexpected<ThemePackageError> fail(Code code) {
  return tl::unexpected(ThemePackageError::text(code, ""));
}

const char* format_of(ImageKind kind) {
  switch (kind) {
    case ImageKind::png: return "png";
    case ImageKind::jpeg: return "jpeg";
    case ImageKind::gif: return "gif";
    case ImageKind::webp: return "webp";
  }
  return "";
}

// Converts to straight (not premultiplied) alpha, which lets dim_background_image fade a picture
// by scaling the alpha bytes alone. Rows are copied one at a time through constScanLine, so the
// packed output does not depend on the stride QImage uses. Each result takes a new image id.
RgbaImage to_rgba(const QImage& image) {
  QImage rgba = image.convertToFormat(QImage::Format_RGBA8888);
  RgbaImage out;
  out.width = static_cast<std::uint32_t>(rgba.width());
  out.height = static_cast<std::uint32_t>(rgba.height());
  out.pixels.resize(std::size_t(out.width) * out.height * 4);
  for (std::uint32_t y = 0; y < out.height; ++y) {
    const uchar* row = rgba.constScanLine(static_cast<int>(y));
    std::copy(row, row + out.width * 4, out.pixels.data() + std::size_t(y) * out.width * 4);
  }
  out.id = next_image_id();
  return out;
}

// Three box widths whose passes approximate a Gaussian of this deviation.
std::array<int, 3> box_sizes(float sigma) {
  constexpr int n = 3;
  // The ideal width is rarely an odd whole number, so the passes mix the odd widths just below and
  // above it, and m says how many take the lower one. For sigma 2 the ideal is about 4.12, giving
  // 3 and 5; m_ideal is 1.5, which rounds to 2, so the widths are 3, 3 and 5. Odd widths keep each
  // window centred on its pixel.
  float ideal = std::sqrt(12.0f * sigma * sigma / n + 1.0f);
  int lower = static_cast<int>(std::floor(ideal));
  if (lower % 2 == 0) --lower;
  int upper = lower + 2;
  float m_ideal = (12.0f * sigma * sigma - n * lower * lower - 4.0f * n * lower - 3.0f * n) / (-4.0f * lower - 4.0f);
  int m = static_cast<int>(std::lround(m_ideal));
  return {0 < m ? lower : upper, 1 < m ? lower : upper, 2 < m ? lower : upper};
}

// The mean of a window of `width` samples rounded to the nearest byte (an
// odd width never gives an exact half), by a multiplication: exact for the
// sums of bytes over windows below 2^15 samples.
struct BoxMean {
  explicit BoxMean(std::uint32_t width)
      : width(width), multiplier((std::uint64_t{1} << 32) / (2 * std::uint64_t{width}) + 1) {}
  // Computes (2 * sum + width) / (2 * width), which is the mean plus a half, rounded down. For
  // width 3, a sum of 10 gives 23 / 6, so 3, and a sum of 11 gives 25 / 6, so 4.
  std::uint8_t operator()(std::uint32_t sum) const {
    return static_cast<std::uint8_t>((std::uint64_t{2 * sum + width} * multiplier) >> 32);
  }
  std::uint32_t width;
  std::uint64_t multiplier;
};

// One box pass along every row, edges clamped: `from` into `to`.
void box_rows(const std::uint8_t* from, std::uint8_t* to, std::uint32_t width, std::uint32_t height, int radius) {
  const auto last = static_cast<long>(width) - 1;
  const auto box = static_cast<std::uint32_t>(2 * radius + 1);
#ifdef __SSE2__
  // The four channels of a pixel are summed and averaged side by side. The
  // mean is taken in floats where that is exact: twice the sum plus the width
  // stays well inside a float's integers, and an odd width keeps every
  // quotient at least 1/(2 width) from a whole number, far beyond the
  // product's rounding.
  if (box <= 1024) {
    const __m128i zero = _mm_setzero_si128();
    // Widens the four bytes of one pixel to four 32-bit lanes; memcpy avoids an unaligned or
    // aliased read.
    const auto lanes = [&](const std::uint8_t* p) {
      std::int32_t packed;
      std::memcpy(&packed, p, 4);
      return _mm_unpacklo_epi16(_mm_unpacklo_epi8(_mm_cvtsi32_si128(packed), zero), zero);
    };
    // Adding the width to twice the sum before dividing by twice the width adds a half to the
    // mean, so the truncating conversion below rounds to nearest.
    const __m128i half = _mm_set1_epi32(static_cast<std::int32_t>(box));
    const __m128 reciprocal = _mm_set1_ps(1.0f / static_cast<float>(2 * box));
    for (std::uint32_t y = 0; y < height; ++y) {
      const std::uint8_t* row = from + std::size_t(y) * width * 4;
      std::uint8_t* out = to + std::size_t(y) * width * 4;
      __m128i sum = zero;
      // Clamping repeats the edge pixel: with radius 2 the first window counts pixel 0 three
      // times, then pixels 1 and 2.
      for (long i = -radius; i <= radius; ++i) sum = _mm_add_epi32(sum, lanes(row + std::clamp(i, 0L, last) * 4));
      for (long x = 0; x <= last; ++x) {
        const __m128i doubled = _mm_add_epi32(_mm_add_epi32(sum, sum), half);
        const __m128i mean = _mm_cvttps_epi32(_mm_mul_ps(_mm_cvtepi32_ps(doubled), reciprocal));
        const std::int32_t bytes = _mm_cvtsi128_si32(_mm_packus_epi16(_mm_packs_epi32(mean, zero), zero));
        std::memcpy(out + x * 4, &bytes, 4);
        sum = _mm_add_epi32(sum, _mm_sub_epi32(lanes(row + std::min(x + radius + 1, last) * 4),
                                               lanes(row + std::max(x - radius, 0L) * 4)));
      }
    }
    return;
  }
#endif
  // Wider boxes, and builds without SSE2, take this integer path, which must give the same bytes
  // as the one above.
  const BoxMean mean(box);
  for (std::uint32_t y = 0; y < height; ++y) {
    const std::uint8_t* row = from + std::size_t(y) * width * 4;
    std::uint8_t* out = to + std::size_t(y) * width * 4;
    std::uint32_t sum[4] = {0, 0, 0, 0};
    for (long i = -radius; i <= radius; ++i) {
      const std::uint8_t* p = row + std::clamp(i, 0L, last) * 4;
      for (int c = 0; c < 4; ++c) sum[c] += p[c];
    }
    for (long x = 0; x <= last; ++x) {
      for (int c = 0; c < 4; ++c) out[x * 4 + c] = mean(sum[c]);
      const std::uint8_t* in = row + std::min(x + radius + 1, last) * 4;
      const std::uint8_t* gone = row + std::max(x - radius, 0L) * 4;
      // The difference can be negative; it wraps in unsigned arithmetic and the sum still comes
      // out right, since the true sum is never negative.
      for (int c = 0; c < 4; ++c) sum[c] += in[c] - gone[c];
    }
  }
}

// One box pass down every column, edges clamped, row by row so that memory
// is read in order: `from` into `to`, for the bytes [first, end) of each row.
void box_columns(const std::uint8_t* from, std::uint8_t* to, std::uint32_t width, std::uint32_t height, int radius,
                 std::size_t first, std::size_t end, std::vector<std::uint32_t>& sums) {
  // Keeps one running sum for each byte position of the span, so a whole row is added or dropped
  // at once. `first` and `end` are byte offsets, not pixels. As in box_rows, `from` and `to` must
  // be separate buffers.
  const std::size_t stride = std::size_t(width) * 4;
  const std::size_t span = end - first;
  const auto last = static_cast<long>(height) - 1;
  const BoxMean mean(static_cast<std::uint32_t>(2 * radius + 1));
  // Refilled for each pass; the caller keeps the vector so that its memory is reused. Two threads
  // need one vector each.
  sums.assign(span, 0);
  for (long i = -radius; i <= radius; ++i) {
    const std::uint8_t* row = from + std::size_t(std::clamp(i, 0L, last)) * stride + first;
    for (std::size_t k = 0; k < span; ++k) sums[k] += row[k];
  }
  for (long y = 0; y <= last; ++y) {
    std::uint8_t* out = to + std::size_t(y) * stride + first;
    for (std::size_t k = 0; k < span; ++k) out[k] = mean(sums[k]);
    const std::uint8_t* in = from + std::size_t(std::min(y + radius + 1, last)) * stride + first;
    const std::uint8_t* gone = from + std::size_t(std::max(y - radius, 0L)) * stride + first;
    for (std::size_t k = 0; k < span; ++k) sums[k] += in[k] - gone[k];
  }
}

// Ties the Qt objects for one decode together. The byte array only points at the caller's bytes,
// so these must outlive the Reader. The buffer in turn points at `data` and the reader at
// `buffer`, so the members must keep this order and the struct must stay where it was built.
struct Reader {
  QByteArray data;
  QBuffer buffer;
  QImageReader reader;
  Reader(Bytes bytes, ImageKind kind)
      : data(QByteArray::fromRawData(reinterpret_cast<const char*>(bytes.data()), static_cast<qsizetype>(bytes.size()))),
        buffer(&data) {
    buffer.open(QIODevice::ReadOnly);
    reader.setDevice(&buffer);
    reader.setFormat(format_of(kind));
    reader.setAutoTransform(true);
    // Qt takes this limit in megabytes: 268,435,456 bytes become 256.
    reader.setAllocationLimit(static_cast<int>(decode_allocation_limit / (1024 * 1024)));
  }
};

// Counts 4 bytes per pixel. A picture of 8,192 by 8,192 needs exactly the limit and passes.
// Callers compare the sides first, which also keeps this product from overflowing.
bool over_allocation(std::uint64_t width, std::uint64_t height) { return width * height * 4 > decode_allocation_limit; }

}  // namespace

void gaussian_blur(RgbaImage& image, float sigma, unsigned threads) {
  if (image.width == 0 || image.height == 0) return;
  const std::size_t stride = std::size_t(image.width) * 4;
  // Rows and columns are each blurred on their own, so the halves of a pass
  // give the same bytes on two threads as on one.
  const bool split = threads >= 2 && image.height >= 2 && image.width >= 2;
  const std::uint32_t top = split ? image.height / 2 : image.height;
  // A byte offset, unlike `top`, which counts rows: a width of 5 splits after pixel 2, at byte 8.
  const std::size_t left = split ? image.width / 2 * 4 : stride;
  std::vector<std::uint8_t> tmp(image.pixels.size());
  std::vector<std::uint32_t> sums, other_sums;
  std::uint8_t* pixels = image.pixels.data();
  // Each size runs rows from the picture into tmp and columns back again, so the result of a full
  // round is in the picture itself. A width of 1 has radius 0 and would change nothing, so it is
  // skipped; sigma 0.5 gives three such widths.
  for (int size : box_sizes(sigma)) {
    const int radius = (size - 1) / 2;
    if (radius <= 0) continue;
    if (!split) {
      box_rows(pixels, tmp.data(), image.width, image.height, radius);
      box_columns(tmp.data(), pixels, image.width, image.height, radius, 0, stride, sums);
      continue;
    }
    plat::threads::run_beside(
        "tegul-blur", [&] { box_rows(pixels, tmp.data(), image.width, top, radius); },
        [&] { box_rows(pixels + top * stride, tmp.data() + top * stride, image.width, image.height - top, radius); });
    // Columns read rows of tmp from both halves, so the two row halves must be finished before
    // this starts.
    plat::threads::run_beside(
        "tegul-blur", [&] { box_columns(tmp.data(), pixels, image.width, image.height, radius, 0, left, sums); },
        [&] { box_columns(tmp.data(), pixels, image.width, image.height, radius, left, stride, other_sums); });
  }
}

BackgroundParams normalise_background_params(BackgroundParams params) {
  // The finite check has to come first, as std::clamp would hand a NaN straight back. An infinite
  // opacity therefore also becomes 0.3, not 0.5. Normalising twice changes nothing, so both
  // prepare_background and dim_background_image can do it.
  params.opacity = std::isfinite(params.opacity) ? std::clamp(params.opacity, 0.0f, 0.5f) : 0.3f;
  params.blur = std::min<std::uint8_t>(params.blur, 20);
  return params;
}

void dim_background_image(RgbaImage& image, BackgroundParams params, bool allow_blur) {
  params = normalise_background_params(params);
  // Blurring first lets the averages work on the full alpha range rather than on values already
  // scaled down and rounded. The highest blur, 20, means a sigma of 10.
  if (allow_blur && params.blur != 0) gaussian_blur(image, static_cast<float>(params.blur) * 0.5f);
  const float f = params.opacity;
  // Visits only the alpha byte of each pixel. At opacity 0.3 an opaque pixel goes from 255 to
  // 76.5, rounded to 77.
  for (std::size_t i = 3; i < image.pixels.size(); i += 4) {
    float a = std::round(static_cast<float>(image.pixels[i]) * f);
    image.pixels[i] = static_cast<std::uint8_t>(std::clamp(a, 0.0f, 255.0f));
  }
}

// Delays of 40, 40, 40 and 30 first give the group (0, 120); the 30 left over is too short to
// stand alone and joins it, making (0, 150). If the whole animation lasts under 100 ms there is no
// earlier group to join, so one group keeps the short sum. No delays give no groups. First indices
// rise strictly, as decode_selected_frames needs.
std::vector<std::pair<std::size_t, std::uint32_t>> group_background_frames(std::span<const std::uint32_t> delays) {
  std::vector<std::pair<std::size_t, std::uint32_t>> groups;
  // Saturates, so that huge delays cannot wrap round to a short one.
  auto add = [](std::uint32_t a, std::uint32_t b) {
    return a > std::numeric_limits<std::uint32_t>::max() - b ? std::numeric_limits<std::uint32_t>::max() : a + b;
  };
  for (std::size_t i = 0; i < delays.size();) {
    std::size_t first = i;
    std::uint32_t sum = 0;
    while (i < delays.size() && sum < min_shown_ms) sum = add(sum, delays[i++]);
    if (sum < min_shown_ms && !groups.empty()) {
      groups.back().second = add(groups.back().second, sum);
    } else {
      groups.emplace_back(first, sum);
    }
  }
  return groups;
}

// Searches for the largest side from 160 to 640 at which all groups fit the budget, never
// enlarging the source. A 1,000 by 1,000 animation of 100 groups gets 501, as 502 would pass the
// budget; with 984 groups even 160 is too much and nothing is returned.
std::optional<std::uint32_t> animated_frame_side(std::uint32_t width, std::uint32_t height, std::size_t groups) {
  const std::uint64_t longer = std::max(width, height), shorter = std::min(width, height);
  // The byte count never falls as t grows, which the binary search relies on.
  auto fits = [&](std::uint64_t t) {
    std::uint64_t s = std::max<std::uint64_t>(1, (shorter * t + longer / 2) / longer);
    return groups * t * s * 4 <= animation_budget_bytes;
  };
  std::uint64_t lo = std::min<std::uint64_t>(min_frame_side, longer);
  std::uint64_t hi = std::min<std::uint64_t>(max_frame_side, longer);
  // The zero test must stay ahead of fits, which divides by `longer`.
  if (longer == 0 || !fits(lo)) return std::nullopt;
  while (lo < hi) {
    // Rounds up, so that with lo and hi one apart `lo = mid` still moves forward and the loop
    // ends.
    std::uint64_t mid = lo + (hi - lo + 1) / 2;
    if (fits(mid)) lo = mid;
    else hi = mid - 1;
  }
  return static_cast<std::uint32_t>(lo);
}

// Reads every frame in order, scales only those listed in `keep`, and thus holds one full-size
// frame at a time. `keep` must be strictly ascending, because the list is walked once beside the
// file. The scaled size comes from the caller with its proportions already worked out, so the
// aspect ratio is ignored here.
tl::expected<std::vector<RgbaImage>, ThemePackageError> decode_selected_frames(
    Bytes bytes, ImageKind kind, std::span<const std::size_t> keep, std::size_t frame_count, std::uint32_t width,
    std::uint32_t height) {
  if (kind != ImageKind::gif && kind != ImageKind::webp) return fail(Code::image_unreadable);
  Reader r(bytes, kind);
  QSize canvas = r.reader.size();
  if (!canvas.isValid()) return fail(Code::image_unreadable);
  if (canvas.width() > int(max_canvas_side) || canvas.height() > int(max_canvas_side) ||
      over_allocation(canvas.width(), canvas.height())) {
    return fail(Code::image_too_large);
  }
  std::vector<RgbaImage> out;
  out.reserve(keep.size());
  std::size_t index = 0;
  auto next_keep = keep.begin();
  for (;; ++index) {
    QImage frame;
    if (!r.reader.read(&frame)) break;
    if (next_keep != keep.end() && *next_keep == index) {
      QImage scaled = frame.scaled(int(width), int(height), Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
      out.push_back(to_rgba(scaled));
      ++next_keep;
    }
    if (!r.reader.canRead()) {
      // Leaving the loop skips its own increment, so the frame just read is counted here. After a
      // failed read the index already equals the number of good frames.
      ++index;
      break;
    }
  }
  // A file that yields more or fewer frames than announced is refused, since the groups were built
  // from the announced delays.
  if (index != frame_count || next_keep != keep.end()) return fail(Code::image_unreadable);
  return out;
}

tl::expected<RgbaImage, ThemePackageError> decode_still_image(Bytes bytes, ImageKind kind, std::uint32_t width,
                                                              std::uint32_t height) {
  // `width` and `height` are what the caller learned about the file, tested before Qt looks at it.
  // The size Qt reports is tested again below, because only for JPEG must the two agree.
  if (width > max_decoded_side || height > max_decoded_side || over_allocation(width, height)) {
    return fail(Code::image_too_large);
  }
  Reader r(bytes, kind);
  QSize size = r.reader.size();
  if (!size.isValid()) return fail(Code::image_unreadable);
  if (kind == ImageKind::jpeg && (std::uint32_t(size.width()) != width || std::uint32_t(size.height()) != height)) {
    return fail(Code::image_unreadable);
  }
  if (size.width() > int(max_decoded_side) || size.height() > int(max_decoded_side) ||
      over_allocation(size.width(), size.height())) {
    return fail(Code::image_too_large);
  }
  QImage image;
  if (!r.reader.read(&image)) return fail(Code::image_unreadable);
  if (std::max(image.width(), image.height()) > int(max_still_side)) {
    // The longer side becomes 2,560: 4,000 by 3,000 turns into 2,560 by 1,920.
    image = image.scaled(int(max_still_side), int(max_still_side), Qt::KeepAspectRatio, Qt::SmoothTransformation);
  }
  return to_rgba(image);
}

tl::expected<PreparedBackground, ThemePackageError> prepare_background(Bytes bytes, ImageKind kind,
                                                                       BackgroundParams params, bool animate) {
  auto info = image_animation_info("", bytes, kind);
  if (!info) return tl::unexpected(info.error());
  params = normalise_background_params(params);
  if (info->delays_ms.size() >= 2) {
    auto groups = group_background_frames(info->delays_ms);
    // Worked out even when `animate` is false, so an animation over the budget is refused in
    // either case.
    auto side = animated_frame_side(info->width, info->height, groups.size());
    if (!side) return fail(Code::animation_too_heavy);
    if (animate) {
      const std::uint64_t longer = std::max(info->width, info->height), shorter = std::min(info->width, info->height);
      // Uses the same rounding as the budget test in animated_frame_side; a different one could
      // push the frames past the budget. For 1,920 by 1,080 and a side of 640 this gives 360.
      std::uint32_t other = static_cast<std::uint32_t>(std::max<std::uint64_t>(1, (shorter * *side + longer / 2) / longer));
      std::uint32_t w = info->width >= info->height ? *side : other;
      std::uint32_t h = info->width >= info->height ? other : *side;
      std::vector<std::size_t> keep;
      // Each group is shown as its first frame, for the delay of the whole group.
      for (const auto& g : groups) keep.push_back(g.first);
      auto frames = decode_selected_frames(bytes, kind, keep, info->delays_ms.size(), w, h);
      if (!frames) return tl::unexpected(frames.error());
      AnimatedBackground animated;
      animated.width = w;
      animated.height = h;
      animated.fit = params.fit;
      for (std::uint32_t d : info->delays_ms) animated.total_ms += d;
      // Frames come back one per kept index and in order, so frame i belongs to group i. They are
      // already scaled, so the blur applies to the reduced pixels.
      for (std::size_t i = 0; i < frames->size(); ++i) {
        dim_background_image((*frames)[i], params, true);
        animated.frames.push_back({std::move((*frames)[i]), groups[i].second});
      }
      return animated;
    }
  }
  auto still = decode_still_image(bytes, kind, info->width, info->height);
  if (!still) return tl::unexpected(still.error());
  // With `animate` false the picture is not blurred, only faded; an animated file is then shown as
  // the one frame the still decoder reads.
  dim_background_image(*still, params, animate);
  return StillBackground{std::make_shared<const RgbaImage>(std::move(*still)), std::make_shared<CoverCacheSlot>(),
                         params.fit};
}

}  // namespace tegul::themes
