// Windows' pictures kept from frame to frame.

#include "frames.hpp"

#include <dlfcn.h>

#include <cmath>
#include <filesystem>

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
      ImageSurfaces surfaces(*kept, beneath_, &layer_, &layer_under_);
      under_.present(surfaces, renderer, list, damage, background, size);
    }
    return;
  }
  store_.beginPaint(touched);
  if (auto* image = dynamic_cast<QImage*>(store_.paintDevice())) {
    ImageSurfaces surfaces(*image, beneath_, &layer_, &layer_under_);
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
  layer_ = layer_under_ = QImage();
  under_.forget_layers();
}

namespace {

// The module's file beside the running program, by its absolute path, never
// through the library search path.
std::string module_file() {
  std::error_code error;
  const std::filesystem::path program = std::filesystem::read_symlink("/proc/self/exe", error);
  if (error) return {};
  return (program.parent_path() / gl_module_file).string();
}

struct Opened {
  const GlModule* module = nullptr;
  std::string error;
};

Opened open_gl_module() {
  const std::string file = module_file();
  if (file.empty()) return {nullptr, "the program's folder is unknown"};
  void* handle = ::dlopen(file.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (!handle) {
    const char* cause = ::dlerror();
    return {nullptr, cause ? cause : file + " could not be opened"};
  }
  auto* entry = reinterpret_cast<const GlModule* (*)()>(::dlsym(handle, gl_module_entry));
  const GlModule* module = entry ? entry() : nullptr;
  if (!module || module->version != gl_module_version) {
    ::dlclose(handle);
    return {nullptr, file + " is of another build"};
  }
  return {module, {}};  // kept open for the rest of the run
}

}  // namespace

const GlModule* gl_module(std::string* error) {
  static const Opened opened = open_gl_module();
  if (!opened.module && error) *error = opened.error;
  return opened.module;
}

bool GlFrame::supported() {
  const GlModule* gl = gl_module();
  return gl && gl->blit_supported();
}

// The window's kept picture and the one under its layer, in framebuffers.
class GlFrame::Surfaces final : public Underlay::Surfaces {
 public:
  Surfaces(GlFrame& frame, QSize size, qreal ratio) : gl_(*gl_module()), f_(frame), size_(size), ratio_(ratio) {}
  bool has_picture() const override { return f_.beneath_ && gl_.size(f_.beneath_.get()) == size_; }
  void make_picture() override { f_.beneath_ = framebuffer(); }
  void drop_picture() override {}  // kept for the next layer
  void window_to_picture() override {
    const QRect all(QPoint(0, 0), size_);
    gl_.blit(f_.beneath_.get(), all, f_.picture_.get(), all);
  }
  void picture_to_window(const std::vector<Rect>& rects) override {
    for (const Rect& r : rects) {
      const QRect area = flipped(device(r), size_.height());
      gl_.blit(f_.picture_.get(), area, f_.beneath_.get(), area);
    }
  }
  void move_window(const Damage::Move& m) override { move(f_.picture_.get(), m); }
  void move_picture(const Damage::Move& m) override { move(f_.beneath_.get(), m); }
  void paint_window(const std::function<void(QPainter&)>& paint) override {
    gl_.paint(f_.picture_.get(), size_, ratio_, paint);
  }
  void paint_picture(const std::function<void(QPainter&)>& paint) override {
    gl_.paint(f_.beneath_.get(), size_, ratio_, paint);
  }

  Buffer framebuffer() const { return Buffer(gl_.make(size_, true)); }

 private:
  // A rectangle of window pixels in device pixels, as the light renderer's
  // parts are: each edge rounded on its own.
  QRect device(const Rect& r) const { return on_device(r, ratio_).intersected(QRect(QPoint(0, 0), size_)); }
  // A moved area as the light renderer's pixels move it: its size rounded,
  // not its edges.
  QRect moved_area(const Rect& r) const {
    return QRect(int(std::lround(r.x * ratio_)), int(std::lround(r.y * ratio_)), int(std::lround(r.width * ratio_)),
                 int(std::lround(r.height * ratio_)))
        .intersected(QRect(QPoint(0, 0), size_));
  }
  void move(GlBuffer* target, const Damage::Move& m) {
    const QRect area = moved_area(m.area);
    const int dx = int(std::lround(m.delta.x * ratio_)), dy = int(std::lround(m.delta.y * ratio_));
    const QRect to = area.translated(dx, dy).intersected(area);
    if (to.isEmpty()) return;
    const QRect from = to.translated(-dx, -dy);
    // A framebuffer cannot be copied onto itself where the two overlap: through the scratch one.
    if (!f_.scratch_ || gl_.size(f_.scratch_.get()) != size_) f_.scratch_ = Buffer(gl_.make(size_, false));
    gl_.blit(f_.scratch_.get(), flipped(from, size_.height()), target, flipped(from, size_.height()));
    gl_.blit(target, flipped(to, size_.height()), f_.scratch_.get(), flipped(from, size_.height()));
  }

  const GlModule& gl_;
  GlFrame& f_;
  QSize size_;
  qreal ratio_;
};

void GlFrame::present(Renderer& renderer, const DisplayList& list, Damage damage, Color background, QSize size,
                      qreal ratio) {
  Surfaces surfaces(*this, size, ratio);
  if (!picture_ || gl_module()->size(picture_.get()) != size) {
    picture_ = surfaces.framebuffer();
    damage = whole_again(damage);
  }
  under_.present(surfaces, renderer, list, damage, background,
                 QSize(int(std::lround(size.width() / ratio)), int(std::lround(size.height() / ratio))));
  const QRect all(QPoint(0, 0), size);
  gl_module()->blit(nullptr, all, picture_.get(), all);
}

QImage GlFrame::image() const { return picture_ ? gl_module()->image(picture_.get()) : QImage(); }

void GlFrame::trim() {
  if (!under_.kept()) beneath_.reset();
}

}  // namespace tk::render
