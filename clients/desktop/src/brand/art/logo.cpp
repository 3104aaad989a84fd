// The logo: a rounded square in the collection's colour with the mascot's
// face in black. Icon sizes up to 24 pixels get a bolder, simpler face.

#include <QLinearGradient>

#include "brand/art/art.hpp"

namespace tegul::brand::art {

namespace {

const QColor collection_colours[] = {
    QColor(0xfc, 0x5e, 0x28),  // the product's own
    QColor(0x3b, 0xb6, 0x65),  // Mata
    QColor(0x45, 0x8e, 0xea),  // Maré
    QColor(0x8c, 0x5c, 0xdb),  // Jabuticaba
    QColor(0xee, 0x4e, 0x86),  // Hibisco
    QColor(0xf5, 0xb3, 0x21),  // Ipê
    QColor(0x90, 0x98, 0xa3),  // Pedra
};

const QColor face(0x14, 0x10, 0x0e);

}  // namespace

void draw_logo(QPainter& g, qreal size, int collection) {
  if (collection < 0 || collection > 6) collection = 0;
  const QColor base = collection_colours[collection];
  const bool tiny = size <= 24;
  g.save();
  g.setRenderHint(QPainter::Antialiasing);
  g.scale(size, size);

  QLinearGradient fill(0, 0, 0, 1);
  fill.setColorAt(0, base.lighter(tiny ? 104 : 110));
  fill.setColorAt(1, base.darker(tiny ? 102 : 106));
  g.setPen(Qt::NoPen);
  g.setBrush(fill);
  const qreal radius = 0.225;
  g.drawRoundedRect(QRectF(0, 0, 1, 1), radius, radius);

  g.setBrush(face);
  if (tiny) {
    g.drawEllipse(QPointF(0.33, 0.45), 0.095, 0.125);
    g.drawEllipse(QPointF(0.67, 0.45), 0.095, 0.125);
    QPainterPath smile;
    smile.moveTo(0.34, 0.66);
    smile.quadTo(0.5, 0.8, 0.66, 0.66);
    g.setBrush(Qt::NoBrush);
    g.setPen(QPen(face, 0.085, Qt::SolidLine, Qt::RoundCap));
    g.drawPath(smile);
    g.restore();
    return;
  }

  // Eyes with a glint, a little cat mouth and cheeks.
  for (qreal side : {-1.0, 1.0}) {
    const QPointF eye(0.5 + side * 0.15, 0.49);
    g.setBrush(face);
    g.drawEllipse(eye, 0.068, 0.086);
    g.setBrush(Qt::white);
    g.drawEllipse(eye + QPointF(0.023, -0.032), 0.024, 0.024);
    g.setBrush(QColor(255, 255, 255, 70));
    g.drawEllipse(QPointF(0.5 + side * 0.285, 0.61), 0.06, 0.035);
  }
  QPainterPath mouth;
  mouth.moveTo(0.42, 0.615);
  mouth.quadTo(0.46, 0.675, 0.5, 0.635);
  mouth.quadTo(0.54, 0.675, 0.58, 0.615);
  g.setBrush(Qt::NoBrush);
  g.setPen(QPen(face, 0.04, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
  g.drawPath(mouth);
  g.restore();
}

}  // namespace tegul::brand::art
