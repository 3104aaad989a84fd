/*
 * Fills a frame with a repeated tile of small stroked drawings. Each drawing function returns
 * paths in its own 24-unit box, a table places and scales them in the tile, and the tile is
 * recorded once and replayed at every grid step. The recording and its colour live in statics
 * shared by all calls, so only a change of ink colour causes the paths to be built again.
 */
#include "ui/doodles.hpp"

#include <cmath>
#include <numbers>
#include <vector>

#include "ui/colors.hpp"
#include "ui/palette.hpp"

namespace tegul::ui {
namespace {

using tk::Path;
using tk::Point;

constexpr float pi = std::numbers::pi_v<float>;
constexpr float ink_opacity = 0.09f;
constexpr float line_width = 1.6f;

// The drawings of one tile, each in a box of 24 units.
std::vector<Path> bubble() {
  // The body ends at y 16 (3 + 13), where the tail starts and ends; the tail stays open because
  // the body's edge closes it.
  return {Path().rounded_rectangle({2, 3, 20, 13}, tk::Radius(4)),
          Path().move_to({7, 16}).line_to({5, 21}).line_to({11, 16})};
}
std::vector<Path> heart() {
  // Starts at the bottom tip and returns to it, the right half mirroring the left about x 12.
  return {Path()
              .move_to({12, 20})
              .cubic_to({4, 14}, {2, 10}, {4, 6.5f})
              .cubic_to({6, 3.5f}, {10, 3.5f}, {12, 7})
              .cubic_to({14, 3.5f}, {18, 3.5f}, {20, 6.5f})
              .cubic_to({22, 10}, {20, 14}, {12, 20})
              .close()};
}
std::vector<Path> star() {
  Path p;
  for (int i = 0; i < 10; ++i) {
    // Ten points 36 degrees apart alternate between radius 10 and 4.2. The first angle is -90
    // degrees, which is up since y grows downwards: point 0 is at (12, 2.5), point 1 near (14.5,
    // 9.1).
    const float angle = -pi / 2 + static_cast<float>(i) * pi / 5;
    const float r = i % 2 ? 4.2f : 10;
    const Point at{12 + r * std::cos(angle), 12.5f + r * std::sin(angle)};
    if (i == 0) p.move_to(at);
    else p.line_to(at);
  }
  return {p.close()};
}
std::vector<Path> smile() {
  return {Path().circle({12, 12}, 9), Path().arc({12, 12.5f}, 5, 0.2f * pi, 0.8f * pi), Path().circle({9, 9.5f}, 0.6f),
          Path().circle({15, 9.5f}, 0.6f)};
}
std::vector<Path> note() {
  return {Path().move_to({9, 18}).line_to({9, 5}).line_to({19, 3}).line_to({19, 16}), Path().circle({7, 18}, 2),
          Path().circle({17, 16}, 2)};
}
std::vector<Path> plane() {
  return {Path().move_to({2, 11}).line_to({22, 3}).line_to({15, 21}).line_to({11, 13}).close(),
          Path().move_to({11, 13}).line_to({22, 3})};
}
std::vector<Path> squiggle() {
  return {Path().move_to({2, 12}).cubic_to({5, 6}, {8, 6}, {10, 12}).cubic_to({12, 18}, {15, 18}, {17, 12}).cubic_to(
      {19, 6}, {21, 7}, {22, 9})};
}
std::vector<Path> sparkle() {
  return {Path().move_to({12, 3}).line_to({12, 21}), Path().move_to({3, 12}).line_to({21, 12}),
          Path().move_to({7, 7}).line_to({9, 9}), Path().move_to({15, 15}).line_to({17, 17})};
}

struct Placed {
  // A function pointer keeps the table constexpr; the path vectors are made only when a tile is
  // recorded.
  std::vector<Path> (*drawing)();
  Point at;  // the box's top left in the tile
  float scale;
};
// Each box has to end inside the 240 tile, or its drawing may be cut at the seam. The lowest one,
// the star at y 212 with scale 0.7, ends at 212 + 24 * 0.7 = 228.8.
constexpr Placed tile_drawings[] = {
    {bubble, {14, 16}, 1.3f},    {star, {98, 8}, 1.0f},     {heart, {180, 30}, 1.1f}, {note, {52, 86}, 1.2f},
    {squiggle, {140, 96}, 1.2f}, {smile, {202, 128}, 1.0f}, {plane, {12, 160}, 1.2f}, {sparkle, {100, 170}, 0.8f},
    {heart, {168, 196}, 0.8f},   {star, {60, 212}, 0.7f},
};

void draw_tile(tk::paint::Frame& f, tk::Color ink) {
  for (const Placed& p : tile_drawings) {
    for (const Path& path : p.drawing()) {
      // The path is scaled before it is stroked, so the line is equally wide on small and large
      // drawings.
      f.stroke(path.transformed(tk::Transformation{p.scale, {p.at.x, p.at.y}}), tk::Stroke::round(ink, line_width));
    }
  }
}

}  // namespace

void draw_doodles(tk::paint::Frame& f, const tk::Theme& theme) {
  const tk::Color ink = scale_alpha(colors_of(theme).text_muted(), ink_opacity);
  // The recording of the tile, kept for the colour it was drawn in.
  static tk::Color recorded = tk::Color::transparent();
  // Holds one colour at a time, so two themes drawn in turn would record the tile anew at each
  // switch.
  static const tk::paint::Cache cache;
  // The cache has to be cleared before the draw below, or the tile would be replayed in the old
  // ink.
  if (!(recorded == ink)) {
    cache.clear();
    recorded = ink;
  }
  const tk::paint::Geometry tile = cache.draw({doodle_tile, doodle_tile}, [&](tk::paint::Frame& t) { draw_tile(t, ink); });
  // The last column and row usually run past the edge: at a width of 500 tiles start at 0, 240 and
  // 480, and the last would reach 720.
  f.with_clip({0, 0, f.width(), f.height()}, [&] {
    for (float y = 0; y < f.height(); y += doodle_tile) {
      for (float x = 0; x < f.width(); x += doodle_tile) {
        f.with_transform(tk::Transformation::translate({x, y}), [&] { f.draw(tile); });
      }
    }
  });
}

}  // namespace tegul::ui
