// Draws the program's built-in pictures at build time: the login backdrop
// (JPEG), the mascot in its eight poses and the logo in its seven colour
// collections (PNG with alpha), at every size the program carries.
//
//   make_pictures <output folder>
//
// Every picture is drawn here from shapes; no image comes from elsewhere.

#include <QDir>
#include <QGuiApplication>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>

#include <cmath>
#include <cstdio>

#include "themes/art/sizes.hpp"

namespace {

using namespace tegul::themes::art;

const QColor terracotta(0xD9, 0x6C, 0x3F);
const QColor terracotta_dark(0xA8, 0x4A, 0x26);
const QColor cream(0xFF, 0xF4, 0xE6);
const QColor ink(0x2B, 0x1B, 0x14);

// One roof tile seen from above: a tapered arch, open at the bottom.
QPainterPath tile_path(QRectF r) {
  QPainterPath p;
  const qreal inset = r.width() * 0.12;
  // The outline starts bottom left, rises to half a width below the top, sweeps clockwise over the
  // arch and comes down the right side. A tile 100 wide is 76 wide at the bottom, from 12 to 88.
  // The height must exceed half the width for the sides to run downwards.
  p.moveTo(r.left() + inset, r.bottom());
  p.lineTo(r.left(), r.top() + r.width() / 2);
  p.arcTo(QRectF(r.left(), r.top(), r.width(), r.width()), 180, -180);
  p.lineTo(r.right() - inset, r.bottom());
  p.closeSubpath();
  return p;
}

void fill_tile(QPainter& g, QRectF r, QColor base) {
  // The shade runs across the tile, lightest just left of the middle and darkest at the right
  // edge, which makes the flat shape look curved.
  QLinearGradient shade(r.topLeft(), r.topRight());
  shade.setColorAt(0, base.darker(125));
  shade.setColorAt(0.45, base.lighter(112));
  shade.setColorAt(1, base.darker(135));
  // The painter is left with no pen and this gradient as its brush, so callers set their own
  // before drawing anything else.
  g.setPen(Qt::NoPen);
  g.setBrush(shade);
  g.drawPath(tile_path(r));
}

struct Face {
  bool closed_eyes = false;
  bool sad = false;
  bool open_mouth = false;
  qreal look = 0;  // eyes turned, -1 left to 1 right
};

// The mascot: a roof tile with a face, arms and feet, drawn in a box of the
// given size; the pose decides the arms and the expression.
void draw_mascot(QPainter& g, QSizeF size, int pose) {
  const qreal w = size.width(), h = size.height();
  // The smaller side limits the body, and `body_w` is also the unit for limbs and face, so the
  // figure keeps its proportions at every picture size.
  const qreal body_w = std::min(w * 0.62, h * 0.62);
  QRectF body((w - body_w) / 2, h * 0.08, body_w, h * 0.78);
  // These two poses get a wider, lower body, but `body_w` keeps its earlier value. At 256 by 217
  // the body is 153.6 wide while the face is still scaled from about 134.5.
  if (pose == 4 || pose == 6) body = QRectF(w * 0.2, h * 0.12, w * 0.6, h * 0.72);
  Face face;
  QPen limb(terracotta_dark, body_w * 0.07, Qt::SolidLine, Qt::RoundCap);
  auto arm = [&](QPointF from, QPointF to) {
    g.setPen(limb);
    g.drawLine(from, to);
  };
  // The shoulders lie slightly inside the body, which is painted later and hides the arms' inner
  // ends.
  const QPointF left_shoulder(body.left() + body_w * 0.08, body.center().y());
  const QPointF right_shoulder(body.right() - body_w * 0.08, body.center().y());
  // Vertical offsets grow downwards, so a negative one raises a hand. Poses 4 and 6 draw no arms
  // here.
  switch (pose) {
    case 1:  // waving
      arm(left_shoulder, left_shoulder + QPointF(-body_w * 0.2, body_w * 0.25));
      arm(right_shoulder, right_shoulder + QPointF(body_w * 0.25, -body_w * 0.35));
      face.open_mouth = true;
      break;
    case 2:  // thinking
      arm(left_shoulder, left_shoulder + QPointF(-body_w * 0.2, body_w * 0.25));
      arm(right_shoulder, QPointF(body.center().x() + body_w * 0.12, body.top() + body.height() * 0.62));
      face.look = 0.6;
      break;
    case 3:  // cheering
      arm(left_shoulder, left_shoulder + QPointF(-body_w * 0.28, -body_w * 0.35));
      arm(right_shoulder, right_shoulder + QPointF(body_w * 0.28, -body_w * 0.35));
      face.open_mouth = true;
      break;
    case 4:  // sleeping
      face.closed_eyes = true;
      break;
    case 5:  // sad
      arm(left_shoulder, left_shoulder + QPointF(-body_w * 0.1, body_w * 0.3));
      arm(right_shoulder, right_shoulder + QPointF(body_w * 0.1, body_w * 0.3));
      face.sad = true;
      break;
    case 6:  // reading
      face.look = -0.4;
      break;
    default:  // 0 standing, 7 the offline card
      arm(left_shoulder, left_shoulder + QPointF(-body_w * 0.18, body_w * 0.28));
      arm(right_shoulder, right_shoulder + QPointF(body_w * 0.18, body_w * 0.28));
      break;
  }
  // Feet, then the body over them.
  g.setPen(Qt::NoPen);
  g.setBrush(terracotta_dark);
  // Each foot reaches 40 percent of its height up behind the body, so no gap shows between them.
  if (pose != 4 && pose != 6) {
    const qreal foot = body_w * 0.16;
    g.drawEllipse(QRectF(body.left() + body_w * 0.2, body.bottom() - foot * 0.4, foot * 1.4, foot));
    g.drawEllipse(QRectF(body.right() - body_w * 0.2 - foot * 1.4, body.bottom() - foot * 0.4, foot * 1.4, foot));
  }
  fill_tile(g, body, terracotta);

  const qreal eye = body_w * 0.09;
  // `look` moves the eyes and then, further down, the pupils within them. With `body_w` 100 and
  // `look` 0.6, the eyes shift by 5.4 and the pupils by about 1.9 more.
  const QPointF eyes_at(body.center().x() + face.look * eye, body.top() + body_w * 0.45);
  const qreal gap = body_w * 0.17;
  for (int side : {-1, 1}) {
    QPointF c = eyes_at + QPointF(side * gap, 0);
    if (face.closed_eyes) {
      g.setPen(QPen(ink, eye * 0.35, Qt::SolidLine, Qt::RoundCap));
      // Qt counts arc angles in sixteenths of a degree, anticlockwise from the right. Starting at
      // 180 and turning 180 draws the lower half, a closed lid.
      g.drawArc(QRectF(c.x() - eye, c.y() - eye * 0.5, eye * 2, eye), 180 * 16, 180 * 16);
    } else {
      g.setPen(Qt::NoPen);
      g.setBrush(cream);
      g.drawEllipse(c, eye, eye * 1.15);
      g.setBrush(ink);
      g.drawEllipse(c + QPointF(face.look * eye * 0.35, eye * 0.15), eye * 0.6, eye * 0.7);
    }
    g.setPen(Qt::NoPen);
    // The cheek colour is partly transparent, so the tile's shading shows through it.
    g.setBrush(QColor(0xF2, 0x8C, 0x7A, 150));
    g.drawEllipse(c + QPointF(side * eye * 0.9, eye * 2.0), eye * 0.8, eye * 0.45);
  }
  const QRectF mouth(body.center().x() - gap * 0.6, eyes_at.y() + eye * 1.8, gap * 1.2, eye * 1.4);
  if (face.open_mouth) {
    g.setPen(Qt::NoPen);
    g.setBrush(ink);
    // The negative sweep runs clockwise from the right through the bottom, giving a filled lower
    // half with a flat upper edge.
    g.drawChord(mouth, 0, -180 * 16);
  } else {
    g.setPen(QPen(ink, eye * 0.3, Qt::SolidLine, Qt::RoundCap));
    g.setBrush(Qt::NoBrush);
    // The sad mouth is the upper arc, from 20 to 160 degrees, and the smile the lower one, from
    // 200 to 340. The opposite shifts bring each visible half back towards the middle of the
    // mouth's box.
    if (face.sad) g.drawArc(mouth.translated(0, eye * 0.6), 20 * 16, 140 * 16);
    else g.drawArc(mouth.translated(0, -eye * 0.6), 200 * 16, 140 * 16);
  }
  if (pose == 4) {  // a small "z" above the sleeper
    g.setPen(QPen(terracotta_dark, body_w * 0.03, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    const qreal z = body_w * 0.12;
    QPointF o(body.right() + z * 0.2, body.top());
    g.drawPolyline(QPolygonF({o, o + QPointF(z, 0), o + QPointF(0, z), o + QPointF(z, z)}));
  }
  if (pose == 6) {  // a book held low
    g.setPen(Qt::NoPen);
    g.setBrush(QColor(0x3C, 0x6E, 0x8F));
    QRectF book(body.center().x() - body_w * 0.35, body.bottom() - body.height() * 0.3, body_w * 0.7, body.height() * 0.28);
    g.drawRoundedRect(book, body_w * 0.03, body_w * 0.03);
    g.setPen(QPen(cream, body_w * 0.015));
    g.drawLine(QPointF(book.center().x(), book.top()), QPointF(book.center().x(), book.bottom()));
  }
}

// The logo: a rounded square in the collection's colours with three rows of
// tiles, the program's mark.
void draw_logo(QPainter& g, qreal size, int collection) {
  static const QColor colours[][2] = {
      {QColor(0xE8, 0x7A, 0x3E), QColor(0xB8, 0x4A, 0x22)},  // tegul
      {QColor(0x3F, 0x9B, 0x5A), QColor(0x1F, 0x5E, 0x36)},  // mata
      {QColor(0x3A, 0x8F, 0xC8), QColor(0x1D, 0x4F, 0x7E)},  // mare
      {QColor(0x7D, 0x3C, 0x98), QColor(0x45, 0x1B, 0x5A)},  // jabuticaba
      {QColor(0xE0, 0x4A, 0x6F), QColor(0x9E, 0x1F, 0x45)},  // hibisco
      {QColor(0xF2, 0xC1, 0x2E), QColor(0xC2, 0x86, 0x10)},  // ipe
      {QColor(0x8A, 0x8F, 0x96), QColor(0x4D, 0x52, 0x59)},  // pedra
  };
  // `collection` is not checked and must be 0 to 6. The row order counts too, because the same
  // number goes into the file name.
  const QColor* c = colours[collection];
  QLinearGradient back(0, 0, size, size);
  back.setColorAt(0, c[0]);
  back.setColorAt(1, c[1]);
  g.setPen(Qt::NoPen);
  g.setBrush(back);
  g.drawRoundedRect(QRectF(0, 0, size, size), size * 0.22, size * 0.22);
  const qreal tile = size * 0.2;
  const int rows[] = {1, 2, 3};
  for (int r = 0; r < 3; ++r) {
    // Rows of one, two and three tiles form a centred pyramid. At size 100 a tile is 20, the rows
    // start at 20, 39 and 58, and each tile is 25 high, so a lower row overlaps the one above.
    const qreal y = size * 0.2 + r * tile * 0.95;
    const qreal row_w = rows[r] * tile;
    for (int i = 0; i < rows[r]; ++i) {
      QRectF t((size - row_w) / 2 + i * tile, y, tile * 0.96, tile * 1.25);
      fill_tile(g, t, QColor(255, 248, 240));
    }
  }
}

// The login backdrop: warm light over rows of overlapping tiles.
void draw_backdrop(QPainter& g, QSize size) {
  QLinearGradient sky(0, 0, 0, size.height());
  sky.setColorAt(0, QColor(0xF7, 0xC5, 0x9F));
  sky.setColorAt(1, QColor(0xC8, 0x5A, 0x33));
  g.fillRect(QRect(QPoint(0, 0), size), sky);
  const qreal tile = size.width() / 22.0;
  for (int row = 0; row < 14; ++row) {
    // At 1672 by 941 a tile is 76 wide and rows are about 47 apart. The last starts near 895 and
    // is about 99 high, so the tiles run past the bottom edge.
    const qreal y = size.height() * 0.3 + row * tile * 0.62;
    const qreal shift = (row % 2) * tile / 2;
    QColor base = QColor::fromHsvF(0.05, 0.62, std::min(1.0, 0.62 + row * 0.02));
    // Odd rows are shifted by half a tile; starting at -1 fills the gap this would leave at the
    // left edge.
    for (int i = -1; i < 24; ++i) fill_tile(g, QRectF(i * tile + shift, y, tile * 0.98, tile * 1.3), base);
  }
  QRadialGradient glow(QPointF(size.width() * 0.72, size.height() * 0.18), size.width() * 0.45);
  // Both stops share one colour and differ only in alpha, so the light fades out without changing
  // tint. It is painted last to fall on the tiles too.
  glow.setColorAt(0, QColor(255, 240, 215, 150));
  glow.setColorAt(1, QColor(255, 240, 215, 0));
  g.fillRect(QRect(QPoint(0, 0), size), glow);
}

QImage canvas(QSize size) {
  QImage image(size, QImage::Format_ARGB32_Premultiplied);
  // A new QImage has undefined pixels, so the clear is needed for clean transparency around the
  // shapes. The backdrop skips it because its sky covers every pixel.
  image.fill(Qt::transparent);
  return image;
}

bool save(const QImage& image, const QString& path, const char* format, int quality = -1) {
  if (image.save(path, format, quality)) return true;
  std::fprintf(stderr, "make_pictures: could not write %s\n", qPrintable(path));
  return false;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: make_pictures <output folder>\n");
    return 2;
  }
  // Must be set before the application object is built, which is when Qt picks its platform
  // plugin; the pictures can then be drawn on a build machine without a display.
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QGuiApplication app(argc, argv);
  QDir out(QString::fromLocal8Bit(argv[1]));
  out.mkpath(".");
  bool ok = true;

  QImage backdrop(backdrop_width, backdrop_height, QImage::Format_RGB32);
  {
    QPainter g(&backdrop);
    g.setRenderHint(QPainter::Antialiasing);
    draw_backdrop(g, backdrop.size());
  }
  // A failed write is remembered but does not stop the run: the remaining pictures are still
  // tried, and the exit code is then 1.
  ok &= save(backdrop, out.filePath("backdrop.jpg"), "JPEG", 85);

  for (const MascotPicture& m : mascot_pictures) {
    QImage image = canvas(QSize(int(m.width), int(m.height)));
    {
      QPainter g(&image);
      g.setRenderHint(QPainter::Antialiasing);
      draw_mascot(g, image.size(), m.pose);
    }
    // Pose and width alone name the file, as in "mascot-0-128.png", so two entries of one pose
    // must never share a width.
    ok &= save(image, out.filePath(QString("mascot-%1-%2.png").arg(m.pose).arg(m.width)), "PNG");
  }

  for (int collection = 0; collection < logo_collections; ++collection) {
    // Six widths for collection 0 and five for each of the other six give 36 logo files.
    for (std::uint32_t width : logo_widths(collection)) {
      QImage image = canvas(QSize(int(width), int(width)));
      {
        QPainter g(&image);
        g.setRenderHint(QPainter::Antialiasing);
        draw_logo(g, width, collection);
      }
      ok &= save(image, out.filePath(QString("logo-%1-%2.png").arg(collection).arg(width)), "PNG");
    }
  }
  return ok ? 0 : 1;
}
