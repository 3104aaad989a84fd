/*
 * Folds typed values into one running 64-bit hash: each overload breaks its value down until it
 * reaches the integer one, and returns the hasher so that calls chain.
 */
#pragma once
// The hash the display list keys its commands by, mixed in order; the
// damage mixes places into it the same way.

#include <cstdint>
#include <cstring>
#include <variant>

#include "tk/color.hpp"
#include "tk/painter.hpp"

namespace tk {

struct Hasher {
  std::uint64_t h = 0xcbf29ce484222325ull;
  Hasher& mix(std::uint64_t v) {
    h = (h ^ v) * 0x100000001b3ull;
    h ^= h >> 29;
    return *this;
  }
  Hasher& mix(float v) {
    std::uint32_t bits;
    // Floats are keyed by their bits, so 0 and -0 hash differently though they compare equal.
    std::memcpy(&bits, &v, sizeof bits);
    return mix(std::uint64_t(bits));
  }
  Hasher& mix(Point p) { return mix(p.x).mix(p.y); }
  Hasher& mix(Rect r) { return mix(r.x).mix(r.y).mix(r.width).mix(r.height); }
  Hasher& mix(Color c) { return mix(c.r).mix(c.g).mix(c.b).mix(c.a); }
  Hasher& mix(const Radius& r) { return mix(r.top_left).mix(r.top_right).mix(r.bottom_right).mix(r.bottom_left); }
  Hasher& mix(const Background& bg) {
    if (auto* c = std::get_if<Color>(&bg)) return mix(*c);
    auto& g = std::get<Gradient>(bg);
    // The 7 marks a gradient; it is typed because a plain int would be ambiguous between the
    // integer and float overloads.
    mix(std::uint64_t{7}).mix(g.angle);
    for (auto& s : g.stops)
      if (s) mix(s->offset).mix(s->color);
    return *this;
  }
  Hasher& mix(const Path& path) {
    for (auto& s : path.segments()) {
      mix(std::uint64_t(s.kind));
      for (auto& p : s.points) mix(p);
    }
    return *this;
  }
};

}  // namespace tk
