/*
 * Value types for layout and drawing arithmetic, in floats with y growing downwards; every
 * operation returns a new value and leaves its operands alone. Sizing starts from a Limits range,
 * which is narrowed by lengths, caps and padding, and resolve then turns one Length per axis plus
 * the content's own size into a final Size. align_offset gives the shift that places content
 * within leftover room. Transformation carries points between a scaled, shifted space and its
 * outer space, in both directions.
 */
#pragma once
// Plain geometry and layout values shared by every part of the toolkit.

#include <algorithm>
#include <cstdint>
#include <limits>

namespace tk {

inline constexpr float infinite = std::numeric_limits<float>::infinity();

struct Point {
  float x = 0, y = 0;
  friend bool operator==(const Point&, const Point&) = default;
};

struct Vector {
  float x = 0, y = 0;
  friend bool operator==(const Vector&, const Vector&) = default;
  Vector operator+(Vector o) const { return {x + o.x, y + o.y}; }
  Vector operator-() const { return {-x, -y}; }
};

inline Point operator+(Point p, Vector v) { return {p.x + v.x, p.y + v.y}; }
inline Point operator-(Point p, Vector v) { return {p.x - v.x, p.y - v.y}; }
// The difference of two points is a displacement, not a position; adding two points does not
// compile.
inline Vector operator-(Point a, Point b) { return {a.x - b.x, a.y - b.y}; }

struct Size {
  float width = 0, height = 0;
  friend bool operator==(const Size&, const Size&) = default;
  Size expand(float w, float h) const { return {width + w, height + h}; }
};

struct Rect {
  float x = 0, y = 0, width = 0, height = 0;
  friend bool operator==(const Rect&, const Rect&) = default;

  static Rect from(Point p, Size s) { return {p.x, p.y, s.width, s.height}; }
  Point position() const { return {x, y}; }
  Size size() const { return {width, height}; }
  Point center() const { return {x + width / 2, y + height / 2}; }
  float right() const { return x + width; }
  float bottom() const { return y + height; }
  // Left and top edges count as inside, right and bottom do not, so a point on the border shared
  // by two neighbours belongs to only one of them.
  bool contains(Point p) const { return p.x >= x && p.x < x + width && p.y >= y && p.y < y + height; }
  // Strict comparisons: rectangles that only touch along an edge do not intersect.
  bool intersects(const Rect& o) const {
    return x < o.right() && o.x < right() && y < o.bottom() && o.y < bottom();
  }
  // Disjoint inputs give zero extent, not negative: spans 0..10 and 20..30 yield x 20 and width 0.
  // The position is then not meaningful, so test the result with empty().
  Rect intersection(const Rect& o) const {
    float l = std::max(x, o.x), t = std::max(y, o.y);
    float r = std::min(right(), o.right()), b = std::min(bottom(), o.bottom());
    return {l, t, std::max(0.f, r - l), std::max(0.f, b - t)};
  }
  // The smallest rectangle holding both; an empty one adds nothing.
  Rect unite(const Rect& o) const {
    // The argument is tested first, so when both are empty this rectangle comes back unchanged.
    if (o.width <= 0 || o.height <= 0) return *this;
    if (width <= 0 || height <= 0) return o;
    float l = std::min(x, o.x), t = std::min(y, o.y);
    return {l, t, std::max(right(), o.right()) - l, std::max(bottom(), o.bottom()) - t};
  }
  bool empty() const { return width <= 0 || height <= 0; }
  // Edges are inclusive here, unlike the point test, so a rectangle contains itself.
  bool contains(const Rect& o) const { return o.x >= x && o.y >= y && o.right() <= right() && o.bottom() <= bottom(); }
  Rect translate(Vector v) const { return {x + v.x, y + v.y, width, height}; }
  // A negative d insets and is not clamped: width 10 with d = -6 becomes -2, which empty() reports
  // as empty.
  Rect expand(float d) const { return {x - d, y - d, width + 2 * d, height + 2 * d}; }
};

// Insets in the order top, right, bottom, left.
struct Padding {
  float top = 0, right = 0, bottom = 0, left = 0;
  constexpr Padding() = default;
  constexpr Padding(float all) : top(all), right(all), bottom(all), left(all) {}
  // Vertical comes first: Padding(4, 8) puts 4 at top and bottom, 8 at left and right.
  constexpr Padding(float vertical, float horizontal)
      : top(vertical), right(horizontal), bottom(vertical), left(horizontal) {}
  constexpr Padding(float t, float r, float b, float l) : top(t), right(r), bottom(b), left(l) {}
  float horizontal() const { return left + right; }
  float vertical() const { return top + bottom; }
  friend bool operator==(const Padding&, const Padding&) = default;
};

// How much room an element asks for along one axis.
struct Length {
  enum class Kind : std::uint8_t { Shrink, Fill, FillPortion, Fixed };
  Kind kind = Kind::Shrink;
  float value = 0;        // pixels, for Fixed
  std::uint16_t portion = 0;  // shares, for Fill (1) and FillPortion (n)

  static constexpr Length shrink() { return {}; }
  static constexpr Length fill() { return {Kind::Fill, 0, 1}; }
  static constexpr Length fill_portion(std::uint16_t n) { return {Kind::FillPortion, 0, n}; }
  static constexpr Length fixed(float px) { return {Kind::Fixed, px, 0}; }
  constexpr Length() = default;
  // Not explicit, so a bare number passed where a Length is expected means fixed pixels.
  constexpr Length(float px) : kind(Kind::Fixed), value(px) {}
  constexpr Length(Kind k, float v, std::uint16_t p) : kind(k), value(v), portion(p) {}

  bool is_fill() const { return kind == Kind::Fill || kind == Kind::FillPortion; }
  std::uint16_t fill_factor() const { return is_fill() ? portion : 0; }
  // Compares the kind too, so fill() and fill_portion(1) are unequal although both have a fill
  // factor of 1.
  friend bool operator==(const Length&, const Length&) = default;
};

enum class Alignment : std::uint8_t { Start, Center, End };

// Negative when the content is larger than the space: 140 centred in 100 gives -20, an equal
// overhang at both ends.
inline float align_offset(Alignment a, float space, float content) {
  switch (a) {
    case Alignment::Start: return 0;
    case Alignment::Center: return (space - content) / 2;
    case Alignment::End: return space - content;
  }
  return 0;
}

// The minimum and maximum size an element may take.
struct Limits {
  Size min{}, max{infinite, infinite};
  friend bool operator==(const Limits&, const Limits&) = default;

  static Limits none() { return {}; }
  static Limits exactly(Size s) { return {s, s}; }

  // A fixed length pins that side (within the limits); others leave it be.
  Limits width(Length w) const { return fix(w, &Size::width); }
  Limits height(Length h) const { return fix(h, &Size::height); }
  Limits max_width(float w) const {
    Limits l = *this;
    // The cap never goes below the minimum: with a range of 50..200, a cap of 30 gives 50..50.
    l.max.width = std::max(l.min.width, std::min(l.max.width, w));
    return l;
  }
  Limits max_height(float h) const {
    Limits l = *this;
    l.max.height = std::max(l.min.height, std::min(l.max.height, h));
    return l;
  }
  Limits shrink(const Padding& p) const {
    // Both ends lose the padding and stop at zero; an infinite maximum stays infinite under finite
    // padding.
    Limits l = *this;
    l.min.width = std::max(0.f, l.min.width - p.horizontal());
    l.min.height = std::max(0.f, l.min.height - p.vertical());
    l.max.width = std::max(0.f, l.max.width - p.horizontal());
    l.max.height = std::max(0.f, l.max.height - p.vertical());
    return l;
  }
  // Drops the minimum, so content may be smaller than the parent.
  Limits loose() const { return {{}, max}; }
  Limits fix(Length len, float Size::*side) const {
    Limits l = *this;
    // Minimum and maximum become the same value: fixed(150) within 10..100 gives 100..100. The
    // inner std::max keeps the upper bound from falling below the lower, which std::clamp
    // requires.
    if (len.kind == Length::Kind::Fixed) l.min.*side = l.max.*side = std::clamp(len.value, min.*side, std::max(min.*side, max.*side));
    return l;
  }
  Size clamp(Size s) const {
    return {std::clamp(s.width, min.width, std::max(min.width, max.width)),
            std::clamp(s.height, min.height, std::max(min.height, max.height))};
  }
  // The final size for the given lengths, with the content's own size for Shrink.
  Size resolve(Length w, Length h, Size intrinsic) const {
    auto axis = [](Length len, float lo, float hi, float content) {
      switch (len.kind) {
        case Length::Kind::Fixed: return std::clamp(len.value, lo, std::max(lo, hi));
        case Length::Kind::Fill:
        case Length::Kind::FillPortion:
          // With no upper bound there is nothing to fill, so the content's size is used, raised to
          // the minimum. Portions are not divided here; both fill kinds take the whole maximum.
          return hi == infinite ? std::max(lo, content) : hi;
        case Length::Kind::Shrink: return std::clamp(content, lo, std::max(lo, hi));
      }
      return content;
    };
    return {axis(w, min.width, max.width, intrinsic.width),
            axis(h, min.height, max.height, intrinsic.height)};
  }
};

// A 2-D affine transform limited to scale and translation, which is all the
// toolkit's widgets use.
struct Transformation {
  float scale = 1;
  Vector translation{};
  static Transformation translate(Vector v) { return {1, v}; }
  // Scale by s about the given point.
  static Transformation scale_about(float s, Point origin) {
    // Chosen so that the origin maps to itself: s = 2 about x = 10 gives a translation of -10, and
    // 10 * 2 - 10 = 10.
    return {s, {origin.x * (1 - s), origin.y * (1 - s)}};
  }
  Point apply(Point p) const { return {p.x * scale + translation.x, p.y * scale + translation.y}; }
  // Undoes apply in reverse order, translation first; the scale must not be zero.
  Point invert(Point p) const { return {(p.x - translation.x) / scale, (p.y - translation.y) / scale}; }
  // This transformation acts first, then outer. Moving by 5 and then scaling by 2 gives scale 2
  // and translation 10, so x = 1 lands on 12; the opposite order would give 7.
  Transformation then(const Transformation& outer) const {
    return {scale * outer.scale,
            {translation.x * outer.scale + outer.translation.x,
             translation.y * outer.scale + outer.translation.y}};
  }
};

}  // namespace tk
