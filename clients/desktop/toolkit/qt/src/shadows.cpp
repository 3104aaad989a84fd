// Blurred drop shadows, rendered once into (nine-patch) images and reused.

#include <algorithm>
#include <cmath>
#include <vector>

#include "render.hpp"

namespace tk::render {

namespace {

// Widths of three boxes whose successive blurs come close to a Gaussian.
std::vector<int> gauss_boxes(float sigma) {
  // A box of odd width w has variance (w * w - 1) / 12, and m picks how many of the three take the
  // smaller width so that the variances add up close to sigma squared. Widths stay odd so each box
  // has a centre pixel. For sigma 2, ideal is about 4.12, so wl is 3 and wu 5; m_ideal is 1.5,
  // rounded to 2, giving 3, 3, 5.
  const int n = 3;
  float ideal = std::sqrt(12 * sigma * sigma / n + 1);
  int wl = int(std::floor(ideal));
  if (wl % 2 == 0) --wl;
  int wu = wl + 2;
  float m_ideal = (12 * sigma * sigma - n * wl * wl - 4 * n * wl - 3 * n) / float(-4 * wl - 4);
  int m = int(std::round(m_ideal));
  std::vector<int> sizes;
  for (int i = 0; i < n; ++i) sizes.push_back(i < m ? wl : wu);
  return sizes;
}

// One box pass along rows (or columns), with zero beyond the edges.
void box_pass(std::vector<float>& in, std::vector<float>& out, int w, int h, int r, bool rows) {
  const int lines = rows ? h : w, length = rows ? w : h;
  const int step = rows ? 1 : w;
  // The divisor stays the full box width near the edges, so alpha fades out there. With r = 1, the
  // row 0, 3, 0 becomes 1, 1, 1.
  const float k = 1.f / float(2 * r + 1);
  for (int l = 0; l < lines; ++l) {
    const int base = rows ? l * w : l;
    float sum = 0;
    for (int i = 0; i <= r && i < length; ++i) sum += in[std::size_t(base + i * step)];
    // The running sum makes the cost independent of r. Since `drop` reads samples behind the one
    // just written, `in` and `out` must be different buffers.
    for (int i = 0; i < length; ++i) {
      out[std::size_t(base + i * step)] = sum * k;
      int add = i + r + 1, drop = i - r;
      if (add < length) sum += in[std::size_t(base + add * step)];
      if (drop >= 0) sum -= in[std::size_t(base + drop * step)];
    }
  }
}

std::uint32_t pack(Color c) {
  auto q = to_qcolor(c);
  return q.rgba();
}

}  // namespace

void blur_alpha(QImage& image, float sigma) {
  if (sigma <= 0) return;
  QImage a = image.format() == QImage::Format_Alpha8 ? image : image.convertToFormat(QImage::Format_Alpha8);
  const int w = a.width(), h = a.height();
  std::vector<float> buf(std::size_t(w) * std::size_t(h)), tmp(buf.size());
  for (int y = 0; y < h; ++y) {
    const uchar* line = a.constScanLine(y);
    for (int x = 0; x < w; ++x) buf[std::size_t(y * w + x)] = line[x];
  }
  // Each size goes along rows into tmp and back along columns into buf, so the result ends in buf.
  for (int size : gauss_boxes(sigma)) {
    int r = (size - 1) / 2;
    box_pass(buf, tmp, w, h, r, true);
    box_pass(tmp, buf, w, h, r, false);
  }
  for (int y = 0; y < h; ++y) {
    uchar* line = a.scanLine(y);
    for (int x = 0; x < w; ++x) line[x] = uchar(std::clamp(std::lround(buf[std::size_t(y * w + x)]), 0L, 255L));
  }
  image = image.format() == QImage::Format_Alpha8 ? a : a.convertToFormat(image.format());
}

std::size_t ShadowCache::KeyHash::operator()(const Key& k) const {
  std::size_t h = std::size_t(k.width) * 73856093u ^ std::size_t(k.height) * 19349663u ^ std::size_t(k.blur) * 83492791u;
  for (int r : k.radii) h = h * 31 + std::size_t(r);
  return h ^ (std::size_t(k.color) << 1);
}

void ShadowCache::draw(QPainter& p, const QRectF& box_in, const Radius& radius, const Shadow& shadow) {
  const QRectF box = box_in.translated(shadow.offset_x, shadow.offset_y);
  const float limit = float(std::min(box.width(), box.height())) / 2;
  auto clamp_r = [&](float r) { return int(std::ceil(std::clamp(r, 0.f, limit))); };
  const int tl = clamp_r(radius.top_left), tr = clamp_r(radius.top_right);
  const int br = clamp_r(radius.bottom_right), bl = clamp_r(radius.bottom_left);
  const float sigma = shadow.blur_radius / 2;
  // Three sigma of room on each side holds the blur's reach: a blur radius of 8 gives sigma 4 and
  // ext 12, while its boxes of 7, 7 and 9 reach 10 pixels.
  const int ext = int(std::ceil(3 * sigma));

  const int left = std::max(tl, bl), right = std::max(tr, br), top = std::max(tl, tr), bottom = std::max(bl, br);
  // The one middle pixel lies more than ext from the corner curves, so the blur leaves it fit to
  // stretch. With radii of 6 and ext 12, min_w is 37.
  const int min_w = left + right + 2 * ext + 1, min_h = top + bottom + 2 * ext + 1;
  const bool nine = box.width() >= min_w && box.height() >= min_h;
  const int bw = nine ? min_w : int(std::ceil(box.width()));
  const int bh = nine ? min_h : int(std::ceil(box.height()));
  if (bw <= 0 || bh <= 0) return;

  // Zero sizes let boxes large enough for nine pieces share one image; real sizes are above zero
  // here, so the two kinds can't be confused. Blur is keyed in quarter pixels.
  Key key{nine ? 0 : bw, nine ? 0 : bh, {tl, tr, br, bl}, int(std::lround(shadow.blur_radius * 4)), pack(shadow.color)};
  auto [it, fresh] = entries_.try_emplace(key);
  Entry& e = it->second;
  e.used = generation_;
  if (fresh) {
    ++rendered_;
    QImage mask(bw + 2 * ext, bh + 2 * ext, QImage::Format_Alpha8);
    mask.fill(0);
    {
      // The inner scope ends the painter before the blur reads and replaces the mask.
      QPainter m(&mask);
      m.setRenderHint(QPainter::Antialiasing);
      m.setPen(Qt::NoPen);
      m.setBrush(Qt::black);
      Path shape;
      shape.rounded_rectangle({float(ext), float(ext), float(bw), float(bh)},
                              Radius{float(tl), float(tr), float(br), float(bl)});
      m.drawPath(to_qpath(shape));
    }
    blur_alpha(mask, sigma);
    QImage coloured(mask.size(), QImage::Format_ARGB32_Premultiplied);
    const QColor c = to_qcolor(shadow.color);
    for (int y = 0; y < mask.height(); ++y) {
      const uchar* in = mask.constScanLine(y);
      auto* out = reinterpret_cast<QRgb*>(coloured.scanLine(y));
      for (int x = 0; x < mask.width(); ++x) {
        // The format is premultiplied, so the colour is scaled by the final alpha: mask 128 with
        // colour alpha 128 gives 64, and red 200 is stored as 50.
        int a = in[x] * c.alpha() / 255;
        out[x] = qRgba(c.red() * a / 255, c.green() * a / 255, c.blue() * a / 255, a);
      }
    }
    e.image = std::move(coloured);
    e.extent = ext;
    e.left = ext + left + ext;
    e.top = ext + top + ext;
  }

  // Blurs of 8 and 8.1 share a key but give ext 12 and 13, so the extent must come from the entry
  // that holds the image.
  const QRectF outer = box.adjusted(-e.extent, -e.extent, e.extent, e.extent);
  if (!nine) {
    p.drawImage(outer.topLeft(), e.image);
    return;
  }
  // Nine pieces: the corners as they are, the edges and middle stretched.
  const int iw = e.image.width(), ih = e.image.height();
  const qreal xs[4] = {0, qreal(e.left), qreal(e.left + 1), qreal(iw)};
  const qreal ys[4] = {0, qreal(e.top), qreal(e.top + 1), qreal(ih)};
  const qreal dx[4] = {outer.left(), outer.left() + e.left, outer.right() - (iw - e.left - 1), outer.right()};
  const qreal dy[4] = {outer.top(), outer.top() + e.top, outer.bottom() - (ih - e.top - 1), outer.bottom()};
  const bool smooth = p.testRenderHint(QPainter::SmoothPixmapTransform);
  // Smoothing would mix neighbouring pixels into the stretched single row and column.
  p.setRenderHint(QPainter::SmoothPixmapTransform, false);
  for (int j = 0; j < 3; ++j)
    for (int i = 0; i < 3; ++i) {
      QRectF dst(QPointF(dx[i], dy[j]), QPointF(dx[i + 1], dy[j + 1]));
      QRectF src(QPointF(xs[i], ys[j]), QPointF(xs[i + 1], ys[j + 1]));
      if (dst.width() > 0 && dst.height() > 0) p.drawImage(dst, e.image, src);
    }
  p.setRenderHint(QPainter::SmoothPixmapTransform, smooth);
}

void ShadowCache::trim() {
  // An entry last used in generation 1 survives until the trim that runs at generation 10.
  std::erase_if(entries_, [&](const auto& kv) { return kv.second.used + 8 < generation_; });
  ++generation_;
}

}  // namespace tk::render
