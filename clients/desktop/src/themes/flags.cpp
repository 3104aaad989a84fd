/*
 * Draws small language flags in code and keeps the finished pictures. Shapes are painted in order
 * onto a float canvas whose units are pixels, with supersampled edges and later shapes covering
 * earlier ones. The canvas is then turned into straight RGBA bytes, and finish rounds the corners
 * and darkens the rim on those bytes. language_flag_cached builds the known flags together on its
 * first call and shares them afterwards.
 */
#include "themes/flags.hpp"

#include <algorithm>
#include <cmath>
#include <mutex>

namespace tegul::themes {
namespace {

// 256 test points per pixel, so coverage moves in steps of 1/256.
constexpr int samples = 16;  // per side of a pixel
constexpr float stripe_7 = 16.0f / 7.0f;
constexpr float third = 35.0f / 6.0f;

// Three horizontal bands, each overlapping the next by half a pixel.
void three_bands(FlagCanvas& c, std::uint32_t top, std::uint32_t middle, std::uint32_t bottom) {
  // The overlap keeps the seams nearly opaque. In row 5 bands that merely touched would blend to
  // an alpha of about 0.79; with the extra half pixel it is about 0.94.
  c.fill_flag_rect(0, 0, 24, third, top);
  c.fill_flag_rect(0, 16.0f / 3.0f, 24, third, middle);
  c.fill_flag_rect(0, 32.0f / 3.0f, 24, third, bottom);
}

void draw(FlagCanvas& c, std::uint8_t language) {
  switch (language) {
    case 1:  // en
      // The last stripe reaches half a pixel below the flag, where fill cuts it off.
      for (int k = 0; k < 7; ++k) c.fill_flag_rect(0, k * stripe_7, 24, stripe_7 + 0.5f, k % 2 == 0 ? 0xB22234 : 0xFFFFFF);
      c.fill_flag_rect(0, 0, 10.8f, 64.0f / 7.0f, 0x3C3B6E);
      for (auto [x, y] : {std::pair{2.88f, 1.92f}, {6.72f, 1.92f}, {4.8f, 5.12f}, {2.88f, 8.0f}, {6.72f, 8.0f}}) {
        c.fill_flag_disc(x, y, 0.7f, 0xFFFFFF);
      }
      return;
    case 2:  // es
      c.fill_flag_rect(0, 0, 24, 4.5f, 0xAA151B);
      c.fill_flag_rect(0, 4, 24, 8.5f, 0xF1BF00);
      c.fill_flag_rect(0, 12, 24, 4.5f, 0xAA151B);
      return;
    case 3:  // ja
      c.fill_flag_rect(0, 0, 24, 16, 0xFFFFFF);
      c.fill_flag_disc(12, 8, 4.8f, 0xBC002D);
      return;
    case 4:  // ru
      return three_bands(c, 0xFFFFFF, 0x0039A6, 0xD52B1E);
    case 5:  // de
      return three_bands(c, 0x000000, 0xDD0000, 0xFFCE00);
    case 6:  // fr
      c.fill_flag_rect(0, 0, 8.5f, 16, 0x002395);
      c.fill_flag_rect(8, 0, 8.5f, 16, 0xFFFFFF);
      c.fill_flag_rect(16, 0, 8, 16, 0xED2939);
      return;
    // Also taken by 0 and by numbers with no case of their own.
    default:  // pt-BR
      c.fill_flag_rect(0, 0, 24, 16, 0x009C3B);
      c.fill_flag_polygon({{12, 1.92f}, {22.08f, 8}, {12, 14.08f}, {1.92f, 8}}, 0xFFDF00);
      c.fill_flag_disc(12, 8, 3.84f, 0x002776);
      return;
  }
}

// Rounded corners and a darker rim.
void finish(std::vector<std::uint8_t>& px) {
  // d is the distance from the pixel's centre to a rectangle inset by 2.5 on each side. Along a
  // straight edge d is 2, so alpha is kept; in the outermost corner pixel it is about 2.83, which
  // cuts an alpha of 255 to 43. The outer ring of pixels has its colour cut to three quarters, so
  // 255 becomes 191.
  for (std::uint32_t r = 0; r < flag_height; ++r) {
    for (std::uint32_t col = 0; col < flag_width; ++col) {
      float cy = r + 0.5f, cx = col + 0.5f;
      float dy = cy - std::clamp(cy, 2.5f, 13.5f);
      float dx = cx - std::clamp(cx, 2.5f, 21.5f);
      float d = std::sqrt(dx * dx + dy * dy);
      std::uint8_t* p = &px[(r * flag_width + col) * 4];
      if (r == 0 || r == flag_height - 1 || col == 0 || col == flag_width - 1 || d > 1.5f) {
        for (int i = 0; i < 3; ++i) p[i] = static_cast<std::uint8_t>(std::clamp(p[i] * 0.75f, 0.0f, 255.0f));
      }
      p[3] = static_cast<std::uint8_t>(std::clamp(p[3] * std::clamp(3.0f - d, 0.0f, 1.0f), 0.0f, 255.0f));
    }
  }
}

}  // namespace

FlagCanvas::FlagCanvas() : px_(flag_width * flag_height, {0, 0, 0, 0}) {}

// Tests sample centres against `inside` over the shape's bounding box, cut to the canvas, and
// blends by the share that hit. Colour is stored multiplied by coverage, on a scale of 0 to 255,
// while alpha runs from 0 to 1.
template <class Inside>
void FlagCanvas::fill(float x0, float y0, float x1, float y1, std::uint32_t rgb, Inside inside) {
  const float colour[3] = {float((rgb >> 16) & 0xFF), float((rgb >> 8) & 0xFF), float(rgb & 0xFF)};
  int first_col = std::max(0, int(std::floor(x0))), last_col = std::min(int(flag_width) - 1, int(std::ceil(x1)));
  int first_row = std::max(0, int(std::floor(y0))), last_row = std::min(int(flag_height) - 1, int(std::ceil(y1)));
  for (int r = first_row; r <= last_row; ++r) {
    for (int col = first_col; col <= last_col; ++col) {
      int hits = 0;
      for (int sy = 0; sy < samples; ++sy) {
        for (int sx = 0; sx < samples; ++sx) {
          hits += inside(col + (sx + 0.5f) / samples, r + (sy + 0.5f) / samples);
        }
      }
      float coverage = float(hits) / (samples * samples);
      if (coverage == 0) continue;
      auto& p = px_[r * flag_width + col];
      // What was there before shows through only where the new shape leaves the pixel uncovered.
      for (int i = 0; i < 3; ++i) p[i] = colour[i] * coverage + p[i] * (1 - coverage);
      p[3] = coverage + p[3] * (1 - coverage);
    }
  }
}

void FlagCanvas::fill_flag_rect(float x, float y, float width, float height, std::uint32_t rgb) {
  // Written as negations so that NaN sizes draw nothing either.
  if (!(width > 0) || !(height > 0)) return;
  fill(x, y, x + width, y + height, rgb,
       [&](float px, float py) { return px >= x && px < x + width && py >= y && py < y + height; });
}

void FlagCanvas::fill_flag_disc(float cx, float cy, float radius, std::uint32_t rgb) {
  if (!(radius > 0)) return;
  fill(cx - radius, cy - radius, cx + radius, cy + radius, rgb,
       [&](float px, float py) { return (px - cx) * (px - cx) + (py - cy) * (py - cy) <= radius * radius; });
}

// Uses the non-zero winding rule, so the points may run in either direction; the last point joins
// back to the first. Fewer than three points draw nothing.
void FlagCanvas::fill_flag_polygon(const std::vector<std::array<float, 2>>& points, std::uint32_t rgb) {
  if (points.size() < 3) return;
  float x0 = points[0][0], x1 = x0, y0 = points[0][1], y1 = y0;
  for (const auto& p : points) {
    x0 = std::min(x0, p[0]), x1 = std::max(x1, p[0]), y0 = std::min(y0, p[1]), y1 = std::max(y1, p[1]);
  }
  fill(x0, y0, x1, y1, rgb, [&](float px, float py) {
    int winding = 0;
    for (std::size_t i = 0; i < points.size(); ++i) {
      const auto& a = points[i];
      const auto& b = points[(i + 1) % points.size()];
      // The sign tells which side of the edge from a to b the sample lies on, so only edges on one
      // side of it are counted. The half-open comparisons on y let a corner shared by two edges
      // count once and leave out horizontal edges.
      float side = (b[0] - a[0]) * (py - a[1]) - (px - a[0]) * (b[1] - a[1]);
      if (a[1] <= py && b[1] > py && side > 0) ++winding;
      if (a[1] > py && b[1] <= py && side < 0) --winding;
    }
    return winding != 0;
  });
}

// A red of 255 at half coverage is stored as 127.5 with alpha 0.5, and comes out as 255 with alpha
// 128.
std::vector<std::uint8_t> FlagCanvas::pixels() const {
  std::vector<std::uint8_t> out(px_.size() * 4);
  for (std::size_t i = 0; i < px_.size(); ++i) {
    const auto& p = px_[i];
    std::uint8_t alpha = static_cast<std::uint8_t>(std::lround(std::clamp(p[3], 0.0f, 1.0f) * 255.0f));
    for (int c = 0; c < 3; ++c) {
      // The canvas holds colour already blended as if over nothing; straight
      // colour divides the coverage back out.
      float straight = p[3] > 0 ? p[c] / p[3] : 0.0f;
      out[i * 4 + c] = static_cast<std::uint8_t>(std::min(255L, std::lround(straight)));
    }
    out[i * 4 + 3] = alpha;
  }
  return out;
}

std::vector<std::uint8_t> language_flag_build(std::uint8_t language) {
  FlagCanvas canvas;
  draw(canvas, language);
  std::vector<std::uint8_t> px = canvas.pixels();
  // Runs on the straight bytes, so darkening the rim and fading the corners do not affect each
  // other.
  finish(px);
  return px;
}

ImageHandle language_flag_cached(std::uint8_t language) {
  // Built once, even if several threads make the first call together, and never freed. The index
  // is the language number.
  static const auto* flags = [] {
    auto* all = new std::array<ImageHandle, 7>();
    for (std::uint8_t l = 0; l < all->size(); ++l) (*all)[l] = make_image_handle(flag_width, flag_height, language_flag_build(l));
    return all;
  }();
  if (language < flags->size()) return (*flags)[language];
  // Numbers past the table get a newly built picture on each call, drawn as the default flag.
  return make_image_handle(flag_width, flag_height, language_flag_build(language));
}

}  // namespace tegul::themes
