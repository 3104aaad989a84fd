// Paragraphs kept as images for the raster renderer.

#include <cmath>

#include "render.hpp"
#include "text_system.hpp"

namespace tk::render {

namespace {
// Past these, a paragraph is drawn straight: one picture of a whole page
// would cost more memory than its glyphs cost time.
constexpr qint64 max_pixels = 2'000'000;
}  // namespace

std::size_t TextImages::KeyHash::operator()(const Key& k) const {
  return std::size_t(k.text * 0x9e3779b97f4a7c15ull ^ (std::uint64_t(k.color) << 17) ^ std::hash<qreal>{}(k.x) << 7 ^
                     std::hash<qreal>{}(k.y) ^ k.rows * 0xff51afd7ed558ccdull ^ std::hash<qreal>{}(k.ratio));
}

bool TextImages::draw(QPainter& p, const Paragraph& text, QPointF at, QColor color) {
  const bool drawn = draw_kept(p, text, at, color);
  if (!drawn) ++straight_;
  return drawn;
}

bool TextImages::draw_kept(QPainter& p, const Paragraph& text, QPointF at, QColor color) {
  const QTransform& t = p.deviceTransform();
  if (t.type() > QTransform::TxTranslate) return false;
  const qreal ratio = p.device() ? p.device()->devicePixelRatioF() : 1;
  const Rect ink = text.ink_bounds();
  // Where the ink's top-left falls on the device, split into whole pixels and the rest.
  const QPointF device = t.map(at + QPointF(ink.x, ink.y));
  const QPointF whole(std::floor(device.x()), std::floor(device.y()));
  const qreal fx = device.x() - whole.x(), fy = device.y() - whole.y();
  const QSize size(int(std::ceil(ink.width * ratio)) + 1, int(std::ceil(ink.height * ratio)) + 1);
  if (qint64(size.width()) * size.height() > max_pixels || size.isEmpty()) return false;

  // Glyphs fall on whole rows: a paragraph whose glyphs fall on the same
  // rows from another top within the row draws the same pixels.
  const auto* shaped = static_cast<const qt::QtParagraph*>(text.shaped());
  const std::optional<std::uint64_t> rows =
      p.testRenderHint(QPainter::VerticalSubpixelPositioning) ? std::nullopt : shaped->rows_at(fy, ratio);
  const Key key{text.fingerprint(), color.rgba(), fx, rows ? 0 : fy, rows.value_or(0), rows.has_value(), ratio};
  // A sliver of a paragraph (its ink reaching into a strip drawn again) is
  // copied from the paragraph's picture when it has one, and otherwise
  // drawn straight: making its picture would cost all of its glyphs and
  // more.
  bool sliver = false;
  if (p.hasClipping()) {
    const QRectF shown = p.clipBoundingRect().intersected(QRectF(at.x() + ink.x, at.y() + ink.y, ink.width, ink.height));
    sliver = 2 * shown.width() * shown.height() < qreal(ink.width) * ink.height;
  }
  auto* kept = sliver ? kept_.find_made(key) : kept_.sight(key);
  if (!kept) return false;
  auto& e = *kept;
  if (e.image.isNull()) {
    e.image = QImage(size, QImage::Format_ARGB32_Premultiplied);
    e.image.fill(Qt::transparent);
    {
      QPainter q(&e.image);
      q.setRenderHints(p.renderHints());
      q.translate(fx - ink.x * ratio, fy - ink.y * ratio);
      q.scale(ratio, ratio);
      q.setPen(color);
      shaped->draw(q, QPointF(0, 0));
    }
    kept_.made(e);
  }
  p.save();
  p.resetTransform();
  p.drawImage(whole, e.image);
  p.restore();
  return true;
}

void TextImages::trim() { kept_.trim(budget); }

}  // namespace tk::render
