// Draws the program's built-in pictures at build time: the login backdrop
// (JPEG), the mascot in its eight poses, the logo in its seven colour
// collections and the small icons (PNG with alpha), at every size the
// program carries.
//
//   make_pictures <output folder>

#include <QDir>
#include <QGuiApplication>
#include <QImageWriter>
#include <cstdio>

#include "brand/art/art.hpp"
#include "themes/art/sizes.hpp"

namespace {

using namespace tegul::brand::art;
using namespace tegul::themes::art;

// Small pictures are drawn four times larger and scaled down, which keeps
// their edges soft without blurring their shapes.
QImage draw(QSize size, const std::function<void(QPainter&, QSizeF)>& paint) {
  const int factor = size.width() <= 64 ? 4 : 1;
  QImage image(size * factor, QImage::Format_ARGB32_Premultiplied);
  image.fill(Qt::transparent);
  {
    QPainter g(&image);
    g.setRenderHint(QPainter::Antialiasing);
    g.setRenderHint(QPainter::SmoothPixmapTransform);
    paint(g, QSizeF(image.size()));
  }
  if (factor == 1) return image;
  return image.scaled(size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
}

bool save(const QImage& image, const QString& path) {
  QImageWriter writer(path);
  if (path.endsWith(".jpg")) {
    writer.setQuality(88);
    writer.setProgressiveScanWrite(true);
  }
  if (writer.write(image)) return true;
  std::fprintf(stderr, "make_pictures: could not write %s\n", qPrintable(path));
  return false;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: make_pictures <output folder>\n");
    return 2;
  }
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QGuiApplication app(argc, argv);
  QDir out(QString::fromLocal8Bit(argv[1]));
  out.mkpath(".");
  bool ok = true;

  QImage backdrop(int(backdrop_width), int(backdrop_height), QImage::Format_RGB32);
  {
    QPainter g(&backdrop);
    draw_backdrop(g, QSizeF(backdrop.size()));
  }
  ok &= save(backdrop, out.filePath("backdrop.jpg"));

  for (const MascotPicture& m : mascot_pictures) {
    const QImage image =
        draw(QSize(int(m.width), int(m.height)), [&](QPainter& g, QSizeF s) { draw_mascot_pose(g, s, m.pose); });
    ok &= save(image, out.filePath(QString("mascot-%1-%2.png").arg(m.pose).arg(m.width)));
  }

  for (int collection = 0; collection < logo_collections; ++collection) {
    auto logo = [&](std::uint32_t width, const char* kind) {
      // Tiny icons get the simplified face at their own size.
      const QImage image = draw(QSize(int(width), int(width)), [&](QPainter& g, QSizeF s) {
        g.scale(s.width() / width, s.height() / width);
        draw_logo(g, width, collection);
      });
      ok &= save(image, out.filePath(QString("%1-%2-%3.png").arg(kind).arg(collection).arg(width)));
    };
    for (std::uint32_t width : logo_widths(collection)) logo(width, "logo");
    for (std::uint32_t width : icon_sizes) logo(width, "icon");
  }
  return ok ? 0 : 1;
}
