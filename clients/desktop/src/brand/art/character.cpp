// The mascot itself: a round orange critter with pointed ears, a cream
// belly, stubby arms and feet, drawn in its own frame with a dark outline.

#include <QRadialGradient>
#include <cmath>

#include "brand/art/art.hpp"

namespace tegul::brand::art {

namespace {

// Both widths are in character units, so they grow with the painter's scale: at a scale of 3.5 the
// outline is 14 units wide on the canvas.
constexpr qreal outline_width = 4.0;
constexpr qreal arm_width = 15.0;

// Four curves run clockwise from the top centre and end where they began. The shape spans x from
// -53 to 53 and y from -60 to 50, and the feet, ears, belly and face are placed against those
// numbers.
QPainterPath body_path() {
  QPainterPath p;
  p.moveTo(0, -60);
  p.cubicTo(33, -60, 53, -32, 53, 2);
  p.cubicTo(53, 34, 31, 50, 0, 50);
  p.cubicTo(-31, 50, -53, 34, -53, 2);
  p.cubicTo(-53, -32, -33, -60, 0, -60);
  return p;
}

// `side` is -1 or 1 and mirrors every x, so one set of points gives both ears. `scale` affects
// only x, which narrows the ear without lowering it.
QPainterPath ear_path(qreal side, qreal scale) {
  // A soft, leaning triangle whose base hides under the head.
  QPainterPath p;
  p.moveTo(side * 46 * scale, -26);
  p.cubicTo(side * 50 * scale, -52, side * 46 * scale, -72, side * 38 * scale, -80);
  p.cubicTo(side * 28 * scale, -74, side * 16 * scale, -62, side * 10 * scale, -50);
  p.closeSubpath();
  return p;
}

void fill_with_outline(QPainter& g, const QPainterPath& path, const QBrush& brush) {
  g.setPen(QPen(ink::outline, outline_width, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
  g.setBrush(brush);
  g.drawPath(path);
}

// The highlight sits up and to the left of the origin. Ears and body share this brush in the same
// frame, so the shading runs on from one to the other.
QBrush body_brush() {
  QRadialGradient shade(QPointF(-16, -28), 96);
  shade.setColorAt(0, ink::body_light);
  shade.setColorAt(0.55, ink::body);
  shade.setColorAt(1, ink::body_dark);
  return shade;
}

// Each case sets its own pen and brush, because whatever was drawn before leaves its own on the
// painter.
void draw_eye(QPainter& g, QPointF at, Eyes eyes) {
  switch (eyes) {
    case Eyes::open:
    case Eyes::looking_right: {
      // Only the pupil's centre differs between the two cases, and both glints are placed from it,
      // so they move along with the gaze.
      const QPointF pupil = at + QPointF(eyes == Eyes::looking_right ? 2.5 : 0, 0);
      g.setPen(Qt::NoPen);
      g.setBrush(ink::face);
      g.drawEllipse(pupil, 6.8, 8.4);
      g.setBrush(Qt::white);
      g.drawEllipse(pupil + QPointF(2.2, -3.2), 2.4, 2.4);
      g.drawEllipse(pupil + QPointF(-2.2, 3.4), 1.1, 1.1);
      break;
    }
    case Eyes::happy: {
      QPainterPath p;
      p.moveTo(at + QPointF(-7, 3));
      // The control point lies above the ends, so the curve arches up and peaks 3 units above
      // `at`. The closed eye below does the opposite and sags to 3 units under it.
      p.quadTo(at + QPointF(0, -9), at + QPointF(7, 3));
      g.setPen(QPen(ink::face, 3.6, Qt::SolidLine, Qt::RoundCap));
      g.setBrush(Qt::NoBrush);
      g.drawPath(p);
      break;
    }
    case Eyes::closed: {
      QPainterPath p;
      p.moveTo(at + QPointF(-7, -1));
      p.quadTo(at + QPointF(0, 7), at + QPointF(7, -1));
      g.setPen(QPen(ink::face, 3.2, Qt::SolidLine, Qt::RoundCap));
      g.setBrush(Qt::NoBrush);
      g.drawPath(p);
      break;
    }
    case Eyes::dazed: {
      QPainterPath spiral;
      for (int i = 0; i <= 40; ++i) {
        // The angle runs from 0 to 2.6 pi, which is 1.3 turns, while the radius grows from 0.6 to
        // about 9.2. Forty short segments are enough to look round.
        const qreal t = i / 40.0 * 2.6 * M_PI;
        const qreal r = 0.6 + t * 1.05;
        const QPointF p = at + QPointF(std::cos(t) * r, std::sin(t) * r);
        if (i == 0)
          spiral.moveTo(p);
        else
          spiral.lineTo(p);
      }
      g.setPen(QPen(ink::face, 2.4, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
      g.setBrush(Qt::NoBrush);
      g.drawPath(spiral);
      break;
    }
  }
}

// Points are relative to the mouth's own origin, which the caller sets by moving the painter. The
// brush is cleared first, since a filled open path would be closed into a solid shape.
void draw_mouth(QPainter& g, Mouth mouth) {
  g.setBrush(Qt::NoBrush);
  switch (mouth) {
    case Mouth::smile: {
      QPainterPath p;
      p.moveTo(-8, 1);
      p.quadTo(-4, 7, 0, 3);
      p.quadTo(4, 7, 8, 1);
      g.setPen(QPen(ink::face, 3.2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
      g.drawPath(p);
      break;
    }
    case Mouth::open: {
      QPainterPath p;
      p.moveTo(-10, 0);
      p.lineTo(10, 0);
      p.cubicTo(10, 9, 5, 15, 0, 15);
      p.cubicTo(-5, 15, -10, 9, -10, 0);
      g.setPen(QPen(ink::face, 2.2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
      g.setBrush(ink::face);
      g.drawPath(p);
      g.save();
      // The tongue reaches down to y 19 but the mouth ends at 15, so it is clipped to the mouth.
      // The save and restore around it keep the clip from cutting later drawing.
      g.setClipPath(p);
      g.setPen(Qt::NoPen);
      g.setBrush(QColor(0xff, 0x6b, 0x6b));
      g.drawEllipse(QPointF(0, 14), 6.5, 5);
      g.restore();
      break;
    }
    case Mouth::calm: {
      QPainterPath p;
      p.moveTo(-5.5, 2);
      p.quadTo(0, 7, 5.5, 2);
      g.setPen(QPen(ink::face, 3.0, Qt::SolidLine, Qt::RoundCap));
      g.drawPath(p);
      break;
    }
    case Mouth::wobbly: {
      QPainterPath p;
      p.moveTo(-9, 5);
      p.cubicTo(-6, 0, -3, 0, 0, 4);
      p.cubicTo(3, 8, 6, 8, 9, 3);
      g.setPen(QPen(ink::face, 3.0, Qt::SolidLine, Qt::RoundCap));
      g.drawPath(p);
      break;
    }
  }
}

}  // namespace

void draw_arm(QPainter& g, QPointF shoulder, QPointF hand) {
  // The outline first, then the fill over it, so the arm joins the body softly.
  g.setBrush(Qt::NoBrush);
  // The wider stroke is 15 + 2 * 4 = 23 units, which leaves a 4 unit rim on each side of the fill.
  g.setPen(QPen(ink::outline, arm_width + 2 * outline_width, Qt::SolidLine, Qt::RoundCap));
  g.drawLine(shoulder, hand);
  g.setPen(QPen(ink::body, arm_width, Qt::SolidLine, Qt::RoundCap));
  g.drawLine(shoulder, hand);
  draw_hand(g, hand);
}

void draw_hand(QPainter& g, QPointF at) {
  g.setPen(QPen(ink::outline, outline_width));
  g.setBrush(ink::body_light);
  g.drawEllipse(at, 10.5, 10.5);
}

// Paints from back to front: arms marked as behind, feet, ears, body, belly, cheeks and eyes,
// mouth, then the remaining arms. Changing the order changes what hides what. The painter's state
// is saved and restored, so the caller's transform survives.
void draw_character(QPainter& g, const Character& c) {
  g.save();
  g.setRenderHint(QPainter::Antialiasing);
  const QPointF left_shoulder(-40, 6), right_shoulder(40, 6);
  if (c.arms && c.left_arm_behind) draw_arm(g, left_shoulder, c.left_hand);
  if (c.arms && c.right_arm_behind) draw_arm(g, right_shoulder, c.right_hand);

  if (c.feet) {
    for (qreal side : {-1.0, 1.0}) {
      g.setPen(QPen(ink::outline, outline_width));
      g.setBrush(ink::body_dark);
      // Drawn before the body, whose lower edge at y 50 then covers the upper part of each foot.
      g.drawEllipse(QPointF(side * 22, 51), 15, 9.5);
    }
  }
  for (qreal side : {-1.0, 1.0}) {
    fill_with_outline(g, ear_path(side, 1.0), body_brush());
    g.setPen(Qt::NoPen);
    g.setBrush(ink::inner_ear);
    // Shrinks the ear to 55% about the point (33, -58) on its own side, not about the origin. The
    // tip at (38, -80) moves to about (35.8, -70.1), which leaves an even-looking border.
    QTransform inner;
    inner.translate(side * 33, -58);
    inner.scale(0.55, 0.55);
    inner.translate(-side * 33, 58);
    g.drawPath(inner.map(ear_path(side, 1.0)));
  }

  const QPainterPath body = body_path();
  fill_with_outline(g, body, body_brush());
  g.save();
  // The belly ellipse reaches y 54, past the body's end at 50, so it is cut to the body's shape.
  g.setClipPath(body);
  g.setPen(Qt::NoPen);
  g.setBrush(ink::belly);
  g.drawEllipse(QPointF(0, 30), 31, 24);
  g.restore();

  for (qreal side : {-1.0, 1.0}) {
    g.setPen(Qt::NoPen);
    g.setBrush(ink::blush);
    g.drawEllipse(QPointF(side * 31, -2), 7.5, 4.6);
    draw_eye(g, QPointF(side * 17, -16), c.eyes);
  }
  g.save();
  g.translate(0, -4);
  draw_mouth(g, c.mouth);
  g.restore();

  if (c.arms && !c.left_arm_behind) draw_arm(g, left_shoulder, c.left_hand);
  if (c.arms && !c.right_arm_behind) draw_arm(g, right_shoulder, c.right_hand);
  g.restore();
}

void ground_shadow(QPainter& g, QRectF r, qreal alpha) {
  QRadialGradient shade(r.center(), r.width() / 2);
  // `alpha` runs from 0 to 1 and the fraction is cut off: 0.28 becomes 71 out of 255.
  shade.setColorAt(0, QColor(0, 0, 0, int(alpha * 255)));
  shade.setColorAt(1, QColor(0, 0, 0, 0));
  g.save();
  g.setPen(Qt::NoPen);
  g.setBrush(shade);
  g.translate(r.center());
  g.scale(1, r.height() / r.width());
  g.drawEllipse(QPointF(0, 0), r.width() / 2, r.width() / 2);
  g.restore();
}

}  // namespace tegul::brand::art
