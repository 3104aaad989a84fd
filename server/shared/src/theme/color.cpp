/*
 * Parses hex colours and measures how well two of them contrast. Each channel is made linear, the
 * three are weighted into a luminance, and contrast_ratio compares the two luminances.
 */
#include "theme/color.hpp"

#include <cmath>

#include "models/unicode.hpp"

namespace tegul::theme {
namespace {

using models::hex_digit_value;

double linear(std::uint8_t channel) {
    double s = channel / 255.0;
    return s <= 0.03928 ? s / 12.92 : std::pow((s + 0.055) / 1.055, 2.4);
}

double luminance(Rgb8 c) {
    return (0.2126 * linear(c.r) + 0.7152 * linear(c.g)) + 0.0722 * linear(c.b);
}

}  // namespace

std::optional<Rgb8> parse_hex_color(std::string_view text) {
    if (text.size() != 7 || text[0] != '#') return std::nullopt;
    std::uint8_t channels[3];
    for (int i = 0; i < 3; ++i) {
        int high = hex_digit_value(text[1 + 2 * i]);
        int low = hex_digit_value(text[2 + 2 * i]);
        if (high < 0 || low < 0) return std::nullopt;
        // "ff" gives 15 * 16 + 15 = 255.
        channels[i] = static_cast<std::uint8_t>(high * 16 + low);
    }
    return Rgb8{channels[0], channels[1], channels[2]};
}

double contrast_ratio(Rgb8 a, Rgb8 b) {
    double la = luminance(a);
    double lb = luminance(b);
    double lighter = la > lb ? la : lb;
    double darker = la > lb ? lb : la;
    // White on black gives 1.05 / 0.05 = 21, and equal colours give 1. The added 0.05 also keeps
    // the divisor above zero.
    return (lighter + 0.05) / (darker + 0.05);
}

}  // namespace tegul::theme
