// Replaying display lists onto a QPainter.

#include <QLinearGradient>
#include <QPaintEngine>
#include <QTextLine>
#include <algorithm>
#include <cmath>
#include <cstring>
#include <optional>

#include "render.hpp"
#include "text_system.hpp"

namespace tk::render {

QColor to_qcolor(Color c) {
  QColor q;
  q.setRgbF(std::clamp(c.r, 0.f, 1.f), std::clamp(c.g, 0.f, 1.f), std::clamp(c.b, 0.f, 1.f), std::clamp(c.a, 0.f, 1.f));
  return q;
}

QPainterPath to_qpath(const Path& path) {
  QPainterPath out;
  out.setFillRule(Qt::WindingFill);
  for (auto& s : path.segments()) {
    const Point* p = s.points;
    switch (s.kind) {
      case Path::Segment::Kind::Move: out.moveTo(p[0].x, p[0].y); break;
      case Path::Segment::Kind::Line: out.lineTo(p[0].x, p[0].y); break;
      case Path::Segment::Kind::Quad: out.quadTo(p[0].x, p[0].y, p[1].x, p[1].y); break;
      case Path::Segment::Kind::Cubic: out.cubicTo(p[0].x, p[0].y, p[1].x, p[1].y, p[2].x, p[2].y); break;
      case Path::Segment::Kind::Close: out.closeSubpath(); break;
    }
  }
  return out;
}

// ---- rounded boxes ----

// Shapes of boxes up to this many pixels are kept as pictures, in all up to
// this many bytes.
constexpr qint64 most_kept_shape = 128 * 128;
constexpr std::size_t max_shape_bytes = 16u << 20;
// A rounded clip is laid on only for what reaches its corners while at
// most this many things drawn in it do; else for all it holds.
constexpr int most_corner_reaches = 8;

std::size_t PathCache::KeyHash::operator()(const Key& k) const {
  std::size_t h = 0;
  for (float v : k.values) h = h * 1000003u ^ std::hash<float>{}(v);
  return h;
}

const QPainterPath& PathCache::rounded(QSizeF size, const Radius& radius) { return get(size, radius, 0); }
const QPainterPath& PathCache::ring(QSizeF size, const Radius& radius, float width) { return get(size, radius, width); }

const QPainterPath& PathCache::get(QSizeF size, const Radius& radius, float width) {
  Key key{{float(size.width()), float(size.height()), radius.top_left, radius.top_right, radius.bottom_right,
           radius.bottom_left, width}};
  return paths_.get(key, [&](QPainterPath& path) {
    const float w = key.values[0], h = key.values[1];
    Path shape;
    shape.rounded_rectangle({0, 0, w, h}, radius);
    if (width > 0 && 2 * width < std::min(w, h)) {
      // The inner edge, its corners rounded less by the width.
      auto less = [&](float r) { return std::max(0.f, r - width); };
      shape.rounded_rectangle({width, width, w - 2 * width, h - 2 * width},
                              Radius{less(radius.top_left), less(radius.top_right), less(radius.bottom_right),
                                     less(radius.bottom_left)});
    }
    path = to_qpath(shape);
    path.setFillRule(Qt::OddEvenFill);
  });
}

std::size_t ShapeImages::KeyHash::operator()(const Key& k) const {
  std::size_t h = 0;
  for (float v : k.box) h = h * 1000003u ^ std::hash<float>{}(v);
  for (float v : k.phase) h = h * 1000003u ^ std::hash<float>{}(v);
  for (int v : k.area) h = h * 1000003u ^ std::size_t(v);
  h = h * 1000003u ^ std::hash<float>{}(k.border);
  for (float v : k.radii) h = h * 1000003u ^ std::hash<float>{}(v);
  return (h * 1000003u ^ k.color) * 2 + k.smooth;
}

const QImage* ShapeImages::get(const QPainterPath& shape, QSizeF box, QPointF phase, QRect area, float border,
                               const Radius& radius, QColor color, bool smooth) {
  const Key key{{float(box.width()), float(box.height())},
                {float(phase.x()), float(phase.y())},
                {area.x(), area.y(), area.width(), area.height()},
                border,
                {radius.top_left, radius.top_right, radius.bottom_right, radius.bottom_left},
                color.rgba(),
                smooth};
  auto* kept = kept_.sight(key);
  if (!kept) return nullptr;
  auto& e = *kept;
  if (e.image.isNull()) {
    e.image = paint(shape, phase, area, color, smooth);
    kept_.made(e);
  }
  return &e.image;
}

QImage ShapeImages::paint(const QPainterPath& shape, QPointF phase, QRect area, QColor color, bool smooth) {
  QImage image(area.size(), QImage::Format_ARGB32_Premultiplied);
  image.fill(Qt::transparent);
  // A see-through colour has the painter blend each row of the shape on its
  // threads, at many times the cost of filling it opaque: the shape is
  // filled opaque, its alpha the share of each pixel it covers, and each
  // pixel then takes the colour as the painter lays it over nothing (the
  // premultiplied colour scaled by that share, rounded as it rounds).
  const bool see_through = color.alpha() < 255;
  {
    QPainter on(&image);
    on.setRenderHint(QPainter::Antialiasing, smooth);
    on.setPen(Qt::NoPen);
    on.translate(phase - QPointF(area.topLeft()));
    on.fillPath(shape, see_through ? QColor(Qt::white) : color);
  }
  if (!see_through) return image;
  const quint32 colour = qPremultiply(color.rgba64()).toArgb32();
  for (int y = 0; y < image.height(); ++y) {
    auto* row = reinterpret_cast<quint32*>(image.scanLine(y));
    for (int x = 0; x < image.width(); ++x) {
      const quint32 share = qAlpha(row[x]);
      if (share == 0) continue;
      quint32 rb = (colour & 0xff00ff) * share;
      rb = ((rb + ((rb >> 8) & 0xff00ff) + 0x800080) >> 8) & 0xff00ff;
      quint32 ag = ((colour >> 8) & 0xff00ff) * share;
      ag = (ag + ((ag >> 8) & 0xff00ff) + 0x800080) & 0xff00ff00;
      row[x] = ag | rb;
    }
  }
  return image;
}

void ShapeImages::trim() { kept_.trim(max_shape_bytes); }

std::size_t PathImages::KeyHash::operator()(const Key& k) const {
  std::size_t h = std::size_t(k.content);
  h = h * 1000003u ^ k.color;
  h = h * 1000003u ^ std::hash<qreal>{}(k.x);
  h = h * 1000003u ^ std::hash<qreal>{}(k.y);
  return h * 2 + k.smooth;
}

const QImage* PathImages::get(std::uint64_t content, const Path& shape, QColor color, QPointF fraction, bool smooth) {
  auto* kept = kept_.sight({content, color.rgba(), fraction.x(), fraction.y(), smooth});
  if (!kept) return nullptr;
  auto& e = *kept;
  if (e.image.isNull()) {
    const QPainterPath path = to_qpath(shape);
    // The pixels the path may touch, from the whole pixel under the origin.
    const QRect px = path.controlPointRect().translated(fraction).toAlignedRect().adjusted(-1, -1, 1, 1);
    e.image = QImage(px.size(), QImage::Format_ARGB32_Premultiplied);
    e.image.fill(Qt::transparent);
    e.image.setOffset(px.topLeft());
    QPainter on(&e.image);
    on.setRenderHint(QPainter::Antialiasing, smooth);
    on.setPen(Qt::NoPen);
    on.translate(fraction - QPointF(px.topLeft()));
    on.fillPath(path, color);
    kept_.made(e);
  }
  return &e.image;
}

void PathImages::trim() { kept_.trim(max_shape_bytes); }

namespace {

// Runs draw with the painter moved to the box's top-left, where the box's
// rounded shape (made once for its size and radii) lies at the origin.
template <class F>
void at_box(QPainter& p, PathCache& cache, const QRectF& r, const Radius& radius, F draw) {
  p.translate(r.topLeft());
  draw(cache.rounded(r.size(), radius));
  p.translate(-r.topLeft());
}

QRectF to_qrect(Rect r, bool snap) {
  if (snap) {
    float l = std::round(r.x), t = std::round(r.y);
    return QRectF(l, t, std::round(r.x + r.width) - l, std::round(r.y + r.height) - t);
  }
  return QRectF(r.x, r.y, r.width, r.height);
}

QBrush brush(const Background& bg, const QRectF& r) {
  if (auto* c = std::get_if<Color>(&bg)) return QBrush(to_qcolor(*c));
  const auto& g = std::get<Gradient>(bg);
  // 0 points up, angles turn clockwise; the line spans the box's projection.
  QPointF dir(std::sin(g.angle), -std::cos(g.angle));
  qreal half = (std::abs(r.width() * dir.x()) + std::abs(r.height() * dir.y())) / 2;
  QPointF c = r.center();
  QLinearGradient lg(c - dir * half, c + dir * half);
  for (auto& s : g.stops)
    if (s) lg.setColorAt(s->offset, to_qcolor(s->color));
  return QBrush(lg);
}

bool whole_pixels(qreal v) { return v == std::round(v); }

// The pixels of `area` (inside `image`) as an image of their own, read and
// written in place: a painter of it draws into the same memory as one of
// the whole image, and works out its shapes over those pixels alone.
QImage pixels_of(QImage& image, const QRect& area) {
  uchar* at = const_cast<uchar*>(image.constBits()) + qsizetype(area.y()) * image.bytesPerLine() +
              qsizetype(area.x()) * (image.depth() / 8);
  return QImage(at, area.width(), area.height(), image.bytesPerLine(), image.format());
}

// The device pixels of a rectangle clip (in device pixels), its edges
// rounded as the painter rounds them.
QRect rounded_edges(const QRectF& d) {
  const int left = qRound(d.left()), top = qRound(d.top()), right = qRound(d.right()), bottom = qRound(d.bottom());
  return QRect(left, top, right - left, bottom - top);
}

// Boxes of more pixels than this are drawn in pieces where they can be.
constexpr qint64 large_box = 96 * 96;

// The union of the rectangles as a clip of the raster painter, when each
// lies on whole pixels both in the painter's coordinates and on its
// device: there a clip of their union holds exactly the pixels that a clip
// of each one holds.
std::optional<QRegion> whole_pixel_region(const QPainter& painter, const std::vector<Rect>& rects) {
  const QTransform& device = painter.deviceTransform();
  if (!painter.paintEngine() || painter.paintEngine()->type() != QPaintEngine::Raster ||
      device.type() > QTransform::TxScale || device.m11() != device.m22())
    return std::nullopt;
  QRegion region;
  for (const Rect& r : rects) {
    const QRectF logical(r.x, r.y, r.width, r.height);
    const QRectF on_device = device.mapRect(logical);
    if (!whole_pixels(logical.x()) || !whole_pixels(logical.y()) || !whole_pixels(logical.width()) ||
        !whole_pixels(logical.height()) || !whole_pixels(on_device.x()) || !whole_pixels(on_device.y()) ||
        !whole_pixels(on_device.width()) || !whole_pixels(on_device.height()))
      return std::nullopt;
    region += logical.toRect();
  }
  return region;
}

// A row of opaque pixels, bytes R, G, B, A, written as the painter writes
// them into a premultiplied window: each read as one word, 0xffRRGGBB.
static_assert(Q_BYTE_ORDER == Q_LITTLE_ENDIAN);
TK_PIXEL_LOOP void opaque_row(const uchar* from, quint32* to, int count) {
  for (int x = 0; x < count; ++x) {
    quint32 v;
    std::memcpy(&v, from + std::size_t(x) * 4, 4);
    to[x] = 0xff000000u | (v & 0xff) << 16 | (v & 0xff00) | (v >> 16 & 0xff);
  }
}

bool visible(const Background& bg) { return !std::holds_alternative<Color>(bg) || std::get<Color>(bg).a > 0; }

Qt::PenCapStyle cap(Stroke::Cap c) {
  switch (c) {
    case Stroke::Cap::Round: return Qt::RoundCap;
    case Stroke::Cap::Square: return Qt::SquareCap;
    default: return Qt::FlatCap;
  }
}
Qt::PenJoinStyle join(Stroke::Join j) {
  switch (j) {
    case Stroke::Join::Round: return Qt::RoundJoin;
    case Stroke::Join::Bevel: return Qt::BevelJoin;
    default: return Qt::MiterJoin;
  }
}

// A rounded clip on whole device pixels, in force as its rectangle: its
// shape (in device pixels) is laid on only for what reaches one of its
// corners, since everything drawn under a clip of that shape costs more.
struct WaitingCorners {
  QPainterPath shape;
  QRectF corners[4];
  std::size_t depth = 0;  // the group it clips, as deep in the stack
};

// The window pixels a clip of rectangles lets through (as the painter
// rounds their edges): their bounds, and with `several`, the rectangles
// themselves, apart.
struct PixelClip {
  QRect bounds;
  QRegion parts;
  bool several = false;

  void intersect(const QRect& r) {
    bounds = bounds.intersected(r);
    if (several) parts = parts.intersected(r);
  }
  template <class F>
  void each(F&& f) const {
    if (!several) {
      if (!bounds.isEmpty()) f(bounds);
      return;
    }
    for (const QRect& r : parts) f(r);
  }
  bool intersects(const QRect& r) const { return several ? parts.intersects(r) : bounds.intersects(r); }
};

// Painting onto the window, or into an offscreen layer that is composed
// onto what lies below when it ends.
struct Target {
  explicit Target(QPainter* p) : painter(p) {}
  QPainter* painter;
  std::unique_ptr<QImage> image;
  std::unique_ptr<QPainter> own;
  QRect device;  // where the layer lands, in device pixels
  float opacity = 1;
  enum class Kind : std::uint8_t { Save, Layer } kind = Kind::Save;
  std::optional<PixelClip> clip;  // the window's clip before the push, where known
  // The rounded clips waiting to be laid on, laid on the painter (saved
  // once more for them) before this push because what it holds reaches a
  // corner; and the clip known before they were.
  bool corners_laid = false;
  std::vector<WaitingCorners> laid;
  std::optional<PixelClip> clip_before_laid;
  std::optional<QRegion> whole;  // where every clip let whole pixels through before it
  void save(const std::optional<PixelClip>& c, const std::optional<QRegion>& w) {
    clip = c;
    whole = w;
  }
};

}  // namespace

Landing landing(const QImage& whole, QSize px, const ImageDraw& how) {
  if (whole.format() != QImage::Format_RGBX8888 || how.source || !how.radius.is_zero()) return Landing::from_copy;
  if (whole.size() == px) return Landing::as_it_is;
  if (2 * px.width() >= whole.width() && 2 * px.height() >= whole.height()) return Landing::stretched;
  return Landing::from_copy;
}

void Renderer::draw(const DisplayList& list, QPainter& root) { replay(list, root, nullptr); }

void Renderer::repaint(const DisplayList& list, QPainter& painter, const Damage& damage, Color background) {
  if (damage.full) {
    painter.save();
    painter.setCompositionMode(QPainter::CompositionMode_Source);
    painter.fillRect(painter.window(), to_qcolor(background));
    painter.restore();
    return replay(list, painter, nullptr);
  }
  repaint_rects(list, painter, damage.rects, background);
}

std::vector<VisiblePart> Renderer::visible_parts(const DisplayList& list, Rect area, std::size_t end, std::size_t begin) {
  return tk::visible_parts(
      list, area, end,
      [&](const draw::Picture& d) {
        const QImage* image = images_.get(d.image);
        return image && !image->hasAlphaChannel();
      },
      begin);
}

void Renderer::repaint_rects(const DisplayList& list, QPainter& painter, const std::vector<Rect>& rects,
                             Color background, std::size_t end) {
  // One rectangle at a time: a clip of one rectangle is the painter's fast
  // one. What an opaque box or an opaque picture covers there is not drawn
  // under it. A pixel in two rectangles is drawn in one of them.
  // A part whose edge falls inside a device pixel (at a fractional scale)
  // has the clip take in that whole pixel, which what hides the part may
  // cover only in part: such a part starts from what hides the whole device
  // pixels it touches, or from beneath everything when nothing does.
  const QTransform& device = painter.deviceTransform();
  const bool scaled_only = device.type() <= QTransform::TxScale;
  const QTransform to_logical = device.inverted();
  // The whole device pixels a part touches, when its edges are not on them.
  const auto device_pixels_of = [&](const Rect& r) -> std::optional<Rect> {
    const QRectF d = device.mapRect(QRectF(r.x, r.y, r.width, r.height));
    if (whole_pixels(d.left()) && whole_pixels(d.top()) && whole_pixels(d.right()) && whole_pixels(d.bottom()))
      return std::nullopt;
    const QRectF touched = to_logical.mapRect(QRectF(d.toAlignedRect()));
    return Rect{float(touched.x()), float(touched.y()), float(touched.width()), float(touched.height())};
  };
  std::vector<VisiblePart> parts;
  for (const Rect& whole : without_overlaps(rects)) {
    const std::vector<VisiblePart> cut = visible_parts(list, whole, end);
    for (VisiblePart part : cut) {
      if (part.first != 0 && !scaled_only) {
        part.first = 0;
      } else if (part.first != 0) {
        if (const std::optional<Rect> touched = device_pixels_of(part.area)) {
          const std::vector<VisiblePart> around = visible_parts(list, *touched, end);
          part.first = around.size() == 1 ? around[0].first : 0;
        }
      }
      parts.push_back(part);
    }
  }
  // The window's pixels, when they are an image the painter draws into as
  // it stands (no transform, clip or layer of its own): each part is then
  // drawn by a painter of its own over those pixels of the image alone.
  // The painter works out a shape across the whole of its device, however
  // little of it the clip shows: a panel's rounded corner in a small part
  // would cost as much as the panel drawn whole.
  QImage* window = painter.device() && painter.device()->devType() == QInternal::Image &&
                           painter.paintEngine() && painter.paintEngine()->type() == QPaintEngine::Raster &&
                           !painter.hasClipping() && painter.deviceTransform().isIdentity() &&
                           painter.compositionMode() == QPainter::CompositionMode_SourceOver && painter.opacity() == 1
                       ? static_cast<QImage*>(painter.device())
                       : nullptr;
  // The colour of the list's first command where it is a box of one opaque
  // colour (the window's own background, mostly) that covers the part, on
  // whole device pixels: the part is then filled with that colour at once
  // and drawn from the next command on, rather than laid with the
  // background and filled again by the box.
  const bool plain_painter = scaled_only && painter.opacity() == 1 &&
                             painter.compositionMode() == QPainter::CompositionMode_SourceOver;
  const auto first_cover = [&](const Rect& r) -> std::optional<Color> {
    if (!plain_painter || end < 2 || list.commands().empty() || device_pixels_of(r)) return std::nullopt;
    if (!plain_part(list, 0, r).contains(r)) return std::nullopt;
    return std::get<Color>(std::get<draw::FillQuad>(list.commands()[0]).background);
  };
  for (const auto& [r, from] : parts) {
    const QRectF area(r.x, r.y, r.width, r.height);
    const std::vector<Rect> only{r};
    const std::optional<Color> cover = from == 0 ? first_cover(r) : std::nullopt;
    auto draw_part = [&](QPainter& p, QPoint offset) {
      p.save();
      p.setClipRect(area);
      if (from == 0) {
        p.setCompositionMode(QPainter::CompositionMode_Source);
        p.fillRect(area, to_qcolor(cover.value_or(background)));
        p.setCompositionMode(QPainter::CompositionMode_SourceOver);
      }
      replay(list, p, &only, cover ? 1 : from, end, offset);
      p.restore();
    };
    const QRect pixels(int(r.x), int(r.y), int(r.width), int(r.height));
    if (window && window->devicePixelRatio() == 1 && QRectF(pixels) == area && window->rect().contains(pixels) &&
        !pixels.isEmpty()) {
      QImage view = pixels_of(*window, pixels);
      QPainter p(&view);
      p.setRenderHints(painter.renderHints());
      // Window coordinates as before: only the device is moved.
      p.setWindow(pixels);
      p.setViewport(QRect(QPoint(0, 0), pixels.size()));
      draw_part(p, pixels.topLeft());
    } else {
      draw_part(painter, {});
    }
  }
}

void Renderer::paint_over(const DisplayList& list, QPainter& painter, const std::vector<Rect>& rects,
                          std::size_t from) {
  // On whole pixels of an image, the rectangles are drawn in one pass
  // clipped to their union: a shape that reaches several of them (a
  // dialog's rounded card amid the backdrop around it) is traced once, not
  // once in each, and a pixel where two overlap is drawn over once.
  if (const std::optional<QRegion> within = rects.size() > 1 ? whole_pixel_region(painter, rects) : std::nullopt) {
    painter.save();
    painter.setClipRegion(*within);
    replay(list, painter, &rects, from, std::size_t(-1), {}, &*within);
    painter.restore();
    return;
  }
  // Else one rectangle at a time, each without what the ones before it
  // hold, so that no pixel is drawn over twice.
  for (const Rect& r : without_overlaps(rects)) {
    const std::vector<Rect> only{r};
    painter.save();
    painter.setClipRect(QRectF(r.x, r.y, r.width, r.height));
    replay(list, painter, &only, from);
    painter.restore();
  }
}

void Renderer::replay(const DisplayList& list, QPainter& root, const std::vector<Rect>* only, std::size_t from,
                      std::size_t end, QPoint origin, const QRegion* clipped) {
  std::vector<Target> stack;
  QPainter* p = &root;
  const qreal dpr = root.device() ? root.device()->devicePixelRatioF() : 1;
  Rect only_bounds;
  if (only)
    for (auto& r : *only) only_bounds = only_bounds.unite(r);
  // Whether what lies in the window pixels b is drawn this time.
  auto wanted = [&](const Rect& b) {
    if (!only) return true;
    if (!b.intersects(only_bounds)) return false;
    return std::any_of(only->begin(), only->end(), [&](const Rect& r) { return r.intersects(b); });
  };

  const bool raster = root.paintEngine() && root.paintEngine()->type() == QPaintEngine::Raster;
  // The window's pixels when they are an image, and the clip in them while
  // it is made of rectangles only (as the painter rounds their edges).
  QImage* into = raster && root.device() && root.device()->devType() == QInternal::Image
                     ? static_cast<QImage*>(root.device())
                     : nullptr;
  std::optional<PixelClip> clip;
  auto clip_by = [&](const QRectF& r) {
    const QTransform& device = p->deviceTransform();
    if (!clip || device.type() > QTransform::TxScale) return clip.reset();
    clip->intersect(rounded_edges(device.mapRect(r)));
  };
  // Where every clip open now lets each pixel through whole (in device
  // pixels, where known): there a rounded clip leaves what is drawn as it is.
  std::optional<QRegion> whole;
  // Narrows it to a clip of the box (in the painter's coordinates, or on
  // the device's pixels where given) with its corners rounded by the radius.
  auto narrow_whole = [&](const QRectF& r, const Radius& radius, std::optional<QRect> on_device = {}) {
    const QTransform& device = p->deviceTransform();
    if (!whole || device.type() > QTransform::TxScale || device.m11() != device.m22() || device.m11() <= 0)
      return whole.reset();
    const QRectF d = on_device ? QRectF(*on_device) : device.mapRect(r);
    const QRect inner(QPoint(int(std::ceil(d.left())), int(std::ceil(d.top()))),
                      QPoint(int(std::floor(d.right())) - 1, int(std::floor(d.bottom())) - 1));
    if (radius.is_zero()) return void(*whole &= QRegion(inner));
    // Clear of the corners, where the clip's edges are straight.
    const float round = std::max({radius.top_left, radius.top_right, radius.bottom_right, radius.bottom_left});
    const int corner = int(std::ceil(round * device.m11())) + 1;
    *whole &= QRegion(inner.adjusted(0, corner, 0, -corner)).united(inner.adjusted(corner, 0, -corner, 0));
  };
  // The painter comes clipped to the one rectangle drawn again, to the
  // union of rectangles on whole pixels that `clipped` holds, or not at all.
  if (into && (!root.hasClipping() || (only && only->size() == 1))) {
    clip = PixelClip{into->rect()};
    if (root.hasClipping()) clip_by(QRectF(only_bounds.x, only_bounds.y, only_bounds.width, only_bounds.height));
    if (clip) whole = QRegion(clip->bounds);
  } else if (into && clipped && root.deviceTransform().type() <= QTransform::TxScale) {
    const QRegion parts = root.deviceTransform().map(*clipped).intersected(into->rect());
    clip = PixelClip{parts.boundingRect(), parts, true};
    whole = parts;
  }

  // Under a damage rectangle that no corner of the box reaches, on whole
  // pixels, the box and its border band are plain rectangles: filled as
  // such, the pixels are those of the shapes, without tracing shapes as
  // large as the box.
  auto straight_within = [&](const QRectF& r, const Quad& q, bool border) {
    // Not in an offscreen layer, whose pixels lie elsewhere than the window's.
    if (!only || p != &root) return false;
    const QTransform& t = p->worldTransform();
    const QTransform& device = p->deviceTransform();
    if (t.type() > QTransform::TxTranslate || device.type() > QTransform::TxScale || device.m11() != device.m22())
      return false;
    QRectF clip =
        QRectF(only_bounds.x, only_bounds.y, only_bounds.width, only_bounds.height).translated(-t.dx(), -t.dy());
    const QRectF on_device = device.mapRect(r);
    if (!whole_pixels(on_device.x()) || !whole_pixels(on_device.y()) || !whole_pixels(on_device.width()) ||
        !whole_pixels(on_device.height()) || (border && !whole_pixels(q.border.width * device.m11()))) {
      // Edges inside device pixels (at a fractional scale) are smoothed:
      // only a clip whose device pixels all lie inside the band sees none.
      clip = device.inverted().mapRect(QRectF(device.mapRect(clip).toAlignedRect()));
      const qreal band = border ? q.border.width : 0;
      if (!r.adjusted(band, band, -band, -band).contains(clip)) return false;
    }
    // Where a corner is rounded, or two bands of the border meet.
    auto clear_of = [&](float radius, bool right, bool bottom) {
      const qreal size = std::max(radius, border ? q.border.width : 0.f);
      if (size <= 0) return true;
      const QRectF square(right ? r.right() - size - 1 : r.left(), bottom ? r.bottom() - size - 1 : r.top(), size + 1,
                          size + 1);
      return !square.intersects(clip);
    };
    const Radius& radius = q.border.radius;
    return clear_of(radius.top_left, false, false) && clear_of(radius.top_right, true, false) &&
           clear_of(radius.bottom_right, true, true) && clear_of(radius.bottom_left, false, true);
  };

  // The box and its border band as plain rectangles (where no corner of
  // the box is drawn).
  auto fill_straight = [&](const QRectF& r, const Quad& q, const Background& background, bool border) {
    if (visible(background)) p->fillRect(r, to_qcolor(std::get<Color>(background)));
    if (border) {
      const qreal w = std::min<qreal>(q.border.width, std::min(r.width(), r.height()) / 2);
      const QColor edge = to_qcolor(q.border.color);
      // The bands overlap only in the corners, which lie outside what is drawn.
      p->fillRect(QRectF(r.left(), r.top(), r.width(), w), edge);
      p->fillRect(QRectF(r.left(), r.bottom() - w, r.width(), w), edge);
      p->fillRect(QRectF(r.left(), r.top(), w, r.height()), edge);
      p->fillRect(QRectF(r.right() - w, r.top(), w, r.height()), edge);
    }
  };
  // The box and its border band as shapes.
  auto fill_shaped = [&](QPainter& on, const QRectF& r, const Quad& q, const Background& background) {
    on.setPen(Qt::NoPen);
    if (visible(background)) {
      if (q.border.radius.is_zero() && std::holds_alternative<Color>(background)) {
        on.fillRect(r, to_qcolor(std::get<Color>(background)));
      } else {
        at_box(on, paths_, r, q.border.radius, [&](const QPainterPath& shape) {
          on.fillPath(shape, brush(background, QRectF(QPointF(0, 0), r.size())));
        });
      }
    }
    if (q.border.width > 0 && q.border.color.a > 0) {
      // The band inside the box's edge, as wide as the border.
      on.translate(r.topLeft());
      on.fillPath(paths_.ring(r.size(), q.border.radius, q.border.width), to_qcolor(q.border.color));
      on.translate(-r.topLeft());
    }
  };
  // The pixels `area` of the box (on whole pixels of the window's image, in
  // the box's pixels from its top-left) and of its border band copied from
  // their kept pictures to `at` on the device. False on a first sighting.
  // A box between pixels has its pictures drawn at its `phase` into the
  // pixel its top-left lies in. `unclipped` when every clip lets the
  // pictures' pixels through whole: they are drawn past the painter's clip,
  // which, made of shapes, has the painter blend them row by row on its
  // threads at many times the cost of the copy.
  auto copy_shapes = [&](const QRectF& r, const Quad& q, const Color& fill, bool border, QRect area, QPoint at,
                         QPointF phase = {}, bool unclipped = false) {
    const bool smooth = p->testRenderHint(QPainter::Antialiasing);
    const Radius& radius = q.border.radius;
    const QImage* box = fill.a > 0 ? shapes_.get(paths_.rounded(r.size(), radius), r.size(), phase, area, 0, radius,
                                                 to_qcolor(fill), smooth)
                                   : nullptr;
    const QImage* band = border ? shapes_.get(paths_.ring(r.size(), radius, q.border.width), r.size(), phase, area,
                                              q.border.width, radius, to_qcolor(q.border.color), smooth)
                                : nullptr;
    // A see-through shape seen for the first time costs less drawn through
    // a picture of its own than filled straight.
    QImage box_once, band_once;
    const QColor fill_colour = to_qcolor(fill), edge_colour = to_qcolor(q.border.color);
    if (fill.a > 0 && !box && fill_colour.alpha() < 255) {
      box_once = ShapeImages::paint(paths_.rounded(r.size(), radius), phase, area, fill_colour, smooth);
      box = &box_once;
    }
    if (border && !band && edge_colour.alpha() < 255) {
      band_once = ShapeImages::paint(paths_.ring(r.size(), radius, q.border.width), phase, area, edge_colour, smooth);
      band = &band_once;
    }
    if ((fill.a > 0 && !box) || (border && !band)) return false;
    p->save();
    p->resetTransform();
    if (unclipped) p->setClipping(false);
    if (box) p->drawImage(at, *box);
    if (band) p->drawImage(at, *band);
    p->restore();
    return true;
  };

  // A large box with rounded corners on whole pixels of the window's image:
  // its middle and the bands between its corners filled as rectangles, and
  // each corner drawn shows shaped by a painter of those pixels alone (the
  // painter works a shape out over its whole device, so the shape of a
  // panel costs what the panel covers however little of it is drawn).
  // The pixels are those of the shapes drawn whole. False when the box is
  // not drawn so.
  auto in_pieces = [&](const QRectF& r, const Quad& q, const Background& background, bool border) {
    if (p != &root || !into || !clip || p->compositionMode() != QPainter::CompositionMode_SourceOver) return false;
    const QTransform& device = p->deviceTransform();
    if (device.type() > QTransform::TxTranslate) return false;
    const QRectF d = device.mapRect(r);
    if (!whole_pixels(d.x()) || !whole_pixels(d.y()) || !whole_pixels(d.width()) || !whole_pixels(d.height()) ||
        (border && !whole_pixels(q.border.width)))
      return false;
    const Radius& radius = q.border.radius;
    const qreal round = std::max({radius.top_left, radius.top_right, radius.bottom_right, radius.bottom_left});
    if (round <= 0) return false;
    const int s = int(std::ceil(std::max<qreal>(round, border ? q.border.width : 0))) + 1;
    const QRect box(int(d.x()), int(d.y()), int(d.width()), int(d.height()));
    // The corners' squares apart, with a line of the middle between them (a
    // list's row drawn as a card is hardly taller than its two corners).
    if (box.width() <= 2 * s || box.height() <= 2 * s || qint64(box.width()) * box.height() < large_box) return false;
    const int right = box.x() + box.width() - s, bottom = box.y() + box.height() - s;
    const QTransform to_logical = device.inverted();
    // Each piece in each rectangle of the clip, those apart: no pixel is
    // drawn over twice.
    for (const QRect& piece : {QRect(box.x(), box.y() + s, box.width(), box.height() - 2 * s),
                               QRect(box.x() + s, box.y(), box.width() - 2 * s, s),
                               QRect(box.x() + s, bottom, box.width() - 2 * s, s)}) {
      clip->each([&](const QRect& shown) {
        const QRect part = piece.intersected(shown);
        if (part.isEmpty()) return;
        p->save();
        p->setClipRect(to_logical.mapRect(QRectF(part)), Qt::IntersectClip);
        fill_straight(r, q, background, border);
        p->restore();
      });
    }
    for (const QPoint corner : {QPoint(box.x(), box.y()), QPoint(right, box.y()), QPoint(right, bottom),
                                QPoint(box.x(), bottom)}) {
      const QRect square(corner, QSize(s, s));
      if (!clip->intersects(square)) continue;
      // Copied once, through the painter's own clip.
      if (p->opacity() == 1 && std::holds_alternative<Color>(background) &&
          copy_shapes(r, q, std::get<Color>(background), border, QRect(corner - box.topLeft(), QSize(s, s)), corner))
        continue;
      clip->each([&](const QRect& shown) {
        const QRect part = square.intersected(shown);
        if (part.isEmpty()) return;
        QImage pixels = pixels_of(*into, part);
        QPainter on(&pixels);
        on.setRenderHints(p->renderHints());
        on.setOpacity(p->opacity());
        on.setWorldTransform(device * QTransform::fromTranslate(-part.x(), -part.y()));
        fill_shaped(on, r, q, background);
      });
    }
    return true;
  };

  // A rounded box of one colour on a surface whose painter draws shapes
  // with stair-stepped edges (OpenGL without multisampling): copied from
  // its picture drawn by the raster painter, which blends its edges as the
  // light renderer does, the corners as they are and what lies between
  // them stretched. False when the box is not drawn so.
  auto from_corners = [&](const QRectF& r, const Quad& q, const Background& background, bool border) {
    const QPaintEngine* engine = p->paintEngine();
    if (!engine || engine->type() == QPaintEngine::Raster || q.border.radius.is_zero() ||
        p->compositionMode() != QPainter::CompositionMode_SourceOver || r.isEmpty())
      return false;
    const QTransform& device = p->deviceTransform();
    const qreal limit = std::min(r.width(), r.height()) / 2;
    // Where the border fills the box, its band has no inner edge.
    if (device.type() > QTransform::TxScale || device.m11() != device.m22() || device.m11() <= 0 ||
        (border && q.border.width >= limit))
      return false;
    const float ratio = float(device.m11());
    const QRectF d = device.mapRect(r);
    const Radius& radius = q.border.radius;
    const float width = border ? q.border.width : 0;
    const QColor fill = visible(background) ? to_qcolor(std::get<Color>(background)) : QColor(Qt::transparent);
    const QColor edge = border ? to_qcolor(q.border.color) : QColor(Qt::transparent);
    // The pixel edges just outside the box's, and how far in its edges lie.
    const QRect outer = d.toAlignedRect();
    const CornerCache::Key key{{std::min(radius.top_left, float(limit)), std::min(radius.top_right, float(limit)),
                                std::min(radius.bottom_right, float(limit)), std::min(radius.bottom_left, float(limit))},
                               width,
                               ratio,
                               float(d.left() - outer.left()),
                               float(d.top() - outer.top()),
                               float(outer.left() + outer.width() - d.right()),
                               float(outer.top() + outer.height() - d.bottom()),
                               fill.rgba64(),
                               edge.rgba64()};
    // The box's picture in nine pieces: its corners as they are, the
    // straight edges between them and the middle stretched, each the same
    // all along.
    QRect from[4];
    for (int k = 0; k < 4; ++k) from[k] = CornerCache::corner(key, k);
    // At least a pixel each, for the box's edge between pixels.
    const int left = std::max({1, from[0].width(), from[3].width()});
    const int right = std::max({1, from[1].width(), from[2].width()});
    const int top = std::max({1, from[0].height(), from[1].height()});
    const int bottom = std::max({1, from[3].height(), from[2].height()});
    // Corners that would reach each other are drawn as shapes.
    if (left + right > outer.width() || top + bottom > outer.height()) return false;
    Quad shape = q;
    shape.border.width = width;
    shape.border.radius = Radius{key.radii[0], key.radii[1], key.radii[2], key.radii[3]};
    const QPixmap& picture = corners_.get(key, [&](QPainter& on, QSizeF box) {
      shape.bounds = {0, 0, float(box.width()), float(box.height())};
      fill_shaped(on, QRectF(QPointF(0, 0), box), shape, background);
    });
    const int side = picture.width();
    const int xs[4] = {0, left, side - right, side}, ys[4] = {0, top, side - bottom, side};
    const int to_x[4] = {outer.left(), outer.left() + left, outer.left() + outer.width() - right,
                         outer.left() + outer.width()};
    const int to_y[4] = {outer.top(), outer.top() + top, outer.top() + outer.height() - bottom,
                         outer.top() + outer.height()};
    p->save();
    p->resetTransform();
    p->setRenderHint(QPainter::SmoothPixmapTransform, false);
    for (int j = 0; j < 3; ++j)
      for (int i = 0; i < 3; ++i) {
        const QRect from_piece(QPoint(xs[i], ys[j]), QPoint(xs[i + 1] - 1, ys[j + 1] - 1));
        const QRect to_piece(QPoint(to_x[i], to_y[j]), QPoint(to_x[i + 1] - 1, to_y[j + 1] - 1));
        if (from_piece.isEmpty() || to_piece.isEmpty()) continue;
        p->drawPixmap(QRectF(QPointF(to_piece.topLeft()) / dpr, QSizeF(to_piece.size()) / dpr), picture,
                      QRectF(from_piece));
      }
    p->restore();
    return true;
  };

  // A small rounded box of the window's image, in a clip of rectangles
  // or where every clip lets its pixels through whole (clear of a rounded
  // clip's corners, inside its edges): its shape and its border band copied
  // from their kept pictures, made at the box's place within a pixel when
  // it lies between pixels. False when it is drawn otherwise (the first
  // time, too).
  auto from_pictures = [&](const QRectF& r, const Quad& q, const Background& background) {
    if (p != &root || !into || p->compositionMode() != QPainter::CompositionMode_SourceOver || p->opacity() != 1 ||
        q.border.radius.is_zero() || !std::holds_alternative<Color>(background))
      return false;
    const QTransform& device = p->deviceTransform();
    if (device.type() > QTransform::TxTranslate) return false;
    const QRectF d = device.mapRect(r);
    const QRect pixels = d.toAlignedRect();
    if (d.isEmpty() || qint64(pixels.width()) * qint64(pixels.height()) > most_kept_shape ||
        (!clip && !(whole && QRegion(pixels).subtracted(*whole).isEmpty())))
      return false;
    const bool border = q.border.width > 0 && q.border.color.a > 0;
    return copy_shapes(r, q, std::get<Color>(background), border, QRect(QPoint(0, 0), pixels.size()), pixels.topLeft(),
                       d.topLeft() - QPointF(pixels.topLeft()), !clip);
  };

  // A small path of one colour at whole pixels of the window's image, in a
  // clip of rectangles: copied from its kept picture, made where the path
  // falls between pixels. False when it is filled otherwise (the first
  // time, too).
  auto path_from_picture = [&](const draw::FillPath& f, const draw::Extent* e) {
    const auto* colour = std::get_if<Color>(&f.fill);
    if (!e || !colour || p != &root || !into || !clip || p->compositionMode() != QPainter::CompositionMode_SourceOver ||
        p->opacity() != 1)
      return false;
    const QTransform& device = p->deviceTransform();
    if (device.type() > QTransform::TxTranslate) return false;
    // Where it lands is recorded with the path: its points' box a pixel
    // wider on each side, moved as the window's pixels are.
    if (f.path->empty() || qint64(e->drawn.width + 1) * qint64(e->drawn.height + 1) > most_kept_shape) return false;
    const QPointF whole(std::floor(device.dx()), std::floor(device.dy()));
    const QImage* kept = filled_paths_.get(e->content, *f.path, to_qcolor(*colour),
                                           QPointF(device.dx(), device.dy()) - whole,
                                           p->testRenderHint(QPainter::Antialiasing));
    if (!kept) return false;
    p->save();
    p->resetTransform();
    p->drawImage(whole.toPoint() + kept->offset(), *kept);
    p->restore();
    return true;
  };

  auto fill_quad = [&](const draw::FillQuad& f) {
    const Quad& q = f.quad;
    QRectF r = to_qrect(q.bounds, q.snap);
    if (q.shadow.color.a > 0) {
      if (q.shadow.blur_radius > 0) {
        shadows_.draw(*p, r, q.border.radius, q.shadow);
      } else {
        p->setPen(Qt::NoPen);
        QRectF s = r.translated(q.shadow.offset_x, q.shadow.offset_y);
        if (q.border.radius.is_zero()) p->fillRect(s, to_qcolor(q.shadow.color));
        else if (!from_corners(s, Quad{q.bounds, {{}, 0, q.border.radius}}, q.shadow.color, false))
          at_box(*p, paths_, s, q.border.radius,
                 [&](const QPainterPath& shape) { p->fillPath(shape, to_qcolor(q.shadow.color)); });
      }
    }
    const bool border = q.border.width > 0 && q.border.color.a > 0;
    if (!std::holds_alternative<Gradient>(f.background)) {
      if (straight_within(r, q, border)) return fill_straight(r, q, f.background, border);
      if (in_pieces(r, q, f.background, border) || from_pictures(r, q, f.background) ||
          from_corners(r, q, f.background, border))
        return;
    }
    fill_shaped(*p, r, q, f.background);
  };

  auto draw_text = [&](const draw::Text& t) {
    auto* para = static_cast<const qt::QtParagraph*>(t.paragraph.shaped());
    if (!para) return;
    const QColor color = to_qcolor(t.color);
    if (raster && texts_.draw(*p, t.paragraph, QPointF(t.at.x, t.at.y), color)) return;
    p->setPen(color);
    para->draw(*p, QPointF(t.at.x, t.at.y));
  };

  // Whether the painter writes straight into the window's image, whole and
  // in rectangular clips.
  auto plain_into_window = [&] {
    return p == &root && into && clip && p->opacity() >= 1 &&
           p->compositionMode() == QPainter::CompositionMode_SourceOver &&
           (into->format() == QImage::Format_ARGB32_Premultiplied || into->format() == QImage::Format_RGB32);
  };
  // The rows of an unscaled picture whose top-left corner lands on window
  // pixel `corner`, as far as the clip shows them, each written into the
  // window's pixels by `row(from, to, pixels)`.
  auto write_rows = [&](const QImage& picture, QPoint corner, const auto& row) {
    // The device holds the window's pixels from `origin` on.
    const QPoint at = corner - origin;
    const QRect whole(at, picture.size());
    clip->each([&](const QRect& shown) {
      const QRect area = whole.intersected(shown);
      for (int y = area.top(); y <= area.bottom(); ++y)
        row(picture.constScanLine(y - at.y()) + std::size_t(area.x() - at.x()) * 4,
            into->scanLine(y) + std::size_t(area.x()) * 4, area.width());
    });
  };
  // An opaque picture drawn unscaled at whole pixels of a window kept in an
  // image, in rectangular clips only: its pixels are written straight into
  // the window's, as the painter would write them, in one pass (the
  // painter converts each span into a buffer, then copies it, on its
  // threads). False when the painter must draw it.
  auto copy_opaque = [&](const QImage& picture, QPoint corner) {
    if (!plain_into_window() || picture.format() != QImage::Format_RGBX8888) return false;
    write_rows(picture, corner,
               [](const uchar* from, uchar* to, int n) { opaque_row(from, reinterpret_cast<quint32*>(to), n); });
    return true;
  };
  // An opaque copy in premultiplied pixels drawn unscaled on an unscaled
  // window kept in an image, in rectangular clips only: written straight
  // into the window's pixels where the painter puts it (its corner rounded
  // as the painter rounds it), in one pass. False when the painter must
  // draw it.
  auto copy_premultiplied = [&](const QImage& picture, QPointF at) {
    if (!plain_into_window() || dpr != 1 || p->deviceTransform().type() > QTransform::TxTranslate ||
        picture.format() != QImage::Format_ARGB32_Premultiplied)
      return false;
    const QPointF on_device = p->worldTransform().map(at);
    const bool past_caches = qint64(picture.width()) * picture.height() >= aside_from_pixels;
    write_rows(picture, QPoint(qRound(on_device.x()), qRound(on_device.y())), [&](const uchar* from, uchar* to, int n) {
      if (past_caches) copy_aside(to, from, std::size_t(n) * 4);
      else std::memcpy(to, from, std::size_t(n) * 4);
    });
    if (past_caches) done_aside();
    past_caches_ += past_caches;
    return true;
  };

  auto draw_image = [&](const draw::Picture& d) {
    QRectF target(d.bounds.x, d.bounds.y, d.bounds.width, d.bounds.height);
    p->save();
    p->setOpacity(p->opacity() * d.how.opacity);
    // Without scaling, the picture is kept at its display size with its
    // corners rounded, and copied as it is.
    const QTransform& t = p->worldTransform();
    if (t.type() <= QTransform::TxTranslate) {
      QSize px(int(std::lround(target.width() * dpr)), int(std::lround(target.height() * dpr)));
      const QImage* whole = images_.get(d.image);
      const Landing lands = whole ? landing(*whole, px, d.how) : Landing::from_copy;
      if (whole && lands == Landing::as_it_is) {
        // Copied at whole pixels of the device, so a part drawn again
        // matches it drawn whole: no copy of its own.
        const QPointF on_device = t.map(target.topLeft()) * dpr;
        const QPoint corner(int(std::round(on_device.x())), int(std::round(on_device.y())));
        if (!copy_opaque(*whole, corner)) {
          const QPointF at = t.inverted().map(QPointF(corner) / dpr);
          QImage shown = *whole;
          shown.setDevicePixelRatio(dpr);
          p->drawImage(at, shown);
        }
      } else if (whole && lands == Landing::stretched) {
        // A copy at the window's size would double what it holds.
        p->setRenderHint(QPainter::SmoothPixmapTransform, d.how.filter == FilterMethod::Linear);
        p->drawImage(target, *whole, QRectF(whole->rect()));
      } else if (bool opaque = false; const QImage* img = images_.at_size(d.image, px, d.how, float(dpr), &opaque)) {
        // An opaque copy drawn whole into the window's image, in
        // rectangular clips only, is written straight into its pixels, or
        // (in a scaled window) handed to the painter as a picture without
        // alpha over the same pixels: it copies that rather than blending
        // each pixel, to the same bytes. (Along the edge of a shaped clip
        // the painter blends the two forms a shade apart.)
        const bool copied = opaque && plain_into_window();
        if (!copied || !copy_premultiplied(*img, target.topLeft())) {
          QImage shown = copied ? QImage(img->constBits(), img->width(), img->height(), img->bytesPerLine(),
                                         QImage::Format_RGB32)
                                : *img;
          shown.setDevicePixelRatio(dpr);
          p->drawImage(target.topLeft(), shown);
        }
      } else {
        ++unready_;
      }
    } else if (const QImage* img = images_.get(d.image)) {
      QRectF source = d.how.source ? QRectF(d.how.source->x, d.how.source->y, d.how.source->width, d.how.source->height)
                                   : QRectF(img->rect());
      p->setRenderHint(QPainter::SmoothPixmapTransform, d.how.filter == FilterMethod::Linear);
      if (!d.how.radius.is_zero())
        at_box(*p, paths_, target, d.how.radius,
               [&](const QPainterPath& shape) { p->setClipPath(shape, Qt::IntersectClip); });
      p->drawImage(target, *img, source);
    } else {
      ++unready_;
    }
    p->restore();
  };

  // Whether what is drawn this time lies clear of a rounded box's corners
  // (in the painter's coordinates), where its shape is its rectangle.
  auto clear_of_corners = [&](const QRectF& r, const Radius& radius) {
    const QTransform& t = p->worldTransform();
    if (!only || p != &root || t.type() > QTransform::TxTranslate) return false;
    const QRectF drawn =
        QRectF(only_bounds.x, only_bounds.y, only_bounds.width, only_bounds.height).translated(-t.dx(), -t.dy());
    const qreal corner = std::max({radius.top_left, radius.top_right, radius.bottom_right, radius.bottom_left}) + 1;
    return r.adjusted(0, corner, 0, -corner).contains(drawn) || r.adjusted(corner, 0, -corner, 0).contains(drawn);
  };
  std::vector<WaitingCorners> waiting;
  // Whether more than `most` of the commands drawn from `from` up to `to`
  // reach one of the corners: each would lay the clip's shape on by itself,
  // and laying it on once for them all costs less then.
  auto reached_often = [&](const WaitingCorners& w, std::size_t from, std::size_t to, int most) {
    const auto& commands = list.commands();
    const auto& extents = list.extents();
    int reached = 0;
    for (std::size_t k = from; k < to && k < extents.size(); ++k) {
      const draw::Command& c = commands[k];
      if (!draw::is_drawing(c) && !std::holds_alternative<draw::PushLayer>(c)) continue;
      const Rect& bounds = extents[k].bounds;
      if (!wanted(bounds)) continue;
      const QRectF b = QRectF(bounds.x, bounds.y, bounds.width, bounds.height).translated(-QPointF(origin));
      if (std::any_of(std::begin(w.corners), std::end(w.corners), [&](const QRectF& q) { return q.intersects(b); }) &&
          ++reached > most)
        return true;
    }
    return false;
  };
  // Runs `lay` with the painter set in device pixels, then gives it back
  // its own transforms (its window and viewport too, which move a part's
  // painter over its pixels). A device of several pixels per unit keeps its
  // scale under every transform: the painter is scaled back by it.
  auto in_device_pixels = [&](auto&& lay) {
    const QTransform t = p->worldTransform();
    const QRect window = p->window(), viewport = p->viewport();
    const bool view = p->viewTransformEnabled();
    p->resetTransform();
    const qreal ratio = p->device() ? p->device()->devicePixelRatioF() : 1;
    if (ratio != 1) p->setWorldTransform(QTransform::fromScale(1 / ratio, 1 / ratio));
    lay();
    p->setWindow(window);
    p->setViewport(viewport);
    p->setViewTransformEnabled(view);
    p->setWorldTransform(t);
  };
  // A clip's box on whole device pixels, its edges rounded as the painter
  // rounds a rectangle clip's over rectangles alone. Over a shape (a
  // rounded clip laid on) the painter clips to a rectangle between pixels
  // as to a shape, blending its edges, then takes what that lets through
  // for a plain rectangle, the blending dropped, wherever it is one: what a
  // part drawn again showed at such an edge, clipped to rectangles alone
  // clear of the shape's corners, hung on the shape beyond the part, and
  // missed a row of the window drawn whole or showed one more. On whole
  // pixels a clip lets the same pixels through however it is laid.
  auto on_pixels = [&](const QRectF& r) -> std::optional<QRect> {
    const QTransform& device = p->deviceTransform();
    if (!raster || device.type() > QTransform::TxScale || device.m11() != device.m22() || device.m11() <= 0)
      return std::nullopt;
    return rounded_edges(device.mapRect(r));
  };
  // The rectangle clip of the box, on its device pixels where known.
  auto clip_rect = [&](const QRectF& r, const std::optional<QRect>& pixels) {
    if (!pixels) {
      p->setClipRect(r, Qt::IntersectClip);
      return clip_by(r);
    }
    if (p->deviceTransform().mapRect(r) == QRectF(*pixels)) p->setClipRect(r, Qt::IntersectClip);
    else in_device_pixels([&] { p->setClipRect(*pixels, Qt::IntersectClip); });
    if (clip) clip->intersect(*pixels);
  };
  auto clip_to = [&](const Rect& b, const Radius& radius, std::size_t from = 0, std::size_t to = 0) {
    QRectF r(b.x, b.y, b.width, b.height);
    const std::optional<QRect> pixels = on_pixels(r);
    const QTransform& device = p->deviceTransform();
    if (pixels) r = device.inverted().mapRect(QRectF(*pixels));
    narrow_whole(r, radius, pixels);
    if (radius.is_zero() || clear_of_corners(r, radius)) return clip_rect(r, pixels);
    const QRectF d = pixels ? QRectF(*pixels) : device.mapRect(r);
    if (raster && p == &root && device.type() <= QTransform::TxTranslate && whole_pixels(d.x()) &&
        whole_pixels(d.y()) && whole_pixels(d.width()) && whole_pixels(d.height())) {
      WaitingCorners w;
      w.shape = paths_.rounded(d.size(), radius).translated(d.topLeft());
      w.depth = stack.size();
      const qreal tl = radius.top_left + 1, tr = radius.top_right + 1, br = radius.bottom_right + 1,
                  bl = radius.bottom_left + 1;
      w.corners[0] = QRectF(d.left(), d.top(), tl, tl);
      w.corners[1] = QRectF(d.right() - tr, d.top(), tr, tr);
      w.corners[2] = QRectF(d.right() - br, d.bottom() - br, br, br);
      w.corners[3] = QRectF(d.left(), d.bottom() - bl, bl, bl);
      if (!reached_often(w, from, to, most_corner_reaches)) {
        clip_rect(r, pixels);
        waiting.push_back(std::move(w));
        return;
      }
    }
    clip.reset();
    if (!pixels)
      return at_box(*p, paths_, r, radius, [&](const QPainterPath& shape) { p->setClipPath(shape, Qt::IntersectClip); });
    // Its shape on those pixels, the corners as large there.
    const float s = float(device.m11());
    const Radius on_device(radius.top_left * s, radius.top_right * s, radius.bottom_right * s, radius.bottom_left * s);
    const QPainterPath shape = paths_.rounded(d.size(), on_device).translated(d.topLeft());
    in_device_pixels([&] { p->setClipPath(shape, Qt::IntersectClip); });
  };

  // Whether what a command may touch reaches a corner of a rounded clip
  // still waiting to be laid on (its extent in window pixels).
  auto reaches_corner = [&](const draw::Extent* e) {
    if (waiting.empty()) return false;
    if (!e) return true;
    const QRectF b = QRectF(e->bounds.x, e->bounds.y, e->bounds.width, e->bounds.height).translated(-QPointF(origin));
    for (const WaitingCorners& w : waiting)
      for (const QRectF& c : w.corners)
        if (c.intersects(b)) return true;
    return false;
  };
  // The waiting clips' shapes laid on the painter (saved first).
  auto lay_corners = [&] {
    p->save();
    in_device_pixels([&] {
      for (const WaitingCorners& w : waiting) p->setClipPath(w.shape, Qt::IntersectClip);
    });
    clip.reset();
  };

  const auto& commands = list.commands();
  const auto& extents = list.extents();
  for (std::size_t i = 0; i < commands.size() && i < end;) {
    const draw::Command& c = commands[i];
    const draw::Extent* e = i < extents.size() ? &extents[i] : nullptr;
    std::size_t next = i + 1;
    // A group or a command that lies outside what is drawn this time, or
    // is hidden there, is skipped whole; a group holding the first command
    // shown is entered.
    if (e && !std::holds_alternative<draw::Pop>(c) &&
        (!wanted(e->bounds) || (i < from && (draw::is_drawing(c) || e->end <= from)))) {
      i = std::max<std::size_t>(e->end, next);
      continue;
    }
    // Under rounded clips waiting to be laid on, their shapes are laid on
    // for a command that reaches one of their corners, or for the whole of
    // a layer that does (it is blended into the window at its pop); what
    // other groups hold is looked at command by command. (What a layer
    // clear of the corners holds is drawn on a painter of its own, as it
    // was under the clip's shape.)
    std::optional<std::vector<WaitingCorners>> laid;
    std::optional<PixelClip> before_laid;  // the clip known before they were laid on
    const std::size_t depth = stack.size();
    if (p == &root && (draw::is_drawing(c) || std::holds_alternative<draw::PushLayer>(c)) && reaches_corner(e)) {
      before_laid = clip;
      lay_corners();
      laid = std::move(waiting);
      waiting.clear();
    }
    std::visit(
        [&](const auto& cmd) {
          using T = std::decay_t<decltype(cmd)>;
          if constexpr (std::is_same_v<T, draw::FillQuad>) {
            fill_quad(cmd);
          } else if constexpr (std::is_same_v<T, draw::Text>) {
            draw_text(cmd);
          } else if constexpr (std::is_same_v<T, draw::Picture>) {
            draw_image(cmd);
          } else if constexpr (std::is_same_v<T, draw::FillPath>) {
            if (path_from_picture(cmd, e)) return;
            p->setPen(Qt::NoPen);
            QPainterPath path = to_qpath(*cmd.path);
            p->fillPath(path, brush(cmd.fill, path.boundingRect()));
          } else if constexpr (std::is_same_v<T, draw::StrokePath>) {
            QPen pen(to_qcolor(cmd.stroke.color), cmd.stroke.width);
            pen.setCapStyle(cap(cmd.stroke.cap));
            pen.setJoinStyle(join(cmd.stroke.join));
            if (!cmd.stroke.dash.empty() && cmd.stroke.width > 0) {
              // Qt counts dashes in pen widths.
              QList<qreal> pattern;
              for (float d : cmd.stroke.dash) pattern.push_back(d / cmd.stroke.width);
              if (pattern.size() % 2) pattern.append(pattern);
              pen.setDashPattern(pattern);
              pen.setDashOffset(cmd.stroke.dash_offset / cmd.stroke.width);
            }
            p->strokePath(to_qpath(*cmd.path), pen);
          } else if constexpr (std::is_same_v<T, draw::PushClip>) {
            p->save();
            stack.emplace_back(p).save(clip, whole);
            clip_to(cmd.bounds, cmd.radius, i + 1, e ? std::size_t(e->end) : i + 1);
          } else if constexpr (std::is_same_v<T, draw::PushScroll>) {
            p->save();
            stack.emplace_back(p).save(clip, whole);
            clip_to(cmd.bounds, {});
            p->translate(cmd.offset.x, cmd.offset.y);
          } else if constexpr (std::is_same_v<T, draw::PushTransform>) {
            p->save();
            stack.emplace_back(p).save(clip, whole);
            p->translate(cmd.t.translation.x, cmd.t.translation.y);
            p->scale(cmd.t.scale, cmd.t.scale);
          } else if constexpr (std::is_same_v<T, draw::PushLayer>) {
            QRectF r(cmd.bounds.x, cmd.bounds.y, cmd.bounds.width, cmd.bounds.height);
            QRect device = p->deviceTransform().mapRect(r).toAlignedRect().intersected(QRect(-4096, -4096, 12288, 12288));
            if (cmd.opacity >= 1 || device.isEmpty()) {
              // Nothing to blend as a group: draw straight on.
              p->save();
              stack.emplace_back(p).save(clip, whole);
              if (cmd.opacity < 1) p->setOpacity(0);
              return;
            }
            // A real offscreen layer: what is drawn inside is blended once,
            // so overlapping parts do not add up.
            Target layer(p);
            layer.save(clip, whole);
            layer.kind = Target::Kind::Layer;
            layer.device = device;
            layer.opacity = cmd.opacity;
            layer.image = std::make_unique<QImage>(device.size(), QImage::Format_ARGB32_Premultiplied);
            layer.image->fill(Qt::transparent);
            layer.own = std::make_unique<QPainter>(layer.image.get());
            layer.own->setRenderHints(p->renderHints());
            layer.own->setTransform(p->deviceTransform() * QTransform::fromTranslate(-device.x(), -device.y()));
            stack.push_back(std::move(layer));
            p = stack.back().own.get();
          } else {
            if (stack.empty()) return;
            while (!waiting.empty() && waiting.back().depth == stack.size()) waiting.pop_back();
            Target top = std::move(stack.back());
            stack.pop_back();
            clip = top.clip;
            whole = std::move(top.whole);
            if (top.kind == Target::Kind::Layer) {
              top.own->end();
              p = top.painter;
              p->save();
              p->resetTransform();
              p->setOpacity(p->opacity() * top.opacity);
              top.image->setDevicePixelRatio(dpr);
              p->drawImage(QPointF(top.device.topLeft()) / dpr, *top.image);
              p->restore();
            } else {
              p = top.painter;
              p->restore();
            }
            if (top.corners_laid) {
              p->restore();
              clip = top.clip_before_laid;
              waiting = std::move(top.laid);
            }
          }
        },
        c);
    if (laid) {
      if (stack.size() > depth) {
        stack.back().corners_laid = true;
        stack.back().laid = std::move(*laid);
        stack.back().clip_before_laid = before_laid;
      } else {
        p->restore();
        clip = before_laid;
        waiting = std::move(*laid);
      }
    }
    i = next;
  }
  // A list that left something open.
  while (!stack.empty()) {
    Target top = std::move(stack.back());
    stack.pop_back();
    if (top.kind == Target::Kind::Layer) top.own->end();
    else top.painter->restore();
    p = top.painter;
    if (top.corners_laid) p->restore();
  }
}

bool Renderer::prepare(const DisplayList& list, const Damage& damage, qreal device_ratio) {
  if (damage.full || damage.rects.empty()) return true;
  const auto& commands = list.commands();
  const auto& extents = list.extents();
  bool ready = true;
  // Whether each group open now scales what it holds; how many do.
  std::vector<bool> scales;
  int scaling = 0;
  for (std::size_t i = 0; i < commands.size() && i < extents.size(); ++i) {
    const draw::Command& c = commands[i];
    if (std::holds_alternative<draw::Pop>(c)) {
      if (!scales.empty()) scaling -= scales.back(), scales.pop_back();
      continue;
    }
    if (draw::is_push(c)) {
      const auto* t = std::get_if<draw::PushTransform>(&c);
      scales.push_back(t && t->t.scale != 1);
      scaling += scales.back();
      continue;
    }
    const auto* d = std::get_if<draw::Picture>(&c);
    if (!d || !d->how.made_aside || scaling > 0) continue;
    const Rect& shown = extents[i].bounds;
    if (std::none_of(damage.rects.begin(), damage.rects.end(), [&](const Rect& r) { return r.intersects(shown); }))
      continue;
    const QSize px(int(std::lround(d->bounds.width * device_ratio)), int(std::lround(d->bounds.height * device_ratio)));
    if (!images_.made(d->image, px, d->how, float(device_ratio))) ready = false;
  }
  return ready;
}

void Renderer::present(QImage& target, const DisplayList& list, const Damage& whole_damage, Color background) {
  const qreal ratio = target.devicePixelRatio();
  const Damage damage = moves_on_device(whole_damage, float(ratio));
  if (!damage.full)
    for (auto& m : damage.moves) move_pixels(target, m, ratio);
  QPainter p(&target);
  p.setRenderHint(QPainter::Antialiasing);
  p.setRenderHint(QPainter::TextAntialiasing);
  repaint(list, p, damage, background);
  p.end();
  trim();
}

QRegion region(const Damage& damage) {
  QRegion out;
  for (auto& r : damage.rects) out += QRect(int(r.x), int(r.y), int(r.width), int(r.height));
  return out;
}

void move_pixels(QImage& image, const Damage::Move& move, qreal ratio) {
  const QRect area = QRect(int(std::lround(move.area.x * ratio)), int(std::lround(move.area.y * ratio)),
                           int(std::lround(move.area.width * ratio)), int(std::lround(move.area.height * ratio)))
                         .intersected(image.rect());
  const int dx = int(std::lround(move.delta.x * ratio)), dy = int(std::lround(move.delta.y * ratio));
  // The part of the area that stays in it once moved, where it comes from.
  const QRect to = area.translated(dx, dy).intersected(area);
  if (to.isEmpty() || image.depth() % 8 != 0) return;
  const int bytes = image.depth() / 8;
  const qsizetype line = image.bytesPerLine();
  uchar* const pixels = image.bits();
  auto at = [&](int x, int y) { return pixels + qsizetype(y) * line + qsizetype(x) * bytes; };
  // The parts of `to` written, top to bottom, each in the window's pixels
  // (a band's edges rounded outwards).
  std::vector<QRect> parts;
  if (move.bands.empty()) parts.push_back(to);
  for (const Rect& b : move.bands) {
    const int l = int(std::floor(b.x * ratio)), t = int(std::floor(b.y * ratio));
    const QRect part = QRect(l, t, int(std::ceil(b.right() * ratio)) - l, int(std::ceil(b.bottom() * ratio)) - t).intersected(to);
    if (part.isEmpty()) continue;
    // Bands rounded outwards may share a line: it is written once, as wide
    // as both.
    if (!parts.empty() && part.top() <= parts.back().bottom()) {
      const QRect last = parts.back();
      const QRect joined(QPoint(std::min(last.left(), part.left()), part.top()),
                         QPoint(std::max(last.right(), part.right()), std::max(last.bottom(), part.bottom())));
      parts.back().setBottom(part.top() - 1);
      if (parts.back().isEmpty()) parts.pop_back();
      parts.push_back(joined);
    } else {
      parts.push_back(part);
    }
  }
  // Lines in the order that reads each before it is written over: the
  // parts lie top to bottom, so the whole of them is walked in that order.
  const bool from_bottom = dy > 0;
  for (std::size_t n = 0; n < parts.size(); ++n) {
    const QRect& part = parts[from_bottom ? parts.size() - 1 - n : n];
    const std::size_t row = std::size_t(part.width()) * std::size_t(bytes);
    for (int k = 0; k < part.height(); ++k) {
      const int y = part.top() + (from_bottom ? part.height() - 1 - k : k);
      std::memmove(at(part.left(), y), at(part.left() - dx, y - dy), row);
    }
  }
}

void Renderer::trim() {
  images_.trim();
  shadows_.trim();
  paths_.trim();
  corners_.trim();
  texts_.trim();
  shapes_.trim();
  filled_paths_.trim();
}

}  // namespace tk::render
