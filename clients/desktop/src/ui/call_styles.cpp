#include "ui/call_styles.hpp"

#include <array>
#include <numbers>

#include "ui/style_parts.hpp"

namespace tegul::ui {

using namespace parts;

namespace {

struct Backdrop {
  std::uint32_t first, second;
};
// Graphite, black, orange, green, blue, purple, sunset and aurora.
constexpr std::array<Backdrop, 8> backdrops{{{0x2c343c, 0x2c343c},
                                             {0x0c0e11, 0x0c0e11},
                                             {0xe86028, 0xe86028},
                                             {0x26543e, 0x26543e},
                                             {0x205c8c, 0x205c8c},
                                             {0x5c3478, 0x5c3478},
                                             {0xfa8c46, 0x78346e},
                                             {0x28a096, 0x303482}}};
constexpr float swatch_radius = 7;

}  // namespace

tk::ContainerStyleFn backdrop_swatch_style(std::uint8_t backdrop) {
  const Backdrop b = backdrops[backdrop % backdrops.size()];
  return [b](const tk::Theme&, tk::ContainerStatus) {
    tk::Gradient gradient(std::numbers::pi_v<float>);
    gradient.add_stop(0, rgb(b.first)).add_stop(1, rgb(b.second));
    return box(gradient, corners(swatch_radius));
  };
}

tk::ContainerStyle effect_dot_style(const tk::Theme& theme, tk::ContainerStatus) {
  return box(accent_of(theme), edge(colors_of(theme).panel(), 2, 6));
}

tk::ContainerStyle segment_divider_style(const tk::Theme&, tk::ContainerStatus) {
  return box(tk::Color{0.5f, 0.5f, 0.5f, 0.35f}, corners(0));
}

}  // namespace tegul::ui
