// Antialiased corners of rounded boxes, drawn once and copied.

#include <algorithm>
#include <cmath>

#include "render.hpp"

namespace tk::render {

namespace {

// Device pixels that hold `size` units from `offset` into the first one on.
int extent(float offset, float size, float ratio) {
  return size > 0 ? int(std::ceil(offset + size * ratio - 1e-3f)) : 0;
}

QSize corner_size(const CornerCache::Key& key, int k) {
  const float side = std::max(key.radii[k], key.border);
  const bool right = k == 1 || k == 2, bottom = k == 2 || k == 3;
  return QSize(extent(right ? key.right : key.left, side, key.ratio),
               extent(bottom ? key.bottom : key.top, side, key.ratio));
}

// Half the side of a box's square picture: room enough that no two corners
// reach each other, nor are their radii cut to half the box's side.
int half_side(const CornerCache::Key& key) {
  int most = 0;
  for (int k = 0; k < 4; ++k) {
    const QSize s = corner_size(key, k);
    most = std::max({most, s.width(), s.height()});
  }
  return std::max(most, 1) + 1;
}

}  // namespace

QRect CornerCache::corner(const Key& key, int k) {
  const QSize size = corner_size(key, k);
  if (size.isEmpty()) return {};
  const int side = 2 * half_side(key);
  const bool right = k == 1 || k == 2, bottom = k == 2 || k == 3;
  return QRect(QPoint(right ? side - size.width() : 0, bottom ? side - size.height() : 0), size);
}

std::size_t CornerCache::KeyHash::operator()(const Key& k) const {
  std::size_t h = 0;
  for (float v : {k.radii[0], k.radii[1], k.radii[2], k.radii[3], k.border, k.ratio, k.left, k.top, k.right, k.bottom})
    h = h * 1000003u ^ std::hash<float>{}(v);
  return (h * 1000003u ^ std::hash<quint64>{}(k.fill)) * 1000003u ^ std::hash<quint64>{}(k.edge);
}

const QPixmap& CornerCache::get(const Key& key, const std::function<void(QPainter&, QSizeF box)>& paint) {
  return pictures_.get(key, [&](QPixmap& picture) {
    const int side = 2 * half_side(key);
    QImage image(side, side, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.setTransform(QTransform(key.ratio, 0, 0, key.ratio, key.left, key.top));
    paint(p, QSizeF((side - key.left - key.right) / key.ratio, (side - key.top - key.bottom) / key.ratio));
    p.end();
    picture = QPixmap::fromImage(std::move(image));
  });
}

}  // namespace tk::render
