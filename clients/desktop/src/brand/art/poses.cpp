// The mascot's eight poses, each drawn in the frame of its natural size
// (827 × 809 for the first, 554 × 640 for the second, ...) and scaled to the
// canvas: the props behind it, the character, the props in front.

#include <QLinearGradient>
#include <QRadialGradient>
#include <cmath>

#include "brand/art/art.hpp"

namespace tegul::brand::art {

namespace {

const QColor gold(0xff, 0xc8, 0x4a);
const QColor teal(0x2b, 0xb3, 0xa3);
const QColor violet(0x7c, 0x5c, 0xff);
const QColor slate(0x2d, 0x31, 0x42);
const QColor berry(0xef, 0x47, 0x6f);
const QColor wood(0xe8, 0xc2, 0x8e);

// The width is in the units of the current transform. Props use pose units, while the character's
// 4 unit outline is scaled with it: at 3.9 it comes to 15.6, so prop outlines of about 9 to 13
// look at home beside it.
QPen outline_pen(qreal width) { return QPen(ink::outline, width, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin); }

// The character placed with its frame's origin at `at`, `scale` pixels a unit.
void place(QPainter& g, QPointF at, qreal scale, qreal degrees = 0) {
  // Points are scaled first, then turned, then moved, because Qt applies the last call to the
  // shape first. The transform stays on the painter, so callers wrap this in save and restore. In
  // the first pose the hand at (64, -58) lands at about (635, 244).
  g.translate(at);
  g.rotate(degrees);
  g.scale(scale, scale);
}

// A four-pointed twinkle.
void sparkle(QPainter& g, QPointF c, qreal r, QColor colour) {
  QPainterPath p;
  p.moveTo(c + QPointF(0, -r));
  // The centre is the control point of all four curves, which pulls the sides inward and leaves
  // four sharp points.
  p.quadTo(c, c + QPointF(r, 0));
  p.quadTo(c, c + QPointF(0, r));
  p.quadTo(c, c + QPointF(-r, 0));
  p.quadTo(c, c + QPointF(0, -r));
  g.setPen(Qt::NoPen);
  g.setBrush(colour);
  g.drawPath(p);
}

// A five-pointed star with rounded joins.
void star(QPainter& g, QPointF c, qreal r, QColor colour, qreal degrees = 0) {
  QPolygonF points;
  // Ten corners, 36 degrees apart, alternate between the full radius and 46% of it. The -90 puts
  // the first one at the top, as y grows downwards; `degrees` then tilts the star clockwise.
  for (int i = 0; i < 10; ++i) {
    const qreal a = (degrees - 90 + i * 36) * M_PI / 180;
    const qreal rr = i % 2 == 0 ? r : r * 0.46;
    points << c + QPointF(std::cos(a) * rr, std::sin(a) * rr);
  }
  // The outline follows the size: a radius of 44 gets a line of about 7, a radius of 12 one of
  // about 1.9.
  g.setPen(outline_pen(r * 0.16));
  g.setBrush(colour);
  g.drawPolygon(points);
}

void rounded_panel(QPainter& g, QRectF r, qreal radius, QColor fill, qreal line) {
  g.setPen(outline_pen(line));
  g.setBrush(fill);
  g.drawRoundedRect(r, radius, radius);
}

// 0: cheering, holding up a card with an add-people sign.
void cheering(QPainter& g) {
  ground_shadow(g, QRectF(220, 700, 340, 56), 0.28);
  g.save();
  place(g, QPointF(385, 470), 3.9);
  Character c;
  c.left_hand = {-74, -66};
  c.right_hand = {64, -58};
  c.eyes = Eyes::happy;
  c.mouth = Mouth::open;
  c.right_arm_behind = false;
  // The character draws no arms itself here. The left one follows at once in the same frame, and
  // the right one waits until the card is painted, so that its hand lies over the card.
  c.arms = false;
  draw_character(g, c);
  draw_arm(g, {-40, 6}, c.left_hand);
  g.restore();

  // The card, held up in the right hand.
  g.save();
  // From here the card is drawn around its own centre, so the panel, the person and the plus all
  // tilt together.
  g.translate(640, 196);
  g.rotate(9);
  rounded_panel(g, QRectF(-118, -86, 236, 172), 22, ink::paper, 12);
  // A person with a plus beside it.
  g.setPen(Qt::NoPen);
  g.setBrush(ink::body);
  g.drawEllipse(QPointF(-26, -22), 25, 25);
  QPainterPath shoulders;
  shoulders.moveTo(-72, 52);
  shoulders.cubicTo(-72, 14, -50, 8, -26, 8);
  shoulders.cubicTo(-2, 8, 20, 14, 20, 52);
  shoulders.closeSubpath();
  g.drawPath(shoulders);
  g.setPen(QPen(teal, 15, Qt::SolidLine, Qt::RoundCap));
  g.drawLine(QPointF(66, -10), QPointF(66, 34));
  g.drawLine(QPointF(44, 12), QPointF(88, 12));
  g.restore();

  g.save();
  // Origin and scale must equal those used for the character above, or the arm would no longer
  // start at the shoulder. The hand lands near (635, 244), on the lower part of the card.
  place(g, QPointF(385, 470), 3.9);
  draw_arm(g, {40, 6}, {64, -58});
  g.restore();

  sparkle(g, {150, 150}, 26, gold);
  sparkle(g, {96, 260}, 14, gold);
  sparkle(g, {770, 420}, 20, gold);
  sparkle(g, {500, 70}, 13, gold);
  star(g, {205, 330}, 12, gold, 12);
}

// A heater shield with a keyhole.
QPainterPath shield_path(QRectF r) {
  // All points are fractions of the rectangle, so the same outline can be drawn again at another
  // size. It starts and ends at the top centre and comes to a point at the bottom centre.
  QPainterPath p;
  const qreal w = r.width(), h = r.height();
  p.moveTo(r.left() + w / 2, r.top());
  p.cubicTo(r.left() + w * 0.72, r.top() + h * 0.07, r.right(), r.top() + h * 0.06, r.right(), r.top() + h * 0.06);
  p.cubicTo(r.right(), r.top() + h * 0.55, r.left() + w * 0.8, r.top() + h * 0.82, r.left() + w / 2, r.bottom());
  p.cubicTo(r.left() + w * 0.2, r.top() + h * 0.82, r.left(), r.top() + h * 0.55, r.left(), r.top() + h * 0.06);
  p.cubicTo(r.left(), r.top() + h * 0.06, r.left() + w * 0.28, r.top() + h * 0.07, r.left() + w / 2, r.top());
  return p;
}

// 1: holding a shield with a keyhole.
void guarding(QPainter& g) {
  ground_shadow(g, QRectF(120, 585, 320, 46), 0.26);
  g.save();
  place(g, QPointF(277, 322), 3.5);
  Character c;
  c.arms = false;
  c.eyes = Eyes::open;
  c.mouth = Mouth::calm;
  draw_character(g, c);
  g.restore();

  const QRectF shield(150, 330, 270, 290);
  // The gradient runs from corner to corner of the shield's rectangle in pose units, so it moves
  // with `shield` if that is changed.
  QLinearGradient metal(shield.topLeft(), shield.bottomRight());
  metal.setColorAt(0, teal.lighter(125));
  metal.setColorAt(1, teal.darker(130));
  g.setPen(outline_pen(13));
  g.setBrush(metal);
  g.drawPath(shield_path(shield));
  g.setPen(QPen(QColor(255, 255, 255, 140), 9, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
  g.setBrush(Qt::NoBrush);
  // The light inner line is the same shape in a smaller rectangle: 270 by 290 shrinks to 218 by
  // 236. The brush is off, so the metal stays visible inside it.
  g.drawPath(shield_path(shield.adjusted(26, 24, -26, -30)));
  // The keyhole.
  g.setPen(Qt::NoPen);
  g.setBrush(ink::outline);
  // The hole and the slot are centred on x 285, the middle of the shield, but are given as plain
  // numbers. They have to be moved by hand if the shield moves.
  g.drawEllipse(QPointF(285, 445), 27, 27);
  QPainterPath slot;
  slot.moveTo(272, 455);
  slot.lineTo(298, 455);
  slot.lineTo(308, 528);
  slot.quadTo(285, 536, 262, 528);
  slot.closeSubpath();
  g.drawPath(slot);

  g.save();
  // The hands come after the shield so that they grip it from the front. They land near (137, 427)
  // and (417, 427), close to its side edges at 150 and 420.
  place(g, QPointF(277, 322), 3.5);
  draw_hand(g, {-40, 30});
  draw_hand(g, {40, 30});
  g.restore();
  sparkle(g, {470, 120}, 20, gold);
  sparkle(g, {80, 210}, 13, gold);
}

// 2: holding a paintbrush and a paint palette.
void painting(QPainter& g) {
  ground_shadow(g, QRectF(150, 580, 320, 48), 0.26);
  g.save();
  place(g, QPointF(300, 336), 3.55);
  Character c;
  c.left_hand = {-64, 18};
  c.right_hand = {58, -34};
  c.eyes = Eyes::looking_right;
  c.mouth = Mouth::smile;
  // Arms are left out here and drawn at the end, over the palette and the brush. The hand
  // positions set above are written out again there, so both places should be kept alike.
  c.arms = false;
  draw_character(g, c);
  g.restore();

  // The palette, held low on the left.
  g.save();
  // The board, its hole and the paint share this tilted frame, whose origin is near the board's
  // middle.
  g.translate(118, 420);
  g.rotate(-14);
  QPainterPath board;
  board.moveTo(-100, 0);
  board.cubicTo(-100, -62, -30, -78, 30, -66);
  board.cubicTo(92, -54, 108, -6, 88, 26);
  board.cubicTo(72, 52, 40, 30, 16, 44);
  board.cubicTo(-6, 58, 2, 82, -36, 76);
  board.cubicTo(-78, 70, -100, 44, -100, 0);
  QPainterPath hole;
  hole.addEllipse(QPointF(26, 18), 14, 12);
  g.setPen(outline_pen(11));
  g.setBrush(wood);
  // The hole is taken out of the path, not painted over, so whatever lies behind the palette shows
  // through and the hole gets an outline too.
  g.drawPath(board.subtracted(hole));
  const QColor blobs[] = {berry, gold, teal, violet, QColor(0x4c, 0xc9, 0x6b)};
  const QPointF at[] = {{-62, -10}, {-30, -42}, {14, -46}, {54, -26}, {-52, 34}};
  // Colours and positions are paired by index, and the loop's count must match both lists.
  for (int i = 0; i < 5; ++i) {
    g.setPen(Qt::NoPen);
    g.setBrush(blobs[i]);
    g.drawEllipse(at[i], 17, 14);
  }
  g.restore();

  // The brush in the raised right hand.
  g.save();
  // The origin is where the right hand will be: (58, -34) in the character's frame comes to about
  // (506, 215). The handle reaches below this point and the bristles above it, so the brush turns
  // about the grip.
  g.translate(506, 214);
  g.rotate(28);
  g.setPen(outline_pen(9));
  g.setBrush(QColor(0x8a, 0x5a, 0x3c));
  g.drawRoundedRect(QRectF(-11, -40, 22, 150), 10, 10);
  // The pen set for the handle is still active, so the metal band and the bristles get the same
  // outline.
  g.setBrush(QColor(0xc9, 0xcf, 0xd8));
  g.drawRect(QRectF(-14, -70, 28, 34));
  QPainterPath tip;
  tip.moveTo(-14, -70);
  tip.cubicTo(-16, -100, -4, -128, 0, -140);
  tip.cubicTo(4, -128, 16, -100, 14, -70);
  tip.closeSubpath();
  g.setBrush(berry);
  g.drawPath(tip);
  g.restore();

  g.save();
  // Same placing as the character above, so the arms meet its shoulders. Coming last, both hands
  // cover what they hold.
  place(g, QPointF(300, 336), 3.55);
  draw_arm(g, {-40, 6}, {-64, 18});
  draw_arm(g, {40, 6}, {58, -34});
  g.restore();
  g.setPen(Qt::NoPen);
  g.setBrush(berry);
  g.drawEllipse(QPointF(560, 80), 11, 11);
  g.drawEllipse(QPointF(590, 120), 6, 6);
  g.setBrush(teal);
  g.drawEllipse(QPointF(470, 60), 7, 7);
}

// A music note: a head and a stem with a flag.
void note(QPainter& g, QPointF at, qreal size, QColor colour) {
  // Everything is a multiple of `size` measured from the head's centre. A size of 34 gives a head
  // 34 wide and about 26 high, with a stem about 54 long.
  g.save();
  g.translate(at);
  g.rotate(-14);
  g.setPen(Qt::NoPen);
  g.setBrush(colour);
  g.drawEllipse(QPointF(0, 0), size * 0.5, size * 0.38);
  g.drawRect(QRectF(size * 0.36, -size * 1.6, size * 0.16, size * 1.6));
  QPainterPath flag;
  flag.moveTo(size * 0.5, -size * 1.6);
  flag.cubicTo(size * 1.1, -size * 1.3, size * 1.0, -size * 0.9, size * 0.9, -size * 0.6);
  flag.lineTo(size * 0.52, -size * 1.1);
  flag.closeSubpath();
  g.drawPath(flag);
  g.restore();
}

// 3: wearing headphones.
void listening(QPainter& g) {
  ground_shadow(g, QRectF(140, 585, 300, 46), 0.26);
  g.save();
  place(g, QPointF(270, 350), 3.5);
  Character c;
  c.left_hand = {-52, 36};
  c.right_hand = {56, 30};
  c.eyes = Eyes::closed;
  c.mouth = Mouth::smile;
  // The painter stays in the character's frame after this call, so the headphones below use its
  // units and are scaled with it.
  draw_character(g, c);
  // The band over the head, then the cups over the ears' roots.
  QPainterPath band;
  band.moveTo(-58, -24);
  band.cubicTo(-66, -100, 66, -100, 58, -24);
  g.setBrush(Qt::NoBrush);
  g.setPen(QPen(ink::outline, 14, Qt::SolidLine, Qt::RoundCap));
  // The same curve is stroked twice, 14 wide and then 7, which leaves a dark rim of 3.5 on each
  // side.
  g.drawPath(band);
  g.setPen(QPen(slate.lighter(140), 7, Qt::SolidLine, Qt::RoundCap));
  g.drawPath(band);
  for (qreal side : {-1.0, 1.0}) {
    g.setPen(QPen(ink::outline, 4));
    g.setBrush(violet);
    // The violet pad spans 43 to 61 on the right and the slate cup 52 to 70, so the cup covers the
    // pad's outer half. The left side mirrors this.
    g.drawRoundedRect(QRectF(side * 52 - 9, -40, 18, 44), 8, 8);
    g.setBrush(slate);
    g.drawRoundedRect(QRectF(side * 61 - 9, -44, 18, 52), 9, 9);
    g.setPen(Qt::NoPen);
    g.setBrush(QColor(255, 255, 255, 70));
    // The offset of -4 is not mirrored, so the glint sits 5 units from the left edge of both cups,
    // as if lit from one side.
    g.drawRoundedRect(QRectF(side * 61 - 4, -38, 5, 30), 2.5, 2.5);
  }
  g.restore();
  note(g, {470, 170}, 34, violet);
  note(g, {520, 290}, 24, teal);
  note(g, {86, 150}, 26, berry);
}

// A stroke path for a glyph drawn in a square of side 1.
void glyph(QPainter& g, QRectF box, const QPainterPath& strokes, QColor colour) {
  // The unit square is stretched over `box`, and the pen with it: 0.13 becomes about 12.5 across
  // and 14 down in a box of 96 by 108. Strokes should stay inside 0 to 1, with room for half the
  // pen.
  g.save();
  g.translate(box.topLeft());
  g.scale(box.width(), box.height());
  QPen pen(colour, 0.13, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
  g.setPen(pen);
  g.setBrush(Qt::NoBrush);
  g.drawPath(strokes);
  g.restore();
}

// 4: pointing at a tablet showing two writing systems.
void teaching(QPainter& g) {
  ground_shadow(g, QRectF(50, 478, 290, 44), 0.26);
  ground_shadow(g, QRectF(380, 380, 220, 30), 0.18);
  // The tablet on a small stand.
  g.save();
  // The tablet and both glyphs are laid out around its centre and tilt as one.
  g.translate(486, 226);
  g.rotate(-5);
  rounded_panel(g, QRectF(-142, -104, 284, 208), 26, slate, 10);
  g.setPen(Qt::NoPen);
  g.setBrush(ink::paper);
  g.drawRoundedRect(QRectF(-122, -86, 244, 172), 14, 14);
  QPainterPath latin;  // "A"
  latin.moveTo(0.1, 0.92);
  latin.lineTo(0.5, 0.08);
  latin.lineTo(0.9, 0.92);
  latin.moveTo(0.26, 0.62);
  latin.lineTo(0.74, 0.62);
  glyph(g, QRectF(-104, -54, 96, 108), latin, ink::body);
  QPainterPath writing;  // the character for "writing"
  writing.moveTo(0.5, 0.06);
  writing.lineTo(0.54, 0.22);
  writing.moveTo(0.08, 0.3);
  writing.lineTo(0.92, 0.3);
  writing.moveTo(0.74, 0.34);
  writing.cubicTo(0.62, 0.62, 0.4, 0.82, 0.08, 0.94);
  writing.moveTo(0.26, 0.34);
  writing.cubicTo(0.38, 0.62, 0.6, 0.82, 0.92, 0.94);
  glyph(g, QRectF(12, -54, 96, 108), writing, teal);
  g.restore();

  g.save();
  // Placed after the tablet, so the right hand, which lands near (373, 182), lies over the
  // tablet's left edge.
  place(g, QPointF(190, 304), 3.05);
  Character c;
  c.left_hand = {-48, 38};
  c.right_hand = {60, -40};
  c.eyes = Eyes::looking_right;
  c.mouth = Mouth::open;
  draw_character(g, c);
  g.restore();
  sparkle(g, {600, 420}, 18, gold);
  sparkle(g, {90, 80}, 14, gold);
}

// 5: peeking out of a gift box.
void gifting(QPainter& g) {
  ground_shadow(g, QRectF(110, 560, 420, 50), 0.3);
  // The lid, popped off and flying up on the right.
  g.save();
  // The ribbon, the two loops and the knot are all placed from the lid's centre, so they fly and
  // tilt with it.
  g.translate(500, 118);
  g.rotate(22);
  rounded_panel(g, QRectF(-130, -34, 260, 68), 14, berry.darker(108), 10);
  g.setPen(Qt::NoPen);
  g.setBrush(gold);
  g.drawRect(QRectF(-20, -29, 40, 58));
  g.setPen(outline_pen(8));
  g.setBrush(gold);
  for (qreal side : {-1.0, 1.0}) {
    QPainterPath loop;
    loop.moveTo(0, -34);
    loop.cubicTo(side * 20, -84, side * 70, -70, side * 40, -40);
    loop.closeSubpath();
    g.drawPath(loop);
  }
  // The knot is drawn after the loops to cover the point where they meet.
  g.drawEllipse(QPointF(0, -38), 12, 10);
  g.restore();

  g.save();
  place(g, QPointF(318, 356), 3.2);
  Character c;
  // No arms or feet are drawn: the box front will cover the lower body, and the hands are added on
  // the rim afterwards.
  c.arms = false;
  c.feet = false;
  c.eyes = Eyes::happy;
  c.mouth = Mouth::open;
  draw_character(g, c);
  g.restore();

  // The box's front, hiding the body below the rim.
  const QRectF front(140, 366, 360, 226);
  QLinearGradient paper(front.topLeft(), front.bottomLeft());
  paper.setColorAt(0, berry);
  paper.setColorAt(1, berry.darker(118));
  g.setPen(outline_pen(11));
  g.setBrush(paper);
  // Painted over the character. The front starts at y 366, just below the character's origin at
  // 356, so the face stays visible and the body's lower end at 516 is hidden.
  g.drawRoundedRect(front, 14, 14);
  g.setPen(Qt::NoPen);
  g.setBrush(gold);
  g.drawRect(QRectF(front.center().x() - 22, front.top() + 6, 44, front.height() - 12));
  g.setBrush(QColor(255, 255, 255, 60));
  g.drawRect(QRectF(front.left() + 6, front.top() + 6, front.width() - 12, 16));

  g.save();
  // Repeats the character's placing so that the hands line up with it. They land at about y 369,
  // right on the box's rim, and must come after the front.
  place(g, QPointF(318, 356), 3.2);
  draw_hand(g, {-44, 4});
  draw_hand(g, {44, 4});
  g.restore();

  const QColor confetti[] = {gold, teal, violet, berry};
  const QPointF bits[] = {{90, 120}, {540, 90}, {470, 40}, {150, 60}, {600, 230}, {60, 300}};
  // Each piece turns 37 degrees further than the one before, and the four colours repeat, so the
  // fifth piece is gold again.
  for (int i = 0; i < 6; ++i) {
    g.save();
    g.translate(bits[i]);
    g.rotate(i * 37.0);
    g.setPen(Qt::NoPen);
    g.setBrush(confetti[i % 4]);
    g.drawRoundedRect(QRectF(-9, -4, 18, 8), 3, 3);
    g.restore();
  }
}

// 6: lying relaxed beside a no-entry sign.
void resting(QPainter& g) {
  ground_shadow(g, QRectF(30, 318, 440, 48), 0.28);
  ground_shadow(g, QRectF(500, 344, 100, 22), 0.24);
  // The sign on its post.
  g.setPen(outline_pen(9));
  g.setBrush(QColor(0x9a, 0xa3, 0xb0));
  g.drawRoundedRect(QRectF(540, 160, 20, 192), 8, 8);
  g.setBrush(QColor(0xe6, 0x3b, 0x3b));
  // The disc is drawn after the post and hides its top end.
  g.drawEllipse(QPointF(550, 128), 70, 70);
  g.setPen(Qt::NoPen);
  g.setBrush(Qt::white);
  g.drawRoundedRect(QRectF(504, 115, 92, 26), 8, 8);

  // On its back on a cushion, hands folded on its belly.
  g.setPen(outline_pen(9));
  g.setBrush(QColor(0x6c, 0x8c, 0xff));
  g.drawRoundedRect(QRectF(40, 232, 120, 92), 36, 36);
  g.setPen(QPen(QColor(255, 255, 255, 90), 6, Qt::SolidLine, Qt::RoundCap));
  g.drawLine(QPointF(70, 252), QPointF(130, 252));
  g.save();
  // A turn of -90 degrees points the head to the left: its crown lands at about (138, 258), over
  // the cushion that spans 40 to 160. The hands come before the character so that it overlaps
  // them.
  place(g, QPointF(270, 258), 2.2, -90);
  draw_hand(g, {-44, -50});  // behind the head, the hands peeking out
  draw_hand(g, {44, -50});
  Character c;
  c.arms = false;
  c.eyes = Eyes::closed;
  c.mouth = Mouth::smile;
  draw_character(g, c);
  g.restore();
  // A small "z" drifting up.
  g.setPen(QPen(QColor(0x9a, 0xa3, 0xb0), 6, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
  g.setBrush(Qt::NoBrush);
  // Four points make each letter, and the second is smaller and higher, 16 wide against 26.
  g.drawPolyline(QPolygonF({QPointF(150, 44), QPointF(176, 44), QPointF(150, 70), QPointF(176, 70)}));
  g.drawPolyline(QPolygonF({QPointF(196, 14), QPointF(212, 14), QPointF(196, 30), QPointF(212, 30)}));
}

// 7: fallen head first, dazed: stuck upside down in a mound of earth.
void fallen(QPainter& g) {
  ground_shadow(g, QRectF(250, 1050, 760, 110), 0.3);
  g.save();
  // At 168 degrees the figure is 12 degrees short of fully upside down. The crown of the head
  // lands near (705, 1005), at the upper edge of the mound, which is painted later to lie in front
  // of it.
  place(g, QPointF(640, 700), 5.2, 168);
  Character c;
  c.left_hand = {-78, 26};
  c.right_hand = {80, 12};
  c.eyes = Eyes::dazed;
  c.mouth = Mouth::wobbly;
  draw_character(g, c);
  g.restore();
  // The mound the head went into.
  QPainterPath mound;
  mound.moveTo(330, 1110);
  mound.cubicTo(380, 1010, 470, 990, 560, 1006);
  mound.cubicTo(620, 985, 720, 990, 780, 1012);
  mound.cubicTo(860, 1000, 920, 1050, 940, 1110);
  mound.closeSubpath();
  // The gradient's ends are fixed to the mound's height, from y 990 near its top to its base at
  // 1110.
  QLinearGradient earth(0, 990, 0, 1110);
  earth.setColorAt(0, QColor(0x9c, 0x6b, 0x48));
  earth.setColorAt(1, QColor(0x6e, 0x46, 0x2c));
  g.setPen(outline_pen(12));
  g.setBrush(earth);
  g.drawPath(mound);
  g.setPen(Qt::NoPen);
  g.setBrush(QColor(0x5a, 0x38, 0x22));
  for (const QPointF& p : {QPointF(450, 1060), QPointF(610, 1040), QPointF(770, 1066), QPointF(540, 1086)})
    g.drawEllipse(p, 14, 9);
  g.setBrush(QColor(0x4c, 0xa8, 0x5a));
  // Each point is the root of one tuft, and all of its blades are offsets from it, so moving the
  // point moves the whole tuft.
  for (const QPointF& p : {QPointF(400, 1040), QPointF(860, 1046)}) {
    QPainterPath tuft;
    tuft.moveTo(p);
    tuft.quadTo(p + QPointF(-10, -40), p + QPointF(-22, -52));
    tuft.quadTo(p + QPointF(0, -30), p + QPointF(8, -60));
    tuft.quadTo(p + QPointF(10, -30), p + QPointF(30, -46));
    tuft.quadTo(p + QPointF(14, -20), p + QPointF(16, 0));
    tuft.closeSubpath();
    g.drawPath(tuft);
  }
  // Stars going round above the mound.
  QPainterPath orbit;
  // The three stars below are set by hand close to this ellipse. Moving or resizing it means
  // moving them too.
  orbit.addEllipse(QPointF(640, 880), 300, 64);
  g.setPen(QPen(QColor(0xff, 0xc8, 0x4a, 130), 7, Qt::DashLine, Qt::RoundCap));
  g.setBrush(Qt::NoBrush);
  g.drawPath(orbit);
  star(g, {352, 890}, 44, gold, -8);
  star(g, {920, 860}, 38, gold, 14);
  star(g, {720, 820}, 26, gold, 4);
}

// Natural sizes of the poses; each is drawn in its own and scaled to the canvas.
constexpr QSizeF natural[] = {{827, 809}, {554, 640}, {614, 640}, {581, 640},
                              {640, 543}, {640, 607}, {640, 379}, {1254, 1254}};

}  // namespace

void draw_mascot_pose(QPainter& g, QSizeF size, int pose) {
  // An unknown pose falls back to the first one. This has to happen before `natural` is indexed,
  // which has entries for 0 to 7 only.
  if (pose < 0 || pose > 7) pose = 0;
  g.save();
  g.setRenderHint(QPainter::Antialiasing);
  // Width and height are scaled separately, so a canvas with other proportions stretches the
  // picture. Pose 0 on a canvas 827 wide and 809 high is drawn at exactly its own size.
  g.scale(size.width() / natural[pose].width(), size.height() / natural[pose].height());
  switch (pose) {
    case 0:
      cheering(g);
      break;
    case 1:
      guarding(g);
      break;
    case 2:
      painting(g);
      break;
    case 3:
      listening(g);
      break;
    case 4:
      teaching(g);
      break;
    case 5:
      gifting(g);
      break;
    case 6:
      resting(g);
      break;
    // After the check above only 7 can get here. A new pose needs a case, a natural size and a
    // wider range check.
    default:
      fallen(g);
      break;
  }
  g.restore();
}

}  // namespace tegul::brand::art
