// The floor the start-up figures are read against: the barest Qt window that
// paints one line of text, at the program's window size, drawn through a
// backing store ("light", as the light renderer) or an OpenGL context
// ("rich"). It prints "first_frame" once its first picture is on the
// display, as the program does for its bench.
//
// Built twice, so the light one loads no more of Qt than a raster window
// needs: e2e_bare_window_light and e2e_bare_window_rich (BARE_RICH).

#include <QGuiApplication>
#include <QPainter>
#include <QRasterWindow>
#ifdef BARE_RICH
#include <QOpenGLWindow>
#endif

#include <cstdio>
#include <utility>

namespace {

constexpr int window_width = 1440;  // the program's main window
constexpr int window_height = 900;

void paint_line(QPaintDevice* device) {
  QPainter painter(device);
  painter.fillRect(0, 0, window_width, window_height, QColor(0x31, 0x33, 0x38));
  painter.setPen(Qt::white);
  painter.drawText(40, 60, QStringLiteral("Bem-vindo de volta!"));
}

void tell_first_frame(bool& told) {
  if (std::exchange(told, true)) return;
  std::fputs("first_frame\n", stdout);
  std::fflush(stdout);
}

class RasterLine final : public QRasterWindow {
 protected:
  void paintEvent(QPaintEvent*) override {
    paint_line(this);
    painted_ = true;
  }
  bool event(QEvent* e) override {
    const bool handled = QRasterWindow::event(e);
    // The backing store is flushed at the end of the event that painted it.
    if (painted_) tell_first_frame(told_);
    return handled;
  }

 private:
  bool painted_ = false;
  bool told_ = false;
};

#ifdef BARE_RICH
class GlLine final : public QOpenGLWindow {
 public:
  GlLine() {
    connect(this, &QOpenGLWindow::frameSwapped, this, [this] { tell_first_frame(told_); });
  }

 protected:
  void paintGL() override { paint_line(this); }

 private:
  bool told_ = false;
};
using Line = GlLine;
#else
using Line = RasterLine;
#endif

}  // namespace

int main(int argc, char** argv) {
  int qt_argc = 1;
  QGuiApplication app(qt_argc, argv);
  Line window;
  window.resize(window_width, window_height);
  window.setTitle(QStringLiteral("Janela simples"));
  window.show();
  return app.exec();
}
