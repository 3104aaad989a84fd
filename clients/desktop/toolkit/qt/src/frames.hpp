#pragma once
// A window's picture from one frame to the next: moved and drawn again
// where the damage says. The light renderer's backing store keeps its
// pixels; OpenGL's buffers do not, so the rich renderer keeps the picture in
// a framebuffer object and copies it to the window's buffer. Each keeps the
// picture under the window's top layer beside it (underlay.hpp).

#include <QBackingStore>
#include <QImage>
#include <memory>

#include "gl_module.hpp"
#include "render.hpp"
#include "underlay.hpp"

namespace tk::render {

class StoreFrame {
 public:
  explicit StoreFrame(QWindow* window) : store_(window) {}
  // Brings the window's pixels to the frame and shows what changed.
  void present(Renderer& renderer, const DisplayList& list, Damage damage, Color background, QSize size);
  // The kept picture, for tests: what the screen shows of the window, where
  // no other window covers it.
  QImage image();
  // Lets go of the picture kept for the next layer while no layer is up,
  // and of the last layer's own picture.
  void trim();

 private:
  QBackingStore store_;
  Underlay under_;
  QImage beneath_;
  QImage layer_;  // the last layer's own opaque part, kept for its return
  QImage layer_under_;  // what lay under it where it blends, as it was kept
};

class GlFrame {
 public:
  // Whether the rich renderer's module is at hand and the context can copy
  // between framebuffers; without it every frame is drawn whole straight
  // onto the window.
  static bool supported();

  // Brings the kept picture to the frame and copies it into the window's
  // framebuffer. The context must be current on the window's surface.
  void present(Renderer& renderer, const DisplayList& list, Damage damage, Color background, QSize size, qreal ratio);
  // The kept picture, for tests.
  QImage image() const;
  const Underlay& underlay() const { return under_; }
  // Lets go of the picture kept for the next layer while no layer is up;
  // the context must be current.
  void trim();

 private:
  class Surfaces;
  struct Release {
    void operator()(GlBuffer* buffer) const { gl_module()->destroy(buffer); }
  };
  using Buffer = std::unique_ptr<GlBuffer, Release>;
  Buffer picture_, beneath_, scratch_;
  Underlay under_;
};

}  // namespace tk::render
