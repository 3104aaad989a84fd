#pragma once
// The rich renderer's framebuffers and its painter on OpenGL, built as a
// module of its own (tk_rich.so) beside the program: Qt's OpenGL library is
// loaded only once a window is drawn with OpenGL, never by a program that
// draws through the backing store. Both sides are built together from this
// header; `version` turns away a module left from another build.

#include <QImage>
#include <QRect>
#include <QSize>
#include <cstdint>
#include <functional>
#include <string>

class QPainter;

namespace tk::render {

// A framebuffer object of the module's; the context it was made in must be
// current whenever it is used.
struct GlBuffer;

struct GlModule {
  std::uint32_t version = 0;
  // Whether the current context can copy between framebuffers.
  bool (*blit_supported)() = nullptr;
  // A framebuffer of `size` pixels, with a depth and stencil attachment when asked.
  GlBuffer* (*make)(QSize size, bool depth_stencil) = nullptr;
  void (*destroy)(GlBuffer* buffer) = nullptr;
  QSize (*size)(const GlBuffer* buffer) = nullptr;
  // Copies `from_rect` of `from` into `to_rect` of `to`; a null `to` is the
  // window's own framebuffer. Rectangles count rows from the bottom.
  void (*blit)(GlBuffer* to, const QRect& to_rect, GlBuffer* from, const QRect& from_rect) = nullptr;
  // Paints onto `target` through a painter (a null target: the surface
  // current now), `size` device pixels at `ratio`.
  void (*paint)(GlBuffer* target, QSize size, qreal ratio, const std::function<void(QPainter&)>& paint) = nullptr;
  QImage (*image)(const GlBuffer* buffer) = nullptr;
};

inline constexpr std::uint32_t gl_module_version = 1;
inline constexpr const char* gl_module_file = "tk_rich.so";
inline constexpr const char* gl_module_entry = "tk_gl_module";

// The module beside the running program, opened on the first call and kept
// open; null when it cannot be had, with the cause in `error` when given.
const GlModule* gl_module(std::string* error = nullptr);

}  // namespace tk::render

// The module's one exported name.
extern "C" const tk::render::GlModule* tk_gl_module();
