// The picture under a window's top layer, and the layer composed over it.

#include "underlay.hpp"

#include <QRgba64>
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <optional>

#include "hasher.hpp"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#if defined(__x86_64__) && defined(__GNUC__)
#define TK_WIDE_VEIL 1
#include <immintrin.h>
#endif

namespace tk::render {

QRect on_device(const Rect& r, qreal ratio) {
  const int left = int(std::lround(r.x * ratio)), top = int(std::lround(r.y * ratio));
  return QRect(left, top, int(std::lround(r.right() * ratio)) - left, int(std::lround(r.bottom() * ratio)) - top);
}

namespace {

// Past this many pieces, what the picture needs is drawn as one box.
constexpr int max_pieces = 16;
// Past this many, a layer's plain colour is copied from its kept picture
// with the rest rather than written in pieces.
constexpr int max_plain_pieces = 64;
// A layer that comes back with more commands changed than this, or
// changed over more than half of what it covers, is drawn whole.
constexpr std::size_t max_mended_commands = 16;

QRect to_qrect(const Rect& r) { return QRect(int(r.x), int(r.y), int(r.width), int(r.height)); }
// The whole pixels a rectangle touches.
QRect outer_qrect(const Rect& r) { return QRectF(r.x, r.y, r.width, r.height).toAlignedRect(); }
Rect from_qrect(const QRect& r) { return {float(r.x()), float(r.y()), float(r.width()), float(r.height())}; }

// What a move leaves of a region inside its area: carried along with the
// pixels, as far as it stays in the area.
QRegion moved(const QRegion& region, const Damage::Move& m) {
  const QRect area = to_qrect(m.area);
  const QRegion inside = region.intersected(area);
  return region.subtracted(area).united(inside.translated(int(m.delta.x), int(m.delta.y)).intersected(area));
}

// A region as rectangles, or its bounding box when it is in too many pieces.
std::vector<Rect> pieces(const QRegion& region) {
  std::vector<Rect> out;
  if (region.rectCount() > max_pieces) {
    out.push_back(from_qrect(region.boundingRect()));
    return out;
  }
  for (const QRect& r : region) out.push_back(from_qrect(r));
  return out;
}

// What the layer's opaque part shows in the rectangles, each drawn from its
// first command on: every command of the layer with where it lands, and the
// rectangles; 0 when the list does not know its commands.
std::uint64_t layer_key(const DisplayList& list, std::size_t split, const std::vector<Rect>& rects,
                        const std::vector<std::size_t>& from, QSize size) {
  const auto& extents = list.extents();
  if (extents.size() < list.commands().size()) return 0;
  Hasher h;
  h.mix(std::uint64_t(list.commands().size() - split)).mix(std::uint64_t(size.width())).mix(std::uint64_t(size.height()));
  for (std::size_t i = split; i < extents.size(); ++i) h.mix(extents[i].hash).mix(extents[i].bounds).mix(extents[i].drawn);
  for (std::size_t i = 0; i < rects.size(); ++i) h.mix(rects[i]).mix(std::uint64_t(from[i] - split));
  return h.h == 0 ? 1 : h.h;
}

// What the raster painter does for a box of one see-through colour over a
// premultiplied pixel: the colour premultiplied (`colour`), then each channel
// scaled by what the colour lets through, rounded as the painter rounds, and
// the colour added.
quint32 veiled(quint32 d, quint32 colour, quint32 through) {
  quint32 rb = (d & 0xff00ff) * through;
  rb = ((rb + ((rb >> 8) & 0xff00ff) + 0x800080) >> 8) & 0xff00ff;
  quint32 ag = ((d >> 8) & 0xff00ff) * through;
  ag = (ag + ((ag >> 8) & 0xff00ff) + 0x800080) & 0xff00ff00;
  return colour + (ag | rb);
}

#if defined(TK_WIDE_VEIL)

// Each channel of a pixel in a 16-bit lane, scaled as `veiled` scales it.
__attribute__((target("avx2"))) inline __m256i scaled_wide(__m256i c, __m256i through) {
  c = _mm256_mullo_epi16(c, through);
  return _mm256_srli_epi16(_mm256_add_epi16(_mm256_add_epi16(c, _mm256_srli_epi16(c, 8)), _mm256_set1_epi16(0x80)), 8);
}

// How veil_eights and veil_sixteens write the kept copy of each block of
// pixels: not at all, past the caches in blocks of the whole register or of
// its halves (as the copy's place allows), or through the caches.
enum class Keeping : std::uint8_t { none, aside_whole, aside_halves, cached };

// Eight pixels at a time from `x` on, up to the last whole eight, veiled
// from `from` into `to` (there on 32-byte blocks) and kept as `how` says.
template <Keeping how>
__attribute__((target("avx2"))) int veil_eights(const quint32* from, quint32* to, quint32* keep, int x, int n,
                                                quint32 colour, quint32 through) {
  const __m256i zero = _mm256_setzero_si256(), t = _mm256_set1_epi16(short(through)),
                added = _mm256_set1_epi32(int(colour));
  for (; x + 8 <= n; x += 8) {
    const __m256i d = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(from + x));
    if constexpr (how == Keeping::aside_whole) {
      _mm256_stream_si256(reinterpret_cast<__m256i*>(keep + x), d);
    } else if constexpr (how == Keeping::aside_halves) {
      _mm_stream_si128(reinterpret_cast<__m128i*>(keep + x), _mm256_castsi256_si128(d));
      _mm_stream_si128(reinterpret_cast<__m128i*>(keep + x + 4), _mm256_extracti128_si256(d, 1));
    } else if constexpr (how == Keeping::cached) {
      _mm256_storeu_si256(reinterpret_cast<__m256i*>(keep + x), d);
    }
    const __m256i lo = scaled_wide(_mm256_unpacklo_epi8(d, zero), t), hi = scaled_wide(_mm256_unpackhi_epi8(d, zero), t);
    _mm256_store_si256(reinterpret_cast<__m256i*>(to + x), _mm256_add_epi8(_mm256_packus_epi16(lo, hi), added));
  }
  return x;
}

// What veil_row does eight pixels at a time, up to the last whole eight:
// how many pixels it did. (Unpacking and packing stay within each half of
// the register, so the pixels come back in their order.) The window's
// pixels are written on whole 32-byte blocks, none split between two cache
// lines: an image's rows start wherever its memory and its width put them,
// and split writes cost the pass up to half as much again where the
// window's pixels are in the caches. The kept copy goes past the caches in
// the widest blocks its own place allows.
__attribute__((target("avx2"))) int veil_wide(const quint32* from, quint32* to, quint32* keep, int n, quint32 colour,
                                              quint32 through) {
  int x = 0;
  for (; x < n && (reinterpret_cast<std::uintptr_t>(to + x) & 31) != 0; ++x) {
    if (keep) keep[x] = from[x];
    to[x] = veiled(from[x], colour, through);
  }
  if (!keep) return veil_eights<Keeping::none>(from, to, keep, x, n, colour, through);
  const std::uintptr_t kept_at = reinterpret_cast<std::uintptr_t>(keep + x);
  if ((kept_at & 31) == 0) return veil_eights<Keeping::aside_whole>(from, to, keep, x, n, colour, through);
  if ((kept_at & 15) == 0) return veil_eights<Keeping::aside_halves>(from, to, keep, x, n, colour, through);
  return veil_eights<Keeping::cached>(from, to, keep, x, n, colour, through);
}

bool wide() {
  static const bool has = __builtin_cpu_supports("avx2");
  return has;
}

// Sixteen pixels at a time from `x` on, up to the last whole sixteen, as
// veil_eights does them, with the kept copy written as `how` says. Each
// pixel's red and blue sit in the low bytes of its two 16-bit lanes, alpha
// and green in the high ones: both pairs are scaled in place, with no
// unpacking, and rounded as `veiled` rounds them.
template <Keeping how>
__attribute__((target("avx512f,avx512bw"))) int veil_sixteens(const quint32* from, quint32* to, quint32* keep, int x,
                                                              int n, quint32 colour, quint32 through) {
  const __m512i t = _mm512_set1_epi16(short(through)), added = _mm512_set1_epi32(int(colour)),
                low = _mm512_set1_epi16(0x00ff), high = _mm512_set1_epi16(short(0xff00)),
                half = _mm512_set1_epi16(0x80);
  for (; x + 16 <= n; x += 16) {
    const __m512i d = _mm512_loadu_si512(from + x);
    if constexpr (how == Keeping::aside_whole) {
      _mm512_stream_si512(reinterpret_cast<__m512i*>(keep + x), d);
    } else if constexpr (how == Keeping::aside_halves) {
      _mm256_stream_si256(reinterpret_cast<__m256i*>(keep + x), _mm512_castsi512_si256(d));
      _mm256_stream_si256(reinterpret_cast<__m256i*>(keep + x + 8), _mm512_extracti64x4_epi64(d, 1));
    } else if constexpr (how == Keeping::cached) {
      _mm512_storeu_si512(keep + x, d);
    }
    __m512i rb = _mm512_mullo_epi16(_mm512_and_si512(d, low), t);
    __m512i ag = _mm512_mullo_epi16(_mm512_srli_epi16(d, 8), t);
    rb = _mm512_srli_epi16(_mm512_add_epi16(_mm512_add_epi16(rb, _mm512_srli_epi16(rb, 8)), half), 8);
    ag = _mm512_and_si512(_mm512_add_epi16(_mm512_add_epi16(ag, _mm512_srli_epi16(ag, 8)), half), high);
    _mm512_store_si512(to + x, _mm512_add_epi8(_mm512_or_si512(rb, ag), added));
  }
  return x;
}

// veil_wide with the widest vector units, twice the pixels a step: the
// window's pixels written on whole 64-byte blocks, the kept copy past the
// caches where its own place allows 32-byte blocks at least.
__attribute__((target("avx512f,avx512bw"))) int veil_wider(const quint32* from, quint32* to, quint32* keep, int n,
                                                           quint32 colour, quint32 through) {
  int x = 0;
  for (; x < n && (reinterpret_cast<std::uintptr_t>(to + x) & 63) != 0; ++x) {
    if (keep) keep[x] = from[x];
    to[x] = veiled(from[x], colour, through);
  }
  if (!keep) return veil_sixteens<Keeping::none>(from, to, keep, x, n, colour, through);
  const std::uintptr_t kept_at = reinterpret_cast<std::uintptr_t>(keep + x);
  if ((kept_at & 63) == 0) return veil_sixteens<Keeping::aside_whole>(from, to, keep, x, n, colour, through);
  if ((kept_at & 31) == 0) return veil_sixteens<Keeping::aside_halves>(from, to, keep, x, n, colour, through);
  return veil_sixteens<Keeping::cached>(from, to, keep, x, n, colour, through);
}

bool wider() {
  static const bool has = __builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512bw");
  return has;
}

// Sixteen pixels at a time from `x` on, up to the last whole sixteen, of
// `row` (there on 64-byte blocks) copied to `keep` as `how` says and
// written with one colour.
template <Keeping how>
__attribute__((target("avx512f"))) int fill_sixteens(quint32* row, quint32* keep, int x, int n, quint32 colour) {
  const __m512i fill = _mm512_set1_epi32(int(colour));
  for (; x + 16 <= n; x += 16) {
    const __m512i d = _mm512_load_si512(row + x);
    if constexpr (how == Keeping::aside_whole) {
      _mm512_stream_si512(reinterpret_cast<__m512i*>(keep + x), d);
    } else if constexpr (how == Keeping::aside_halves) {
      _mm256_stream_si256(reinterpret_cast<__m256i*>(keep + x), _mm512_castsi512_si256(d));
      _mm256_stream_si256(reinterpret_cast<__m256i*>(keep + x + 8), _mm512_extracti64x4_epi64(d, 1));
    } else {
      _mm512_storeu_si512(keep + x, d);
    }
    _mm512_store_si512(row + x, fill);
  }
  return x;
}

// What fill_row does sixteen pixels at a time, as veil_wider does them:
// how many pixels it did.
__attribute__((target("avx512f"))) int fill_wider(quint32* row, quint32* keep, int n, quint32 colour) {
  int x = 0;
  for (; x < n && (reinterpret_cast<std::uintptr_t>(row + x) & 63) != 0; ++x) keep[x] = row[x], row[x] = colour;
  const std::uintptr_t kept_at = reinterpret_cast<std::uintptr_t>(keep + x);
  if ((kept_at & 63) == 0) return fill_sixteens<Keeping::aside_whole>(row, keep, x, n, colour);
  if ((kept_at & 31) == 0) return fill_sixteens<Keeping::aside_halves>(row, keep, x, n, colour);
  return fill_sixteens<Keeping::cached>(row, keep, x, n, colour);
}
#endif

// `n` pixels of `from` written veiled to `to` (which may be `from`); with
// `keep`, each pixel is also copied there as it is read. The kept copy is
// written past the caches: it is read again only when what lies under the
// layer shows once more, and so leaves the window's own pixels where they
// were. The wider vector units, where the processor has them, halve the
// work per pixel (the widest halve it again); the pass is bound by that as
// much as by memory.
void veil_row(const quint32* from, quint32* to, quint32* keep, int n, quint32 colour) {
  const quint32 through = 255 - qAlpha(colour);
  int x = 0;
#if defined(TK_WIDE_VEIL)
  if (wider()) {
    x = veil_wider(from, to, keep, n, colour, through);
    from += x, to += x, n -= x;
    if (keep) keep += x;
    x = 0;
  } else if (wide()) {
    x = veil_wide(from, to, keep, n, colour, through);
    from += x, to += x, n -= x;
    if (keep) keep += x;
    x = 0;
  }
#endif
#if defined(__SSE2__)
  if (keep)
    for (; x < n && (reinterpret_cast<std::uintptr_t>(keep + x) & 15) != 0; ++x) {
      keep[x] = from[x];
      to[x] = veiled(from[x], colour, through);
    }
  // Each channel in a 16-bit lane: c * through + (c * through >> 8) + 0x80
  // stays under 2^16, so the lanes compute exactly what the words above do.
  const __m128i zero = _mm_setzero_si128(), t = _mm_set1_epi16(short(through)), half = _mm_set1_epi16(0x80),
                added = _mm_set1_epi32(int(colour));
  const auto scaled = [&](__m128i c) {
    c = _mm_mullo_epi16(c, t);
    return _mm_srli_epi16(_mm_add_epi16(_mm_add_epi16(c, _mm_srli_epi16(c, 8)), half), 8);
  };
  for (; x + 4 <= n; x += 4) {
    const __m128i d = _mm_loadu_si128(reinterpret_cast<const __m128i*>(from + x));
    if (keep) _mm_stream_si128(reinterpret_cast<__m128i*>(keep + x), d);
    const __m128i lo = scaled(_mm_unpacklo_epi8(d, zero)), hi = scaled(_mm_unpackhi_epi8(d, zero));
    // No channel carries: the scaled channel is at most `through`, the colour's at most its alpha.
    _mm_storeu_si128(reinterpret_cast<__m128i*>(to + x), _mm_add_epi8(_mm_packus_epi16(lo, hi), added));
  }
#endif
  for (; x < n; ++x) {
    const quint32 d = from[x];
    if (keep) keep[x] = d;
    to[x] = veiled(d, colour, through);
  }
}

// `n` pixels of `row` copied to `keep` as they are read, and `colour`
// written in their place.
void fill_row(quint32* row, quint32* keep, int n, quint32 colour) {
  int x = 0;
#if defined(TK_WIDE_VEIL)
  if (wider()) x = fill_wider(row, keep, n, colour);
#endif
#if defined(__SSE2__)
  for (; x < n && (reinterpret_cast<std::uintptr_t>(keep + x) & 15) != 0; ++x) keep[x] = row[x], row[x] = colour;
  const __m128i fill = _mm_set1_epi32(int(colour));
  for (; x + 4 <= n; x += 4) {
    _mm_stream_si128(reinterpret_cast<__m128i*>(keep + x), _mm_loadu_si128(reinterpret_cast<const __m128i*>(row + x)));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(row + x), fill);
  }
#endif
  for (; x < n; ++x) keep[x] = row[x], row[x] = colour;
}

#if defined(TK_WIDE_VEIL)
// copy_past_caches with the wider vector units: half the steps. `to` is on
// a 32-byte block.
__attribute__((target("avx2"))) std::size_t copy_past_caches_wide(uchar* to, const uchar* from, std::size_t bytes) {
  std::size_t i = 0;
  for (; i + 64 <= bytes; i += 64) {
    const auto* f = reinterpret_cast<const __m256i*>(from + i);
    auto* t = reinterpret_cast<__m256i*>(to + i);
    const __m256i a = _mm256_loadu_si256(f), b = _mm256_loadu_si256(f + 1);
    _mm256_stream_si256(t, a);
    _mm256_stream_si256(t + 1, b);
  }
  return i;
}
#endif

// `bytes` bytes copied past the caches, as the kept copy above.
void copy_past_caches(uchar* to, const uchar* from, std::size_t bytes) {
  std::size_t i = 0;
#if defined(TK_WIDE_VEIL)
  if (wide()) {
    const std::size_t head = std::min(bytes, (32 - (reinterpret_cast<std::uintptr_t>(to) & 31)) & 31);
    std::memcpy(to, from, head);
    i = head + copy_past_caches_wide(to + head, from + head, bytes - head);
    std::memcpy(to + i, from + i, bytes - i);
    return;
  }
#endif
#if defined(__SSE2__)
  const std::size_t head = std::min(bytes, (16 - (reinterpret_cast<std::uintptr_t>(to) & 15)) & 15);
  std::memcpy(to, from, head);
  for (i = head; i + 64 <= bytes; i += 64) {
    const auto* f = reinterpret_cast<const __m128i*>(from + i);
    auto* t = reinterpret_cast<__m128i*>(to + i);
    const __m128i a = _mm_loadu_si128(f), b = _mm_loadu_si128(f + 1), c = _mm_loadu_si128(f + 2),
                  d = _mm_loadu_si128(f + 3);
    _mm_stream_si128(t, a);
    _mm_stream_si128(t + 1, b);
    _mm_stream_si128(t + 2, c);
    _mm_stream_si128(t + 3, d);
  }
#endif
  std::memcpy(to + i, from + i, bytes - i);
}

// Such copies put before whatever is written next.
void past_caches_done() {
#if defined(__SSE2__)
  _mm_sfence();
#endif
}

}  // namespace

// Kept here, where the passes over the window inline them.
void copy_aside(uchar* to, const uchar* from, std::size_t bytes) { copy_past_caches(to, from, bytes); }
void done_aside() { past_caches_done(); }

namespace {

// A piece of the layer's opaque part drawn from command `from` on, as it
// is shown from the layer's kept picture: where the piece starts from a box
// of one opaque colour and nothing drawn after the box reaches, the box's
// colour is all there is, and writing it reads nothing. Adds those parts
// to `plain` and the rest of the piece to `copied`.
void split_plain(const DisplayList& list, const Rect& piece, std::size_t from, std::vector<Rect>& plain,
                 std::vector<Color>& colours, std::vector<Rect>& copied) {
  const auto& commands = list.commands();
  const auto& extents = list.extents();
  const auto* q = from < commands.size() ? std::get_if<draw::FillQuad>(&commands[from]) : nullptr;
  const auto* colour = q ? std::get_if<Color>(&q->background) : nullptr;
  const Rect inside = colour && colour->a >= 1 ? plain_part(list, from, piece) : Rect{};
  const QRect box(QPoint(int(std::ceil(inside.x)), int(std::ceil(inside.y))),
                  QPoint(int(std::floor(inside.right())) - 1, int(std::floor(inside.bottom())) - 1));
  if (inside.empty() || box.isEmpty()) {
    copied.push_back(piece);
    return;
  }
  // What the commands after the box may touch there; a group that reaches
  // none of it is stepped over whole.
  QRegion drawn;
  for (std::size_t k = from + 1; k < commands.size() && k < extents.size();) {
    const Rect& b = extents[k].bounds;
    const QRect reach = outer_qrect(b).intersected(box);
    if (reach.isEmpty()) {
      k = std::max<std::size_t>(extents[k].end, k + 1);
      continue;
    }
    if (draw::is_drawing(commands[k])) drawn += reach;
    ++k;
  }
  const QRegion bare = QRegion(box).subtracted(drawn);
  if (bare.isEmpty() || bare.rectCount() > max_plain_pieces) {
    copied.push_back(piece);
    return;
  }
  for (const QRect& r : bare) {
    plain.push_back(from_qrect(r));
    colours.push_back(*colour);
  }
  for (const QRect& r : QRegion(to_qrect(piece)).subtracted(bare)) copied.push_back(from_qrect(r));
}

}  // namespace

bool Underlay::changed_from_kept(const DisplayList& list, std::size_t split, const std::vector<Rect>& direct,
                                 const std::vector<std::size_t>& from, QSize size,
                                 std::vector<std::vector<Rect>>& out) const {
  const KeptLayer& k = kept_layer_;
  const auto& commands = list.commands();
  const auto& extents = list.extents();
  if (k.commands.empty() || k.size != size || k.direct != direct || k.from.size() != from.size() ||
      split > commands.size() || extents.size() < commands.size())
    return false;
  // The commands alike from either end: those between, in the kept layer
  // and in this one, are what changed (a caret drawn or not). Every other
  // command draws as it did, in the same clips and the same order, so a
  // pixel none of those reach, where they were or where they are, stays.
  const std::size_t now_count = commands.size() - split, was_count = k.commands.size();
  const auto now_at = [&](std::size_t i) {
    return KeptCommand{commands[split + i].index(), extents[split + i].hash, extents[split + i].bounds,
                       extents[split + i].drawn};
  };
  std::size_t head = 0;
  while (head < now_count && head < was_count && now_at(head) == k.commands[head]) ++head;
  std::size_t tail = 0;
  while (tail < now_count - head && tail < was_count - head &&
         now_at(now_count - 1 - tail) == k.commands[was_count - 1 - tail])
    ++tail;
  const std::size_t now_changed = now_count - head - tail, was_changed = was_count - head - tail;
  if ((now_changed == 0 && was_changed == 0) || now_changed > max_mended_commands || was_changed > max_mended_commands)
    return false;
  QRegion changed;
  for (std::size_t i = head; i < head + was_changed; ++i) changed += outer_qrect(k.commands[i].bounds);
  for (std::size_t i = head; i < head + now_changed; ++i) changed += outer_qrect(extents[split + i].bounds);
  std::int64_t covered = 0;
  for (const Rect& r : direct) covered += std::int64_t(r.width) * std::int64_t(r.height);
  const QRect bounds = changed.boundingRect();
  if (2 * std::int64_t(bounds.width()) * bounds.height() > covered) return false;
  // Each piece starts at the same command as it did, one of those alike.
  for (std::size_t i = 0; i < from.size(); ++i) {
    const std::size_t was = k.from[i];
    if (was >= head && was < head + was_changed) return false;
    if (from[i] - split != (was < head ? was : was - was_changed + now_changed)) return false;
  }
  out.assign(direct.size(), {});
  for (std::size_t i = 0; i < direct.size(); ++i)
    for (const QRect& r : changed.intersected(to_qrect(direct[i]))) out[i].push_back(from_qrect(r));
  return true;
}

void Underlay::keep_layer(const DisplayList& list, std::size_t split, const std::vector<Rect>& direct,
                          const std::vector<std::size_t>& from, QSize size) {
  KeptLayer& k = kept_layer_;
  k.commands.clear();
  for (std::size_t i = split; i < list.commands().size() && i < list.extents().size(); ++i) {
    const draw::Extent& e = list.extents()[i];
    k.commands.push_back({list.commands()[i].index(), e.hash, e.bounds, e.drawn});
  }
  k.direct = direct;
  k.from.clear();
  for (const std::size_t f : from) k.from.push_back(f - split);
  k.size = size;
}

void Underlay::let_go(Surfaces& surfaces) {
  if (kept_) surfaces.drop_picture();
  kept_ = false;
  stale_ = QRegion();
  picture_of_.reset();
}

void Underlay::present(Surfaces& surfaces, Renderer& renderer, const DisplayList& list, const Damage& damage,
                       Color background, QSize size) {
  const QRect all(QPoint(0, 0), size);
  const Rect screen = from_qrect(all);
  const Drawn drawn{list.fingerprint(), renderer.images().arrivals(), size, background};
  const bool drawn_again = drawn_ == drawn;
  const std::optional<Drawn> shown_before = drawn_;
  drawn_ = drawn;
  if (!damage.beneath) {
    let_go(surfaces);
    if (damage.full) {
      // The same frame drawn whole again changes no pixel the picture
      // kept from the last layer would have to follow.
      if (!drawn_again) unmirrored_.reset();
    } else {
      for (const Damage::Move& m : damage.moves) surfaces.move_window(m);
      if (unmirrored_) {
        for (const Damage::Move& m : damage.moves) *unmirrored_ += to_qrect(m.area);
        // A frame of many pieces (a grid of pictures drawn again) counts
        // as their bounds: each piece added alone costs the region a pass.
        if (damage.rects.size() > std::size_t(max_pieces)) {
          Rect bounds = damage.rects.front();
          for (const Rect& r : damage.rects) bounds = bounds.unite(r);
          *unmirrored_ += to_qrect(bounds);
        } else {
          for (const Rect& r : damage.rects) *unmirrored_ += to_qrect(r);
        }
        // Past a third of the window the next layer takes it whole, and the
        // region need not grow in pieces frame after frame.
        const QRect bounds = unmirrored_->boundingRect();
        if (3 * std::int64_t(bounds.width()) * bounds.height() > std::int64_t(all.width()) * all.height())
          unmirrored_.reset();
        else if (unmirrored_->rectCount() > max_pieces)
          unmirrored_ = QRegion(bounds);
      }
    }
    surfaces.paint_window([&](QPainter& p) { renderer.repaint(list, p, damage, background); });
    return;
  }
  const Damage::Beneath& under = *damage.beneath;
  // Whether the picture kept from the last layer shows what the window
  // shows, but where the window was drawn since: then that is all the
  // picture needs of the window when the next layer comes, unless it is
  // most of it (taking the window whole is one pass).
  std::optional<std::vector<Rect>> mirrored;
  if (unmirrored_ && under.from_window && !under.full && surfaces.has_picture()) {
    const QRect bounds = unmirrored_->boundingRect();
    if (3 * std::int64_t(bounds.width()) * bounds.height() <= std::int64_t(all.width()) * all.height())
      mirrored = pieces(*unmirrored_);
  }
  unmirrored_.reset();

  // The picture brought to the frame: taken from the window when the window
  // showed it alone, else carried on from the frame before (drawn again
  // whole when there is none to carry on). Once taken, the window still
  // shows it wherever it is not moved or drawn again below.
  // The copy from the window waits for the first step that changes either
  // picture, so that a dimming pass can take it as it reads the window.
  std::optional<QRegion> differs;
  bool to_take = false;
  // Each write of the picture noted where it lands, a pixel around (a
  // region of many pieces counts as its bounds).
  const auto wrote = [&](const std::vector<Rect>& rects) {
    if (!written_since_ring_) return;
    for (const Rect& r : rects) *written_since_ring_ += outer_qrect(r).adjusted(-1, -1, 1, 1);
    if (written_since_ring_->rectCount() > max_pieces) *written_since_ring_ = QRegion(written_since_ring_->boundingRect());
  };
  const auto take = [&] {
    if (to_take) {
      surfaces.window_to_picture();
      written_since_ring_.reset();
    }
    to_take = false;
  };
  if (under.from_window && !under.full) {
    if (mirrored) {
      if (!mirrored->empty()) {
        surfaces.window_parts_to_picture(*mirrored);
        wrote(*mirrored);
      }
    } else {
      if (!surfaces.has_picture()) surfaces.make_picture();
      to_take = true;
    }
    stale_ = QRegion();
    differs.emplace();
    // Once taken, the picture shows the frame before whole.
    picture_of_ = shown_before;
  } else if (under.full || !kept_ || !surfaces.has_picture()) {
    if (!surfaces.has_picture()) surfaces.make_picture();
    stale_ = QRegion(all);
    written_since_ring_.reset();
    picture_of_.reset();
  }
  kept_ = true;
  if (under.full) {
    stale_ = QRegion(all);
  } else {
    for (const Damage::Move& m : under.moves) {
      take();
      // A move's bands trust the pixels to show the frame before: where the
      // picture is out of date in the area, all of it moves.
      if (!m.bands.empty() && stale_.intersects(to_qrect(m.area))) {
        Damage::Move whole = m;
        whole.bands.clear();
        surfaces.move_picture(whole);
      } else {
        surfaces.move_picture(m);
      }
      wrote({m.area});
      picture_of_.reset();
      stale_ = moved(stale_, m);
      if (differs) *differs += to_qrect(m.area);
    }
    for (const Rect& r : under.rects) stale_ += to_qrect(r);
  }
  // The layer gone, the window shows the frame the picture was taken from
  // once more (a row lit under the still pointer again as the page that
  // hid it goes): the picture shows all of it as it is, and is drawn again
  // nowhere.
  if (picture_of_ && *picture_of_ == drawn && under.split >= list.commands().size()) stale_ = QRegion();

  // The window, where it is drawn again: over the picture copied there, or,
  // where an opaque box from the layer on hides it (a page that starts the
  // layer, a dialog's panel), without it.
  std::vector<Rect> wanted;
  if (damage.full) {
    wanted.push_back(screen);
  } else {
    for (const Damage::Move& m : damage.moves) {
      take();
      surfaces.move_window(m);
      if (differs) *differs += to_qrect(m.area);
    }
    // Each pixel once: the layer is drawn over the picture copied there.
    wanted = without_overlaps(damage.rects);
  }
  std::vector<Rect> over, direct;
  std::vector<std::size_t> direct_from;
  QRegion shown;
  std::vector<Rect> cut;
  std::vector<VisiblePart> parts;
  for (const Rect& r : wanted) {
    cut.clear();
    const Rect hidden = hidden_part(list, r, under.split);
    if (hidden.empty()) {
      cut.push_back(r);
    } else {
      cut.push_back(hidden);
      subtract(r, hidden, cut);
    }
    parts.clear();
    for (const Rect& part : cut) parts.push_back({part});
    // What a box of the layer hides is looked for in the layer alone: the
    // screen beneath it (most of the list, under a page) is not read.
    if (!hidden.empty()) {
      first_visible(list, std::span(parts).first(1), under.split);
      first_visible(list, std::span(parts).subspan(1));
    } else {
      first_visible(list, parts);
    }
    for (const auto& [part, from] : parts) {
      if (from >= under.split && from < list.commands().size()) {
        // Inside the layer's opaque box, what an opaque picture covers is
        // drawn from the picture on.
        for (const auto& [piece, first] : renderer.visible_parts(list, part, list.commands().size(), under.split)) {
          direct.push_back(piece);
          direct_from.push_back(std::max(first, from));
        }
      } else {
        over.push_back(part);
        shown += to_qrect(part);
      }
    }
  }
  // The picture drawn again where the window shows it and it is out of date.
  const QRegion due = stale_.intersected(shown);
  if (!due.isEmpty()) {
    const std::vector<Rect> rects = pieces(due);
    take();
    surfaces.paint_picture([&](QPainter& p) { renderer.repaint_rects(list, p, rects, background, under.split); });
    wrote(rects);
    picture_of_.reset();
    for (const Rect& r : rects) beneath_drawn_ += std::size_t(r.width) * std::size_t(r.height);
    stale_ -= due;
    if (differs)
      for (const Rect& r : rects) *differs += to_qrect(r);
  }
  // A see-through box at the foot of the layer (a dimmed backdrop) is laid
  // over the picture as it is copied.
  std::size_t top = under.split;
  std::optional<Color> veil;
  if (top < list.commands().size() && !over.empty())
    if (const auto* q = std::get_if<draw::FillQuad>(&list.commands()[top]))
      if (const auto* colour = std::get_if<Color>(&q->background); colour && colour->a < 1) veil = *colour;
  // The layer's opaque part as it came last time, from its kept picture:
  // on whole pixels, where nothing of what lies under it blends in.
  std::uint64_t key = 0;
  if (under.from_window && !direct.empty() &&
      std::all_of(direct.begin(), direct.end(), [](const Rect& r) { return from_qrect(to_qrect(r)) == r; }))
    key = layer_key(list, under.split, direct, direct_from, size);
  // Where each piece is drawn from as the key has it (a piece filled as the
  // window is taken is drawn on from the command after its box).
  const std::vector<std::size_t> keyed_from = key != 0 ? direct_from : std::vector<std::size_t>{};
  const bool from_kept = key != 0 && key == layer_key_ && surfaces.has_layer_picture(direct);
  // The layer back with a few of its commands changed (a caret that blinked
  // while it was away): shown from its kept picture all the same, and drawn
  // again where those commands reach.
  std::vector<std::vector<Rect>> mend;
  const bool mended = !from_kept && key != 0 && layer_key_ != 0 &&
                      changed_from_kept(list, under.split, direct, direct_from, size, mend) &&
                      surfaces.has_layer_picture(direct);
  bool laid = false;
  if (to_take) {
    // The window read once as it is taken: the backdrop laid where it shows,
    // and where the window is drawn from an opaque box of one colour, the
    // box's colour written (the drawing there starts after the box).
    Surfaces::Taking taking;
    if (veil) taking.veiled = over, taking.veil = *veil;
    std::vector<std::size_t> filled;
    QRegion taken;  // drawn over the picture, or already filled
    for (const Rect& r : over) taken += to_qrect(r);
    for (std::size_t i = 0; i < direct.size() && !from_kept && !mended; ++i) {
      const Rect& r = direct[i];
      const auto* q = std::get_if<draw::FillQuad>(&list.commands()[direct_from[i]]);
      const auto* colour = q ? std::get_if<Color>(&q->background) : nullptr;
      const QRect area = to_qrect(r);
      // Only where the box shows its colour alone: a box's border band may
      // hide what lies under it too, but is drawn in its own colour.
      if (!colour || colour->a < 1 || from_qrect(area) != r || !plain_part(list, direct_from[i], r).contains(r) ||
          taken.intersects(area))
        continue;
      taken += area;
      taking.filled.push_back(r);
      taking.fills.push_back(*colour);
      filled.push_back(i);
    }
    if ((veil || !filled.empty()) && surfaces.take_window(taking)) {
      to_take = false;
      written_since_ring_.reset();
      laid = veil.has_value();
      for (const std::size_t i : filled) ++direct_from[i];
    }
  }
  if (veil && !laid) {
    take();
    // Where the window still shows the picture, it is dimmed in place:
    // one read of each pixel, not two.
    if (differs) {
      std::vector<Rect> in_place, from_picture;
      for (const Rect& r : over) {
        const QRegion part(to_qrect(r));
        if (!differs->intersects(part)) {
          in_place.push_back(r);
          continue;
        }
        for (const QRect& q : part.subtracted(*differs)) in_place.push_back(from_qrect(q));
        for (const QRect& q : part.intersected(*differs)) from_picture.push_back(from_qrect(q));
      }
      // From the picture first: that can be written again whole if the
      // dimming in place then fails, which must not be laid twice.
      laid = surfaces.veil_into_window(from_picture, *veil) && surfaces.veil_window(in_place, *veil);
    }
    if (!laid) laid = surfaces.veil_into_window(over, *veil);
  }
  if (laid) ++top, differs.reset();
  // Where the rest of the layer blends with the dimmed picture round its
  // opaque part (a panel's rounded edge, a shadow): kept with the layer's
  // own pixels when it was drawn whole over a picture up to date, and shown
  // from them while the picture there stays as it was.
  std::vector<Rect> ring;
  std::uint64_t ring_key = 0;
  // Only worked out where it is shown from or kept with the layer's picture.
  if (key != 0 && laid && (from_kept || key == seen_key_) && top < list.commands().size()) {
    QRect box;
    for (std::size_t i = top; i < list.commands().size(); ++i) {
      const Rect& b = list.extents()[i].bounds;
      if (!b.empty()) box |= outer_qrect(b);
    }
    QRegion around = QRegion(box.intersected(all));
    for (const Rect& r : direct) around -= to_qrect(r);
    // Shown means up to date: what was stale there was drawn again above.
    if (!around.isEmpty() && around.subtracted(shown).isEmpty() && around.rectCount() <= max_pieces) {
      Hasher h;
      h.mix(key);
      for (const QRect& r : around) {
        ring.push_back(from_qrect(r));
        h.mix(ring.back());
      }
      ring_key = h.h == 0 ? 1 : h.h;
    }
  }
  // What lay under the edge still matches the picture where nothing was
  // written there since it was copied; else it is compared.
  const auto ring_under_holds = [&] {
    if (written_since_ring_ && surfaces.has_layer_under(ring) &&
        std::none_of(ring.begin(), ring.end(), [&](const Rect& r) { return written_since_ring_->intersects(outer_qrect(r)); }))
      return true;
    ++rings_compared_;
    return surfaces.layer_under_matches(ring);
  };
  const bool ring_from_kept = from_kept && ring_key != 0 && ring_key == ring_key_ && surfaces.has_layer_picture(ring) &&
                              ring_under_holds();
  take();
  if (top == under.split) {
    if (differs) {
      // Only where the picture no longer matches the window it was taken from.
      std::vector<Rect> copied;
      for (const QRect& r : differs->intersected(shown)) copied.push_back(from_qrect(r));
      if (!copied.empty()) surfaces.picture_to_window(copied);
    } else if (!over.empty()) {
      surfaces.picture_to_window(over);
    }
  }
  if (from_kept || mended) {
    std::vector<Rect> plain, copied;
    std::vector<Color> colours;
    // A panel over the dimmed window: its plain colour is written rather
    // than read from the picture. A page covers so much with so many things
    // that finding what it leaves plain costs more than the copy it saves.
    if (laid)
      for (std::size_t i = 0; i < direct.size(); ++i) split_plain(list, direct[i], direct_from[i], plain, colours, copied);
    if (plain.empty() || !surfaces.fill_window(plain, colours)) copied = direct;
    if (ring_from_kept) copied.insert(copied.end(), ring.begin(), ring.end());
    if (!copied.empty()) surfaces.layer_picture_to_window(copied);
    ++(from_kept ? from_picture_ : mended_);
  }
  const std::size_t unready = renderer.unready();
  const bool over_drawn = !over.empty() && top < list.commands().size() && !ring_from_kept;
  if ((!direct.empty() && !from_kept) || over_drawn)
    surfaces.paint_window([&](QPainter& p) {
      if (over_drawn) renderer.paint_over(list, p, over, top);
      for (std::size_t i = 0; i < direct.size() && !from_kept; ++i) {
        if (direct_from[i] >= list.commands().size()) continue;
        if (!mended) renderer.paint_over(list, p, {direct[i]}, direct_from[i]);
        else if (!mend[i].empty()) renderer.paint_over(list, p, mend[i], direct_from[i]);
      }
    });
  // Kept once the layer came the same twice, and only as the list shows it
  // (no picture in it still decoding).
  if (from_kept && ring_key != 0 && ring_key == ring_key_ && !ring_from_kept && renderer.unready() == unready &&
      surfaces.has_layer_picture(ring)) {
    // What lies under the edge changed since: kept again as it is now.
    surfaces.window_parts_to_layer_picture(ring);
    surfaces.picture_to_layer_under(ring);
    written_since_ring_.emplace();
  }
  if (key != 0 && !from_kept) {
    if (key == seen_key_ && renderer.unready() == unready) {
      std::vector<Rect> kept = direct;
      kept.insert(kept.end(), ring.begin(), ring.end());
      surfaces.window_to_layer_picture(kept);
      if (ring_key != 0) {
        surfaces.picture_to_layer_under(ring);
        written_since_ring_.emplace();
      }
      layer_key_ = key;
      ring_key_ = ring_key;
      keep_layer(list, under.split, direct, keyed_from, size);
    } else {
      seen_key_ = key;
    }
  }
  if (!under.keep) {
    // The layer went: the window shows the picture where it was copied back.
    let_go(surfaces);
    if (top == under.split && !differs) {
      QRegion copied;
      for (const Rect& r : over) copied += to_qrect(r);
      unmirrored_ = QRegion(all).subtracted(copied);
    }
  }
}

void ImageFrame::present(Renderer& renderer, QImage& target, const DisplayList& list, const Damage& damage,
                         Color background) {
  ImageSurfaces surfaces(target, picture_, &layer_, &layer_under_);
  const qreal ratio = target.devicePixelRatio();
  under_.present(surfaces, renderer, list, moves_on_device(damage, float(ratio)), background,
                 QSize(int(std::lround(target.width() / ratio)), int(std::lround(target.height() / ratio))));
  renderer.trim();
}

void ImageFrame::trim() {
  if (!under_.kept()) picture_ = QImage();
  layer_ = layer_under_ = QImage();
  under_.forget_layers();
}

// ---- pictures in images ----

void ImageSurfaces::paint_on(QImage& image, const std::function<void(QPainter&)>& paint) {
  QPainter p(&image);
  p.setRenderHint(QPainter::Antialiasing);
  p.setRenderHint(QPainter::TextAntialiasing);
  paint(p);
}

bool ImageSurfaces::has_picture() const {
  return !picture_.isNull() && picture_.size() == window_.size() && picture_.format() == window_.format();
}

void ImageSurfaces::make_picture() {
  picture_ = QImage(window_.size(), window_.format());
  picture_.setDevicePixelRatio(window_.devicePixelRatio());
}

void ImageSurfaces::window_to_picture() {
  if (picture_.bytesPerLine() == window_.bytesPerLine() && picture_.sizeInBytes() == window_.sizeInBytes()) {
    copy_past_caches(picture_.bits(), window_.constBits(), std::size_t(window_.sizeInBytes()));
    past_caches_done();
  } else {
    picture_ = window_.copy();
  }
  picture_.setDevicePixelRatio(window_.devicePixelRatio());
}

namespace {
bool blends(QImage::Format f) { return f == QImage::Format_ARGB32_Premultiplied || f == QImage::Format_RGB32; }
quint32 premultiplied(Color c) { return qPremultiply(to_qcolor(c).rgba64()).toArgb32(); }
}  // namespace

bool ImageSurfaces::veil_into_window(const std::vector<Rect>& rects, Color veil) {
  if (!blends(window_.format()) || picture_.format() != window_.format()) return false;
  const quint32 colour = premultiplied(veil);
  for (const Rect& r : rects) {
    const QRect area = on_device(r, window_.devicePixelRatio()).intersected(window_.rect());
    for (int y = area.top(); y <= area.bottom(); ++y)
      veil_row(reinterpret_cast<const quint32*>(picture_.constScanLine(y)) + area.x(),
               reinterpret_cast<quint32*>(window_.scanLine(y)) + area.x(), nullptr, area.width(), colour);
  }
  return true;
}

bool ImageSurfaces::fill_window(const std::vector<Rect>& rects, const std::vector<Color>& colours) {
  const qreal ratio = window_.devicePixelRatio();
  if (!blends(window_.format()) || rects.size() != colours.size() || ratio != std::round(ratio)) return false;
  if (std::any_of(colours.begin(), colours.end(), [](const Color& c) { return c.a < 1; })) return false;
  for (std::size_t i = 0; i < rects.size(); ++i) {
    const QRect area = on_device(rects[i], ratio).intersected(window_.rect());
    const quint32 colour = premultiplied(colours[i]);
    // Written through the caches: the window's pixels are read again as
    // soon as the frame is shown, and a panel of one colour over most of the
    // window (the media viewer's) is written so in a fraction of the time it
    // takes past them.
    for (int y = area.top(); y <= area.bottom(); ++y)
      std::fill_n(reinterpret_cast<quint32*>(window_.scanLine(y)) + area.x(), area.width(), colour);
  }
  return true;
}

bool ImageSurfaces::veil_window(const std::vector<Rect>& rects, Color veil) {
  if (!blends(window_.format())) return false;
  const quint32 colour = premultiplied(veil);
  QRegion area;
  for (const Rect& r : rects) area += on_device(r, window_.devicePixelRatio()).intersected(window_.rect());
  // Asked for some rows ahead, as copy_rects does: a dimmed strip beside a
  // panel is narrow, each of its rows in cache lines of its own.
  constexpr int ahead = 8;
  const qsizetype line = window_.bytesPerLine();
  uchar* const bits = window_.bits();
  for (const QRect& part : area)
    for (int y = part.top(); y <= part.bottom(); ++y) {
      quint32* row = reinterpret_cast<quint32*>(bits + y * line) + part.x();
      if (y + ahead <= part.bottom()) __builtin_prefetch(reinterpret_cast<uchar*>(row) + ahead * line, 1);
      veil_row(row, row, nullptr, part.width(), colour);
    }
  return true;
}

bool ImageSurfaces::take_window(const Taking& taking) {
  const qreal ratio = window_.devicePixelRatio();
  if (!blends(window_.format()) || picture_.format() != window_.format() || picture_.size() != window_.size() ||
      picture_.bytesPerLine() != window_.bytesPerLine() || taking.filled.size() != taking.fills.size() ||
      (!taking.filled.empty() && ratio != std::round(ratio)))
    return false;
  // Each pixel is read once: veiled where asked (the rectangles may
  // overlap, their union does not), filled where asked, only copied
  // elsewhere.
  QRegion done;
  const auto kept = [&](int y, int x) { return reinterpret_cast<quint32*>(picture_.scanLine(y)) + x; };
  const auto shown = [&](int y, int x) { return reinterpret_cast<quint32*>(window_.scanLine(y)) + x; };
  if (!taking.veiled.empty()) {
    const quint32 colour = premultiplied(taking.veil);
    for (const Rect& r : taking.veiled) done += on_device(r, ratio).intersected(window_.rect());
    for (const QRect& area : done)
      for (int y = area.top(); y <= area.bottom(); ++y)
        veil_row(shown(y, area.x()), shown(y, area.x()), kept(y, area.x()), area.width(), colour);
  }
  for (std::size_t i = 0; i < taking.filled.size(); ++i) {
    const QRegion area = QRegion(on_device(taking.filled[i], ratio).intersected(window_.rect())).subtracted(done);
    const quint32 colour = premultiplied(taking.fills[i]);
    for (const QRect& part : area)
      for (int y = part.top(); y <= part.bottom(); ++y) fill_row(shown(y, part.x()), kept(y, part.x()), part.width(), colour);
    done += area;
  }
  for (const QRect& area : QRegion(window_.rect()).subtracted(done))
    for (int y = area.top(); y <= area.bottom(); ++y)
      copy_past_caches(reinterpret_cast<uchar*>(kept(y, area.x())), reinterpret_cast<const uchar*>(shown(y, area.x())),
                       std::size_t(area.width()) * sizeof(quint32));
  past_caches_done();
  picture_.setDevicePixelRatio(ratio);
  return true;
}

namespace {
// The device pixels of the rectangles, and where they all lie.
QRect device_bounds(const std::vector<Rect>& rects, const QImage& window) {
  QRect all;
  for (const Rect& r : rects) all |= on_device(r, window.devicePixelRatio()).intersected(window.rect());
  return all;
}

// The window's device pixels under the rectangles copied from one image of
// its form to another, each holding the window from its own top-left corner
// (`from` shows the window's pixel p at p - from_origin).
void copy_rects(const std::vector<Rect>& rects, const QImage& window, const QImage& from, QPoint from_origin, QImage& to,
                QPoint to_origin) {
  const int bytes = window.depth() / 8;
  // The rows of a narrow piece (a panel's edge) each lie in cache lines of
  // their own, rarely in the caches: they are asked for some rows ahead, so
  // that their reads wait together rather than one after another.
  constexpr int ahead = 8;
  const qsizetype from_line = from.bytesPerLine(), to_line = to.bytesPerLine();
  const uchar* const from_bits = from.constBits();
  uchar* const to_bits = to.bits();
  for (const Rect& r : rects) {
    const QRect area = on_device(r, window.devicePixelRatio()).intersected(window.rect());
    if (area.isEmpty()) continue;
    const std::size_t row = std::size_t(area.width()) * std::size_t(bytes);
    const uchar* source = from_bits + (area.top() - from_origin.y()) * from_line + qsizetype(area.x() - from_origin.x()) * bytes;
    uchar* target = to_bits + (area.top() - to_origin.y()) * to_line + qsizetype(area.x() - to_origin.x()) * bytes;
    for (int y = area.top(); y <= area.bottom(); ++y, source += from_line, target += to_line) {
      if (y + ahead <= area.bottom()) {
        __builtin_prefetch(source + ahead * from_line);
        __builtin_prefetch(target + ahead * to_line, 1);
      }
      std::memcpy(target, source, row);
    }
  }
}
}  // namespace

void ImageSurfaces::window_parts_to_picture(const std::vector<Rect>& rects) {
  if (window_.depth() % 8 != 0 || picture_.depth() != window_.depth()) return window_to_picture();
  copy_rects(rects, window_, window_, {}, picture_, {});
}

void ImageSurfaces::picture_to_window(const std::vector<Rect>& rects) {
  if (window_.depth() % 8 != 0 || picture_.depth() != window_.depth()) return;
  copy_rects(rects, window_, picture_, {}, window_, {});
}

// The layer's picture holds the pixels of the box round its rectangles
// alone, that box's top-left kept as the picture's offset.
bool ImageSurfaces::has_layer_picture(const std::vector<Rect>& rects) const {
  // At a fractional scale a whole window pixel is no whole device pixel.
  const qreal ratio = window_.devicePixelRatio();
  return layer_ && !layer_->isNull() && window_.depth() % 8 == 0 && layer_->format() == window_.format() &&
         layer_->devicePixelRatio() == ratio && ratio == std::round(ratio) &&
         QRect(layer_->offset(), layer_->size()).contains(device_bounds(rects, window_));
}

void ImageSurfaces::window_to_layer_picture(const std::vector<Rect>& rects) {
  const qreal ratio = window_.devicePixelRatio();
  if (!layer_ || window_.depth() % 8 != 0 || ratio != std::round(ratio)) return;
  const QRect bounds = device_bounds(rects, window_);
  if (layer_->size() != bounds.size() || layer_->format() != window_.format()) *layer_ = QImage(bounds.size(), window_.format());
  layer_->setDevicePixelRatio(ratio);
  layer_->setOffset(bounds.topLeft());
  copy_rects(rects, window_, window_, {}, *layer_, bounds.topLeft());
}

void ImageSurfaces::picture_to_layer_under(const std::vector<Rect>& rects) {
  const qreal ratio = window_.devicePixelRatio();
  if (!layer_under_) return;
  if (window_.depth() % 8 != 0 || picture_.format() != window_.format() || picture_.size() != window_.size() ||
      ratio != std::round(ratio)) {
    // Nothing older may stand for what lay under the layer this time.
    *layer_under_ = QImage();
    return;
  }
  const QRect bounds = device_bounds(rects, window_);
  if (layer_under_->size() != bounds.size() || layer_under_->format() != window_.format())
    *layer_under_ = QImage(bounds.size(), window_.format());
  layer_under_->setOffset(bounds.topLeft());
  copy_rects(rects, window_, picture_, {}, *layer_under_, bounds.topLeft());
}

bool ImageSurfaces::has_layer_under(const std::vector<Rect>& rects) const {
  const qreal ratio = window_.devicePixelRatio();
  return layer_under_ && !layer_under_->isNull() && window_.depth() % 8 == 0 &&
         layer_under_->format() == picture_.format() && picture_.size() == window_.size() && ratio == std::round(ratio) &&
         QRect(layer_under_->offset(), layer_under_->size()).contains(device_bounds(rects, window_));
}

bool ImageSurfaces::layer_under_matches(const std::vector<Rect>& rects) const {
  if (!has_layer_under(rects)) return false;
  const qreal ratio = window_.devicePixelRatio();
  const int bytes = window_.depth() / 8;
  const QPoint at = layer_under_->offset();
  for (const Rect& r : rects) {
    const QRect area = on_device(r, ratio).intersected(window_.rect());
    const std::size_t row = std::size_t(area.width()) * std::size_t(bytes);
    for (int y = area.top(); y <= area.bottom(); ++y)
      if (std::memcmp(picture_.constScanLine(y) + qsizetype(area.x()) * bytes,
                      layer_under_->constScanLine(y - at.y()) + qsizetype(area.x() - at.x()) * bytes, row) != 0)
        return false;
  }
  return true;
}

// Called only where `has_layer_picture` holds for the rectangles.
void ImageSurfaces::layer_picture_to_window(const std::vector<Rect>& rects) {
  copy_rects(rects, window_, *layer_, layer_->offset(), window_, {});
}

void ImageSurfaces::window_parts_to_layer_picture(const std::vector<Rect>& rects) {
  copy_rects(rects, window_, window_, {}, *layer_, layer_->offset());
}

}  // namespace tk::render
