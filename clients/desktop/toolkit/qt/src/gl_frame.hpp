#pragma once
// A window's picture kept between frames on OpenGL, where the buffers shown
// do not keep theirs: it lives in a framebuffer object, is moved and drawn
// again where the damage says, and is copied to the window's buffer.

#include <QImage>
#include <QOpenGLFramebufferObject>
#include <memory>

#include "render.hpp"

namespace tk::render {

class GlFrame {
 public:
  // Whether the context can copy between framebuffers; without it every
  // frame is drawn whole straight onto the window.
  static bool supported();

  // Brings the kept picture to the frame and copies it into the window's
  // framebuffer. The context must be current on the window's surface.
  void present(Renderer& renderer, const DisplayList& list, Damage damage, Color background, QSize size, qreal ratio);
  // The kept picture, for tests.
  QImage image() const;

 private:
  void move(const Damage::Move& m, qreal ratio);
  std::unique_ptr<QOpenGLFramebufferObject> picture_, scratch_;
};

}  // namespace tk::render
