#pragma once
// The program's own pictures, drawn from shapes at build time: the mascot
// in its eight poses, the logo in its seven colour collections, the small
// icons and the login backdrop. Nothing here comes from elsewhere.

#include <QColor>
#include <QImage>
#include <QPainter>
#include <QPainterPath>

namespace tegul::brand::art {

// The mascot's colours.
namespace ink {
inline const QColor body(0xfc, 0x6a, 0x2e);
inline const QColor body_light(0xff, 0x8f, 0x52);
inline const QColor body_dark(0xd9, 0x4a, 0x16);
inline const QColor belly(0xff, 0xe4, 0xcc);
inline const QColor outline(0x4a, 0x1e, 0x0c);
inline const QColor face(0x1a, 0x12, 0x10);
inline const QColor blush(0xff, 0x7d, 0x8c, 150);
inline const QColor inner_ear(0xff, 0xb3, 0x9a);
inline const QColor paper(0xff, 0xfb, 0xf5);
}  // namespace ink

enum class Eyes { open, happy, closed, dazed, looking_right };
enum class Mouth { smile, open, calm, wobbly };

// How the character stands: where its hands are (in its own frame, where
// the body spans x -52..52 and y -60..50 with the feet below), its face,
// and whether its feet show.
struct Character {
  QPointF left_hand{-60, 22};
  QPointF right_hand{60, 22};
  Eyes eyes = Eyes::open;
  Mouth mouth = Mouth::smile;
  bool feet = true;
  bool arms = true;              // false: the pose draws the hands itself
  bool left_arm_behind = false;  // drawn before the body
  bool right_arm_behind = false;
};

// Draws the character in its own frame (use the painter's transform to
// place and size it): the body spans x -53..53 and y -60..50, the ears reach
// y -80 and the feet y 61, so it stands about 140 units tall.
void draw_character(QPainter& g, const Character& c);
// An arm from a shoulder to a hand, and a hand alone, in the same frame.
void draw_arm(QPainter& g, QPointF shoulder, QPointF hand);
void draw_hand(QPainter& g, QPointF at);

// A pose 0..7 filling a canvas of the given size (transparent outside).
void draw_mascot_pose(QPainter& g, QSizeF size, int pose);

// The logo of a collection 0..6 on a square canvas of `size` pixels; small
// sizes get a simplified face that stays legible.
void draw_logo(QPainter& g, qreal size, int collection);

// The login backdrop on a canvas of the given size.
void draw_backdrop(QPainter& g, QSizeF size);

// A soft elliptical shadow on the ground.
void ground_shadow(QPainter& g, QRectF r, qreal alpha);

}  // namespace tegul::brand::art
