// The login backdrop: a forest at dusk, the mascot hanging from a branch on
// the left, fireflies, and a dark, empty right part where the card stands.

#include <QLinearGradient>
#include <QRadialGradient>
#include <cmath>
#include <cstdint>

#include "brand/art/art.hpp"

namespace tegul::brand::art {

namespace {

// A small deterministic generator, so every build draws the same picture.
class Dice {
 public:
  explicit Dice(std::uint32_t seed) : state_(seed) {}
  // Each call advances the state by a multiply and add that wraps at 32 bits, which is well
  // defined for unsigned numbers. The upper 24 bits divided by 2^24 give a value from 0 up to but
  // not including 1: seed 0 leads to 1013904223, then 3960563 / 16777216, about 0.236. Adding or
  // removing a call shifts every value drawn after it.
  qreal next() {
    state_ = state_ * 1664525u + 1013904223u;
    return static_cast<qreal>(state_ >> 8) / static_cast<qreal>(1u << 24);
  }
  qreal between(qreal lo, qreal hi) { return lo + (hi - lo) * next(); }

 private:
  std::uint32_t state_;
};

// One pine: stacked, slightly drooping tiers on a thin trunk.
QPainterPath pine(QPointF base, qreal height, qreal width) {
  QPainterPath p;
  const int tiers = 4;
  for (int i = 0; i < tiers; ++i) {
    // Measured upwards from the base, the tops lie at 1.0, 0.8, 0.6 and 0.4 of the height and the
    // bottoms at 0.54, 0.40, 0.26 and 0.12, so neighbouring tiers overlap and no gap shows.
    const qreal top = base.y() - height + i * height * 0.2;
    const qreal bottom = base.y() - height * 0.12 - (tiers - 1 - i) * height * 0.14;
    // The multiplication by 0.65 comes first, which keeps the division by tiers out of integer
    // arithmetic. The full widths grow from about 0.51 to 1.0 of the given width.
    const qreal half = width * (0.35 + 0.65 * (i + 1) / tiers) / 2;
    QPainterPath tier;
    tier.moveTo(base.x(), top);
    tier.quadTo(base.x() + half * 0.5, top + (bottom - top) * 0.6, base.x() + half, bottom);
    tier.quadTo(base.x(), bottom - height * 0.03, base.x() - half, bottom);
    tier.quadTo(base.x() - half * 0.5, top + (bottom - top) * 0.6, base.x(), top);
    // A union, because overlapping outlines in one path would cancel out under its default
    // odd-even fill.
    p = p.united(tier);
  }
  p.addRect(QRectF(base.x() - width * 0.04, base.y() - height * 0.14, width * 0.08, height * 0.14));
  return p;
}

void forest_row(QPainter& g, QSizeF size, qreal ground, qreal min_h, qreal max_h, QColor colour, std::uint32_t seed,
                qreal spacing) {
  Dice dice(seed);
  QPainterPath row;
  row.addRect(QRectF(0, ground, size.width(), size.height() - ground));
  // Starts and ends 40 units outside the canvas so that the row does not stop at its edges. The
  // spacing must be above zero, or x never advances and the loop does not end.
  for (qreal x = -40; x < size.width() + 40; x += spacing * dice.between(0.6, 1.2)) {
    const qreal h = dice.between(min_h, max_h);
    row.addPath(pine(QPointF(x, ground + dice.between(-4, 8)), h, h * dice.between(0.36, 0.46)));
  }
  g.setPen(Qt::NoPen);
  g.setBrush(colour);
  g.drawPath(row.simplified());
}

QPainterPath hills(QSizeF size, qreal base, qreal amplitude, qreal phase) {
  QPainterPath p;
  p.moveTo(0, size.height());
  for (int i = 0; i <= 64; ++i) {
    const qreal x = size.width() * i / 64.0;
    // The weights 0.6 and 0.4 add up to 1, so the line stays within one amplitude of the base.
    // Dividing x by the width keeps the same shape at every canvas size; the width must not be
    // zero.
    const qreal y = base + amplitude * (std::sin(x / size.width() * 5.1 + phase) * 0.6 +
                                        std::sin(x / size.width() * 11.3 + phase * 2) * 0.4);
    p.lineTo(x, y);
  }
  p.lineTo(size.width(), size.height());
  p.closeSubpath();
  return p;
}

void glow(QPainter& g, QPointF at, qreal radius, QColor colour) {
  QRadialGradient light(at, radius);
  light.setColorAt(0, colour);
  QColor clear = colour;
  // Fades to the same colour with no alpha, so the rim keeps its hue. The painter is left with
  // this gradient as its brush, and callers set their own again before drawing on.
  clear.setAlpha(0);
  light.setColorAt(1, clear);
  g.setPen(Qt::NoPen);
  g.setBrush(light);
  g.drawEllipse(at, radius, radius);
}

// The branch from the left edge, tapering to the right, with leaf clusters.
void branch(QPainter& g, QSizeF s) {
  const qreal w = s.width(), h = s.height();
  QPainterPath limb;
  // Begins 20 units left of the canvas, which hides the blunt end of the limb.
  limb.moveTo(-20, h * 0.13);
  limb.cubicTo(w * 0.12, h * 0.15, w * 0.26, h * 0.215, w * 0.44, h * 0.2);
  limb.cubicTo(w * 0.45, h * 0.205, w * 0.45, h * 0.215, w * 0.44, h * 0.218);
  limb.cubicTo(w * 0.26, h * 0.255, w * 0.12, h * 0.225, -20, h * 0.235);
  limb.closeSubpath();
  QPainterPath twig;
  twig.moveTo(w * 0.33, h * 0.214);
  twig.cubicTo(w * 0.36, h * 0.17, w * 0.38, h * 0.15, w * 0.41, h * 0.135);
  twig.cubicTo(w * 0.385, h * 0.165, w * 0.37, h * 0.19, w * 0.345, h * 0.222);
  twig.closeSubpath();
  QLinearGradient bark(0, h * 0.13, 0, h * 0.24);
  bark.setColorAt(0, QColor(0x5a, 0x3a, 0x2c));
  bark.setColorAt(1, QColor(0x24, 0x16, 0x12));
  g.setPen(Qt::NoPen);
  g.setBrush(bark);
  g.drawPath(limb.united(twig));

  Dice dice(7);
  const QPointF clusters[] = {{w * 0.05, h * 0.15}, {w * 0.16, h * 0.17}, {w * 0.41, h * 0.135}, {w * 0.44, h * 0.205}};
  for (const QPointF& c : clusters) {
    for (int i = 0; i < 9; ++i) {
      // Each leaf has its own saved state; otherwise the shifts and turns would add up from leaf
      // to leaf.
      g.save();
      g.translate(c + QPointF(dice.between(-40, 40), dice.between(-24, 20)));
      g.rotate(dice.between(-70, 70));
      QLinearGradient leaf(0, -14, 0, 14);
      leaf.setColorAt(0, QColor(0x3f, 0x6b, 0x3e));
      leaf.setColorAt(1, QColor(0x1d, 0x36, 0x24));
      g.setBrush(leaf);
      QPainterPath p;
      p.moveTo(0, -30);
      // A quadratic curve reaches half way to its control point, so 16 gives a leaf 8 units wide
      // on each side and 60 long.
      p.quadTo(16, 0, 0, 30);
      p.quadTo(-16, 0, 0, -30);
      g.drawPath(p);
      g.restore();
    }
  }
}

}  // namespace

// Paints from back to front, so the order of the steps decides what covers what. Most positions
// are fractions of the canvas, while stars, moon, leaves and the mascot's scale are fixed sizes
// that do not follow it. The outer save and restore return the painter as it came.
void draw_backdrop(QPainter& g, QSizeF s) {
  const qreal w = s.width(), h = s.height();
  g.save();
  g.setRenderHint(QPainter::Antialiasing);

  QLinearGradient sky(0, 0, 0, h);
  sky.setColorAt(0.0, QColor(0x12, 0x10, 0x26));
  sky.setColorAt(0.38, QColor(0x2a, 0x1c, 0x44));
  sky.setColorAt(0.6, QColor(0x64, 0x30, 0x52));
  sky.setColorAt(0.74, QColor(0xc4, 0x5a, 0x44));
  sky.setColorAt(0.82, QColor(0xe8, 0x8a, 0x4e));
  g.fillRect(QRectF(0, 0, w, h), sky);
  glow(g, QPointF(w * 0.22, h * 0.78), w * 0.42, QColor(0xff, 0xa0, 0x5a, 150));

  Dice stars(42);
  g.setPen(Qt::NoPen);
  for (int i = 0; i < 140; ++i) {
    const QPointF at(stars.between(0, w), stars.between(0, h * 0.5));
    const qreal fade = 1 - at.y() / (h * 0.5);
    // At the top edge the alpha lies between 40 and 190; it sinks to 40 at half height, where fade
    // reaches 0.
    g.setBrush(QColor(255, 244, 230, int(40 + 150 * fade * stars.next())));
    // Drawn before the skip below, so a skipped star uses up as many random values as a painted
    // one and the later stars keep their places.
    const qreal r = stars.between(0.8, 2.2);
    // The corner under the window's brand word stays clear: a star there
    // reads as a stray mark beside the name.
    if (at.x() < w * 0.15 && at.y() < h * 0.09) continue;
    g.drawEllipse(at, r, r);
  }
  // A thin crescent moon high in the middle.
  QPainterPath moon;
  moon.addEllipse(QPointF(w * 0.55, h * 0.13), 30, 30);
  QPainterPath bite;
  // The second circle lies about 14.4 units up and to the right with radius 28, so it cuts past
  // the moon's edge there and leaves at most 30 - (28 - 14.4), about 16.4 units, at the lower
  // left.
  bite.addEllipse(QPointF(w * 0.55 + 12, h * 0.13 - 8), 28, 28);
  glow(g, QPointF(w * 0.55, h * 0.13), 110, QColor(0xff, 0xe6, 0xc4, 40));
  g.setBrush(QColor(0xff, 0xf0, 0xd8));
  g.drawPath(moon.subtracted(bite));

  g.setBrush(QColor(0x3a, 0x24, 0x48));
  g.drawPath(hills(s, h * 0.7, h * 0.04, 0.4));
  // From here each row stands lower, grows taller, is darker and has wider spacing than the one
  // before, which gives depth. Separate seeds keep the rows from repeating each other.
  forest_row(g, s, h * 0.76, h * 0.12, h * 0.22, QColor(0x2a, 0x1a, 0x38), 3, w * 0.028);
  forest_row(g, s, h * 0.84, h * 0.2, h * 0.36, QColor(0x1a, 0x11, 0x26), 11, w * 0.045);
  forest_row(g, s, h * 0.95, h * 0.3, h * 0.5, QColor(0x0e, 0x09, 0x16), 23, w * 0.07);

  // Fireflies over the left half.
  Dice flies(5);
  for (int i = 0; i < 26; ++i) {
    const QPointF at(flies.between(w * 0.02, w * 0.5), flies.between(h * 0.45, h * 0.9));
    glow(g, at, flies.between(10, 22), QColor(0xff, 0xd8, 0x6a, 110));
    g.setBrush(QColor(0xff, 0xf2, 0xb0));
    g.drawEllipse(at, 2.2, 2.2);
  }

  branch(g, s);
  // The mascot hanging by both hands, lit warmly from the horizon below.
  glow(g, QPointF(w * 0.3, h * 0.48), h * 0.3, QColor(0xff, 0x9a, 0x5a, 46));
  g.save();
  // The shift is in unscaled units, hence 92 * 2.7. The hands at y -90 scale to -243 against a
  // shift of 248.4, which puts them about 5 units below h * 0.215 before the slight turn.
  g.translate(w * 0.3, h * 0.215 + 92 * 2.7);
  g.rotate(3);
  g.scale(2.7, 2.7);
  Character c;
  c.left_hand = {-58, -90};
  c.right_hand = {58, -90};
  c.left_arm_behind = true;
  c.right_arm_behind = true;
  c.eyes = Eyes::happy;
  c.mouth = Mouth::open;
  draw_character(g, c);
  g.restore();
  // The fingers over the branch's top edge.
  g.save();
  // Repeats the mascot's transform and hand points exactly; a change to one set must be made in
  // the other, or the fingers part from the arms.
  g.translate(w * 0.3, h * 0.215 + 92 * 2.7);
  g.rotate(3);
  g.scale(2.7, 2.7);
  draw_hand(g, {-58, -90});
  draw_hand(g, {58, -90});
  g.restore();

  // The right part stays dark and empty for the card.
  QLinearGradient shade(w * 0.45, 0, w, 0);
  shade.setColorAt(0, QColor(8, 6, 16, 0));
  shade.setColorAt(1, QColor(8, 6, 16, 170));
  // Covers the whole canvas, but the gradient is fully transparent left of 0.45 of the width. It
  // darkens to alpha 170 at the right edge, and coming last it dims everything painted there.
  g.fillRect(QRectF(0, 0, w, h), shade);
  g.restore();
}

}  // namespace tegul::brand::art
