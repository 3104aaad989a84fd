// The rich renderer's module: framebuffers and the painter over Qt's OpenGL
// library (see gl_module.hpp). It calls nothing of the program's own.

#include "gl_module.hpp"

#include <QOpenGLFramebufferObject>
#include <QOpenGLPaintDevice>
#include <QPainter>

namespace tk::render {

struct GlBuffer {
  GlBuffer(QSize size, const QOpenGLFramebufferObjectFormat& format) : fbo(size, format) {}
  QOpenGLFramebufferObject fbo;
};

namespace {

bool blit_supported() { return QOpenGLFramebufferObject::hasOpenGLFramebufferBlit(); }

GlBuffer* make(QSize size, bool depth_stencil) {
  QOpenGLFramebufferObjectFormat format;
  if (depth_stencil) format.setAttachment(QOpenGLFramebufferObject::CombinedDepthStencil);
  return new GlBuffer(size, format);
}

// The deletion has to happen here, where GlBuffer is complete; the header only declares the type.
void destroy(GlBuffer* buffer) { delete buffer; }

QSize size(const GlBuffer* buffer) { return buffer->fbo.size(); }

void blit(GlBuffer* to, const QRect& to_rect, GlBuffer* from, const QRect& from_rect) {
  QOpenGLFramebufferObject::blitFramebuffer(to ? &to->fbo : nullptr, to_rect, &from->fbo, from_rect);
}

void paint(GlBuffer* target, QSize size, qreal ratio, const std::function<void(QPainter&)>& paint) {
  if (target) target->fbo.bind();
  {
    // This inner scope ends the painter, and with it the drawing still queued, while the target is
    // bound; released first, that drawing could land in another framebuffer.
    QOpenGLPaintDevice device(size);
    device.setDevicePixelRatio(ratio);
    QPainter p(&device);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::TextAntialiasing);
    paint(p);
  }
  if (target) target->fbo.release();
}

QImage image(const GlBuffer* buffer) { return buffer->fbo.toImage(); }

// The entries are positional and must keep the field order of GlModule.
const GlModule module{gl_module_version, &blit_supported, &make, &destroy, &size, &blit, &paint, &image};

}  // namespace

}  // namespace tk::render

// C linkage leaves the name unmangled, so it matches gl_module_entry, and the attribute exports it
// even where symbols are hidden by default. The table is static, so the pointer holds while the
// module stays loaded.
extern "C" __attribute__((visibility("default"))) const tk::render::GlModule* tk_gl_module() {
  return &tk::render::module;
}
