// Windows' pictures kept from frame to frame.

#include "frames.hpp"

#include <QOpenGLContext>
#include <QOpenGLPaintDevice>
#include <cmath>

namespace tk::render {

namespace {
// Framebuffer rectangles count rows from the bottom.
QRect flipped(const QRect& r, int height) { return QRect(r.x(), height - r.y() - r.height(), r.width(), r.height()); }
}  // namespace

void StoreFrame::present(Renderer& renderer, const DisplayList& list, Damage damage, Color background, QSize size) {
  const QRect all(QPoint(0, 0), size);
  if (store_.size() != size) {
    store_.resize(size);
    damage = Damage::everything();
  }
  // Pixels are moved in the store's own picture, while it is open for
  // painting; one whose painted parts start cleared (a window with an alpha
  // channel) is drawn again instead.
  QRegion touched = damage.full ? QRegion(all) : region(damage);
  if (!damage.full && !damage.moves.empty()) {
    if (store_.window()->format().hasAlpha() || !dynamic_cast<QImage*>(store_.paintDevice())) {
      damage = Damage::everything();
      touched = QRegion(all);
    } else {
      for (auto& m : damage.moves) touched += QRect(int(m.area.x), int(m.area.y), int(m.area.width), int(m.area.height));
    }
  }
  if (touched.isEmpty()) return;
  store_.beginPaint(touched);
  if (!damage.full)
    if (auto* image = dynamic_cast<QImage*>(store_.paintDevice()))
      for (auto& m : damage.moves) move_pixels(*image, m, image->devicePixelRatio());
  {
    QPainter p(store_.paintDevice());
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::TextAntialiasing);
    renderer.repaint(list, p, damage, background);
  }
  store_.endPaint();
  store_.flush(touched);
}

QImage StoreFrame::image() {
  auto* image = dynamic_cast<QImage*>(store_.paintDevice());
  return image ? image->copy() : QImage();
}

bool GlFrame::supported() { return QOpenGLFramebufferObject::hasOpenGLFramebufferBlit(); }

void GlFrame::move(const Damage::Move& m, qreal ratio) {
  const QSize size = picture_->size();
  const QRect area = QRect(int(std::lround(m.area.x * ratio)), int(std::lround(m.area.y * ratio)),
                           int(std::lround(m.area.width * ratio)), int(std::lround(m.area.height * ratio)))
                         .intersected(QRect(QPoint(0, 0), size));
  const int dx = int(std::lround(m.delta.x * ratio)), dy = int(std::lround(m.delta.y * ratio));
  const QRect to = area.translated(dx, dy).intersected(area);
  if (to.isEmpty()) return;
  const QRect from = to.translated(-dx, -dy);
  // A framebuffer cannot be copied onto itself where the two overlap: through the scratch one.
  if (!scratch_ || scratch_->size() != size) scratch_ = std::make_unique<QOpenGLFramebufferObject>(size);
  QOpenGLFramebufferObject::blitFramebuffer(scratch_.get(), flipped(from, size.height()), picture_.get(),
                                            flipped(from, size.height()));
  QOpenGLFramebufferObject::blitFramebuffer(picture_.get(), flipped(to, size.height()), scratch_.get(),
                                            flipped(from, size.height()));
}

void GlFrame::present(Renderer& renderer, const DisplayList& list, Damage damage, Color background, QSize size,
                      qreal ratio) {
  if (!picture_ || picture_->size() != size) {
    QOpenGLFramebufferObjectFormat format;
    format.setAttachment(QOpenGLFramebufferObject::CombinedDepthStencil);
    picture_ = std::make_unique<QOpenGLFramebufferObject>(size, format);
    damage = Damage::everything();
  }
  if (!damage.full)
    for (auto& m : damage.moves) move(m, ratio);
  picture_->bind();
  {
    QOpenGLPaintDevice device(size);
    device.setDevicePixelRatio(ratio);
    QPainter p(&device);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::TextAntialiasing);
    renderer.repaint(list, p, damage, background);
  }
  picture_->release();
  const QRect all(QPoint(0, 0), size);
  QOpenGLFramebufferObject::blitFramebuffer(nullptr, all, picture_.get(), all);
}

QImage GlFrame::image() const { return picture_ ? picture_->toImage() : QImage(); }

}  // namespace tk::render
