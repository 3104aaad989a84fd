#pragma once
// Colours, gradients and the looks that styles are built from.

#include <array>
#include <cstdint>
#include <optional>
#include <variant>

namespace tk {

// Linear RGBA, each channel in 0..1.
struct Color {
  float r = 0, g = 0, b = 0, a = 1;

  static constexpr Color rgb8(std::uint8_t r, std::uint8_t g, std::uint8_t b, float a = 1) {
    return {r / 255.f, g / 255.f, b / 255.f, a};
  }
  static constexpr Color transparent() { return {0, 0, 0, 0}; }
  static constexpr Color black() { return {0, 0, 0, 1}; }
  static constexpr Color white() { return {1, 1, 1, 1}; }
  constexpr Color with_alpha(float alpha) const { return {r, g, b, alpha}; }
  // Red, green and blue moved the fraction t of the way to white
  // (lightened) or to black (darkened); alpha stays.
  constexpr Color lightened(float t) const { return {r + (1 - r) * t, g + (1 - g) * t, b + (1 - b) * t, a}; }
  constexpr Color darkened(float t) const { return {r * (1 - t), g * (1 - t), b * (1 - t), a}; }
  // The colour the fraction t of the way from this one to another, alpha included.
  constexpr Color mixed(Color to, float t) const {
    return {r + (to.r - r) * t, g + (to.g - g) * t, b + (to.b - b) * t, a + (to.a - a) * t};
  }
  // Parses "#rgb", "#rrggbb" or "#rrggbbaa"; nothing for anything else.
  static std::optional<Color> parse(const char* hex);
  friend bool operator==(const Color&, const Color&) = default;
};


// A linear gradient. The angle is in radians and follows the usual CSS
// reading: 0 runs from bottom to top, pi/2 from left to right, pi from top to
// bottom.
struct Gradient {
  struct Stop {
    float offset = 0;
    Color color;
    friend bool operator==(const Stop&, const Stop&) = default;
  };
  static constexpr std::size_t max_stops = 8;

  float angle = 0;
  std::array<std::optional<Stop>, max_stops> stops{};

  explicit Gradient(float radians = 0) : angle(radians) {}
  // Adds a stop; offsets outside 0..1 and stops beyond the eighth are ignored.
  Gradient& add_stop(float offset, Color color);
  friend bool operator==(const Gradient&, const Gradient&) = default;
};

using Background = std::variant<Color, Gradient>;

// Corner radii in the order top-left, top-right, bottom-right, bottom-left.
struct Radius {
  float top_left = 0, top_right = 0, bottom_right = 0, bottom_left = 0;
  constexpr Radius() = default;
  constexpr Radius(float all) : top_left(all), top_right(all), bottom_right(all), bottom_left(all) {}
  constexpr Radius(float tl, float tr, float br, float bl)
      : top_left(tl), top_right(tr), bottom_right(br), bottom_left(bl) {}
  bool is_zero() const { return top_left == 0 && top_right == 0 && bottom_right == 0 && bottom_left == 0; }
  friend bool operator==(const Radius&, const Radius&) = default;
};

struct Border {
  Color color = Color::transparent();
  float width = 0;
  Radius radius{};
  friend bool operator==(const Border&, const Border&) = default;
};

struct Shadow {
  Color color = Color::transparent();
  float offset_x = 0, offset_y = 0;
  float blur_radius = 0;
  friend bool operator==(const Shadow&, const Shadow&) = default;
};

}  // namespace tk
