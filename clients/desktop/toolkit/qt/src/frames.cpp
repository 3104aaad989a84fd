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
    damage = whole_again(damage);
  }
  // Pixels are moved in the store's own picture, while it is open for
  // painting; one whose painted parts start cleared (a window with an alpha
  // channel) is drawn again instead, and so is one that is no image. Such a
  // store keeps no picture under a layer either: its rectangles are drawn
  // as they are.
  auto* kept = dynamic_cast<QImage*>(store_.paintDevice());
  const bool keeps_pixels = kept && !store_.window()->format().hasAlpha();
  if (!keeps_pixels && !damage.full && !damage.moves.empty()) damage = Damage::everything();
  QRegion touched = damage.full ? QRegion(all) : region(damage);
  if (!damage.full)
    for (auto& m : damage.moves) touched += QRect(int(m.area.x), int(m.area.y), int(m.area.width), int(m.area.height));
  if (!keeps_pixels) {
    // Drawn straight, with no picture kept under a layer.
    if (touched.isEmpty()) return;
    under_.window_drawn_apart();
    store_.beginPaint(touched);
    {
      QPainter p(store_.paintDevice());
      p.setRenderHint(QPainter::Antialiasing);
      p.setRenderHint(QPainter::TextAntialiasing);
      renderer.repaint(list, p, damage, background);
    }
    store_.endPaint();
    store_.flush(touched);
    return;
  }
  if (touched.isEmpty()) {
    // Only the picture under the layer changed, where the layer hides it.
    if (damage.beneath) {
      ImageSurfaces surfaces(*kept, beneath_, &layer_);
      under_.present(surfaces, renderer, list, damage, background, size);
    }
    return;
  }
  store_.beginPaint(touched);
  if (auto* image = dynamic_cast<QImage*>(store_.paintDevice())) {
    ImageSurfaces surfaces(*image, beneath_, &layer_);
    under_.present(surfaces, renderer, list, damage, background, size);
  }
  store_.endPaint();
  store_.flush(touched);
}

QImage StoreFrame::image() {
  auto* image = dynamic_cast<QImage*>(store_.paintDevice());
  return image ? image->copy() : QImage();
}

void StoreFrame::trim() {
  if (!under_.kept()) beneath_ = QImage();
}

bool GlFrame::supported() { return QOpenGLFramebufferObject::hasOpenGLFramebufferBlit(); }

// The window's kept picture and the one under its layer, in framebuffers.
class GlFrame::Surfaces final : public Underlay::Surfaces {
 public:
  Surfaces(GlFrame& frame, QSize size, qreal ratio) : f_(frame), size_(size), ratio_(ratio) {}
  bool has_picture() const override { return f_.beneath_ && f_.beneath_->size() == size_; }
  void make_picture() override { f_.beneath_ = framebuffer(); }
  void drop_picture() override {}  // kept for the next layer
  void window_to_picture() override {
    const QRect all(QPoint(0, 0), size_);
    QOpenGLFramebufferObject::blitFramebuffer(f_.beneath_.get(), all, f_.picture_.get(), all);
  }
  void picture_to_window(const std::vector<Rect>& rects) override {
    for (const Rect& r : rects) {
      const QRect area = flipped(device(r), size_.height());
      QOpenGLFramebufferObject::blitFramebuffer(f_.picture_.get(), area, f_.beneath_.get(), area);
    }
  }
  void move_window(const Damage::Move& m) override { move(*f_.picture_, m); }
  void move_picture(const Damage::Move& m) override { move(*f_.beneath_, m); }
  void paint_window(const std::function<void(QPainter&)>& paint) override { paint_on(*f_.picture_, paint); }
  void paint_picture(const std::function<void(QPainter&)>& paint) override { paint_on(*f_.beneath_, paint); }

  std::unique_ptr<QOpenGLFramebufferObject> framebuffer() const {
    QOpenGLFramebufferObjectFormat format;
    format.setAttachment(QOpenGLFramebufferObject::CombinedDepthStencil);
    return std::make_unique<QOpenGLFramebufferObject>(size_, format);
  }

 private:
  QRect device(const Rect& r) const {
    return QRect(int(std::lround(r.x * ratio_)), int(std::lround(r.y * ratio_)), int(std::lround(r.width * ratio_)),
                 int(std::lround(r.height * ratio_)))
        .intersected(QRect(QPoint(0, 0), size_));
  }
  void move(QOpenGLFramebufferObject& target, const Damage::Move& m) {
    const QRect area = device(m.area);
    const int dx = int(std::lround(m.delta.x * ratio_)), dy = int(std::lround(m.delta.y * ratio_));
    const QRect to = area.translated(dx, dy).intersected(area);
    if (to.isEmpty()) return;
    const QRect from = to.translated(-dx, -dy);
    // A framebuffer cannot be copied onto itself where the two overlap: through the scratch one.
    if (!f_.scratch_ || f_.scratch_->size() != size_) f_.scratch_ = std::make_unique<QOpenGLFramebufferObject>(size_);
    QOpenGLFramebufferObject::blitFramebuffer(f_.scratch_.get(), flipped(from, size_.height()), &target,
                                              flipped(from, size_.height()));
    QOpenGLFramebufferObject::blitFramebuffer(&target, flipped(to, size_.height()), f_.scratch_.get(),
                                              flipped(from, size_.height()));
  }
  void paint_on(QOpenGLFramebufferObject& target, const std::function<void(QPainter&)>& paint) {
    target.bind();
    {
      QOpenGLPaintDevice device(size_);
      device.setDevicePixelRatio(ratio_);
      QPainter p(&device);
      p.setRenderHint(QPainter::Antialiasing);
      p.setRenderHint(QPainter::TextAntialiasing);
      paint(p);
    }
    target.release();
  }

  GlFrame& f_;
  QSize size_;
  qreal ratio_;
};

void GlFrame::present(Renderer& renderer, const DisplayList& list, Damage damage, Color background, QSize size,
                      qreal ratio) {
  Surfaces surfaces(*this, size, ratio);
  if (!picture_ || picture_->size() != size) {
    picture_ = surfaces.framebuffer();
    damage = whole_again(damage);
  }
  under_.present(surfaces, renderer, list, damage, background,
                 QSize(int(std::lround(size.width() / ratio)), int(std::lround(size.height() / ratio))));
  const QRect all(QPoint(0, 0), size);
  QOpenGLFramebufferObject::blitFramebuffer(nullptr, all, picture_.get(), all);
}

QImage GlFrame::image() const { return picture_ ? picture_->toImage() : QImage(); }

void GlFrame::trim() {
  if (!under_.kept()) beneath_.reset();
}

}  // namespace tk::render
