// The picture under a window's top layer, and the layer composed over it.

#include "underlay.hpp"

#include <QRgba64>
#include <cmath>
#include <cstring>
#include <optional>

namespace tk::render {

namespace {

// Past this many pieces, what the picture needs is drawn as one box.
constexpr int max_pieces = 16;

QRect to_qrect(const Rect& r) { return QRect(int(r.x), int(r.y), int(r.width), int(r.height)); }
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

// A rectangle of window pixels in device pixels.
QRect on_device(const Rect& r, qreal ratio) {
  return QRect(int(std::lround(r.x * ratio)), int(std::lround(r.y * ratio)), int(std::lround(r.width * ratio)),
               int(std::lround(r.height * ratio)));
}

}  // namespace

void Underlay::let_go(Surfaces& surfaces) {
  if (kept_) surfaces.drop_picture();
  kept_ = false;
  stale_ = QRegion();
}

void Underlay::present(Surfaces& surfaces, Renderer& renderer, const DisplayList& list, const Damage& damage,
                       Color background, QSize size) {
  const QRect all(QPoint(0, 0), size);
  const Rect screen = from_qrect(all);
  if (!damage.beneath) {
    let_go(surfaces);
    if (!damage.full)
      for (const Damage::Move& m : damage.moves) surfaces.move_window(m);
    surfaces.paint_window([&](QPainter& p) { renderer.repaint(list, p, damage, background); });
    return;
  }
  const Damage::Beneath& under = *damage.beneath;

  // The picture brought to the frame: taken from the window when the window
  // showed it alone, else carried on from the frame before (drawn again
  // whole when there is none to carry on). Once taken, the window still
  // shows it wherever it is not moved or drawn again below.
  std::optional<QRegion> differs;
  if (under.from_window && !under.full) {
    if (!surfaces.has_picture()) surfaces.make_picture();
    surfaces.window_to_picture();
    stale_ = QRegion();
    differs.emplace();
  } else if (under.full || !kept_ || !surfaces.has_picture()) {
    if (!surfaces.has_picture()) surfaces.make_picture();
    stale_ = QRegion(all);
  }
  kept_ = true;
  if (under.full) {
    stale_ = QRegion(all);
  } else {
    for (const Damage::Move& m : under.moves) {
      surfaces.move_picture(m);
      stale_ = moved(stale_, m);
      if (differs) *differs += to_qrect(m.area);
    }
    for (const Rect& r : under.rects) stale_ += to_qrect(r);
  }

  // The window, where it is drawn again: over the picture copied there, or,
  // where an opaque box from the layer on hides it (a page that starts the
  // layer, a dialog's panel), without it.
  std::vector<Rect> wanted;
  if (damage.full) {
    wanted.push_back(screen);
  } else {
    for (const Damage::Move& m : damage.moves) {
      surfaces.move_window(m);
      if (differs) *differs += to_qrect(m.area);
    }
    wanted = damage.rects;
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
    first_visible(list, parts);
    for (const auto& [part, from] : parts) {
      if (from >= under.split && from < list.commands().size()) {
        direct.push_back(part);
        direct_from.push_back(from);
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
    surfaces.paint_picture([&](QPainter& p) { renderer.repaint_rects(list, p, rects, background, under.split); });
    stale_ -= due;
    if (differs)
      for (const Rect& r : rects) *differs += to_qrect(r);
  }
  // A see-through box at the foot of the layer (a dimmed backdrop) is laid
  // over the picture as it is copied.
  std::size_t top = under.split;
  if (top < list.commands().size() && !over.empty())
    if (const auto* q = std::get_if<draw::FillQuad>(&list.commands()[top]))
      if (const auto* veil = std::get_if<Color>(&q->background); veil && veil->a < 1 && surfaces.veil_into_window(over, *veil))
        ++top, differs.reset();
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
  if (!direct.empty() || (!over.empty() && top < list.commands().size()))
    surfaces.paint_window([&](QPainter& p) {
      if (top < list.commands().size()) renderer.paint_over(list, p, over, top);
      for (std::size_t i = 0; i < direct.size(); ++i) renderer.paint_over(list, p, {direct[i]}, direct_from[i]);
    });
  if (!under.keep) let_go(surfaces);
}

void ImageFrame::present(Renderer& renderer, QImage& target, const DisplayList& list, const Damage& damage,
                         Color background) {
  ImageSurfaces surfaces(target, picture_);
  const qreal ratio = target.devicePixelRatio();
  under_.present(surfaces, renderer, list, damage, background,
                 QSize(int(std::lround(target.width() / ratio)), int(std::lround(target.height() / ratio))));
  renderer.trim();
}

void ImageFrame::trim() {
  if (!under_.kept()) picture_ = QImage();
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
  if (picture_.bytesPerLine() == window_.bytesPerLine() && picture_.sizeInBytes() == window_.sizeInBytes())
    std::memcpy(picture_.bits(), window_.constBits(), std::size_t(window_.sizeInBytes()));
  else
    picture_ = window_.copy();
  picture_.setDevicePixelRatio(window_.devicePixelRatio());
}

bool ImageSurfaces::veil_into_window(const std::vector<Rect>& rects, Color veil) {
  // What the raster painter does for a box of one see-through colour over
  // premultiplied pixels: the colour premultiplied, then each pixel scaled
  // by what the colour lets through and the colour added.
  const auto blends = [](QImage::Format f) {
    return f == QImage::Format_ARGB32_Premultiplied || f == QImage::Format_RGB32;
  };
  if (!blends(window_.format()) || picture_.format() != window_.format()) return false;
  const quint32 colour = qPremultiply(to_qcolor(veil).rgba64()).toArgb32();
  const quint32 through = 255 - qAlpha(colour);
  for (const Rect& r : rects) {
    const QRect area = on_device(r, window_.devicePixelRatio()).intersected(window_.rect());
    for (int y = area.top(); y <= area.bottom(); ++y) {
      const auto* from = reinterpret_cast<const quint32*>(picture_.constScanLine(y)) + area.x();
      auto* to = reinterpret_cast<quint32*>(window_.scanLine(y)) + area.x();
      for (int x = 0; x < area.width(); ++x) {
        const quint32 d = from[x];
        quint32 rb = (d & 0xff00ff) * through;
        rb = ((rb + ((rb >> 8) & 0xff00ff) + 0x800080) >> 8) & 0xff00ff;
        quint32 ag = ((d >> 8) & 0xff00ff) * through;
        ag = (ag + ((ag >> 8) & 0xff00ff) + 0x800080) & 0xff00ff00;
        to[x] = colour + (ag | rb);
      }
    }
  }
  return true;
}

void ImageSurfaces::picture_to_window(const std::vector<Rect>& rects) {
  if (window_.depth() % 8 != 0 || picture_.depth() != window_.depth()) return;
  const int bytes = window_.depth() / 8;
  for (const Rect& r : rects) {
    const QRect area = on_device(r, window_.devicePixelRatio()).intersected(window_.rect());
    if (area.isEmpty()) continue;
    const std::size_t row = std::size_t(area.width()) * std::size_t(bytes);
    for (int y = area.top(); y <= area.bottom(); ++y)
      std::memcpy(window_.scanLine(y) + qsizetype(area.x()) * bytes, picture_.constScanLine(y) + qsizetype(area.x()) * bytes,
                  row);
  }
}

}  // namespace tk::render
