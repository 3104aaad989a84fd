/*
 * Turns a few base colours into everything a theme paints with, and parses colours and gradients
 * along the way. A Theme derives its extended palette once, in its constructor, from the palette
 * it is given. That derivation judges dark or light by the background's luminance, mixes weaker
 * and stronger variants, and picks black or white text for the mixed colours. Text scale is kept
 * apart from colour and alone feeds the layout key.
 */
#include "tk/theme.hpp"

#include <algorithm>
#include <cstring>

namespace tk {

namespace {

int hex_digit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

float luminance(Color c) { return 0.2126f * c.r + 0.7152f * c.g + 0.0722f * c.b; }

Color readable_on(Color c) { return luminance(c) > 0.5f ? Color::black() : Color::white(); }

ExtendedPalette::Family family(Color base, Color background, bool dark) {
  Color weak = base.mixed(background, 0.4f);
  // Strong moves away from the usual background: lighter on a dark theme, darker on a light one.
  Color strong = dark ? base.mixed(Color::white(), 0.1f) : base.mixed(Color::black(), 0.1f);
  return {{base, readable_on(base)}, {weak, readable_on(weak)}, {strong, readable_on(strong)}};
}

}  // namespace

std::optional<Color> Color::parse(const char* hex) {
  if (!hex || hex[0] != '#') return std::nullopt;
  std::size_t n = std::strlen(hex + 1);
  int v[8];
  // Reads at most eight digits to stay inside v; longer strings match no accepted length below and
  // give nullopt.
  for (std::size_t i = 0; i < n && i < 8; ++i) {
    v[i] = hex_digit(hex[1 + i]);
    if (v[i] < 0) return std::nullopt;
  }
  // Multiplying by 17 doubles a digit: 8 becomes 136, which is 0x88, so #f80 equals #ff8800.
  if (n == 3) return Color::rgb8(v[0] * 17, v[1] * 17, v[2] * 17);
  if (n == 6 || n == 8) {
    auto byte = [&](int i) { return static_cast<std::uint8_t>(v[2 * i] * 16 + v[2 * i + 1]); };
    return Color::rgb8(byte(0), byte(1), byte(2), n == 8 ? byte(3) / 255.f : 1.f);
  }
  return std::nullopt;
}

Gradient& Gradient::add_stop(float offset, Color color) {
  // Written as a negated range so that NaN is refused too.
  if (!(offset >= 0 && offset <= 1)) return *this;
  // Takes the first free slot and does not sort. Once all slots are filled, a further stop is
  // dropped silently.
  for (auto& s : stops) {
    if (!s) {
      s = Stop{offset, color};
      break;
    }
  }
  return *this;
}

ExtendedPalette ExtendedPalette::generate(const Palette& p) {
  ExtendedPalette e;
  e.is_dark = luminance(p.background) < 0.5f;
  // A fully transparent background is replaced by plain black or white, so the mixes below have a
  // real colour to start from. The choice still follows the original colour's luminance.
  Color bg = p.background.a == 0 ? (e.is_dark ? Color::black() : Color::white()) : p.background;
  Color bg_weak = bg.mixed(p.text, 0.15f), bg_strong = bg.mixed(p.text, 0.4f);
  e.background = {{bg, p.text}, {bg_weak, readable_on(bg_weak)}, {bg_strong, readable_on(bg_strong)}};
  e.primary = family(p.primary, bg, e.is_dark);
  e.success = family(p.success, bg, e.is_dark);
  e.warning = family(p.warning, bg, e.is_dark);
  e.danger = family(p.danger, bg, e.is_dark);
  return e;
}

Theme::Theme(std::string name, Palette palette)
    : name_(std::move(name)), palette_(palette), extended_(ExtendedPalette::generate(palette)) {}

Theme& Theme::set_text_scale(float scale) {
  // Only NaN differs from itself; it becomes 1, because clamp would let it through.
  text_scale_ = scale == scale ? std::clamp(scale, 0.25f, 4.f) : 1.f;
  return *this;
}

// Depends on the text scale alone, so themes that differ only in colours share a key. XOR with a
// constant keeps different bit patterns different.
std::uint64_t Theme::layout_key() const {
  std::uint32_t bits;
  std::memcpy(&bits, &text_scale_, sizeof bits);
  return 0x9e3779b97f4a7c15ull ^ bits;
}

Theme Theme::dark() {
  return Theme("Dark", {Color::rgb8(0x20, 0x22, 0x25), Color::rgb8(0xf0, 0xf0, 0xf0),
                        Color::rgb8(0x5e, 0x7c, 0xe2), Color::rgb8(0x12, 0x66, 0x4f),
                        Color::rgb8(0xff, 0xc1, 0x4e), Color::rgb8(0xc3, 0x42, 0x3f)});
}

Theme Theme::light() {
  return Theme("Light", {Color::white(), Color::black(), Color::rgb8(0x5e, 0x7c, 0xe2),
                         Color::rgb8(0x12, 0x66, 0x4f), Color::rgb8(0xff, 0xc1, 0x4e),
                         Color::rgb8(0xc3, 0x42, 0x3f)});
}

}  // namespace tk
