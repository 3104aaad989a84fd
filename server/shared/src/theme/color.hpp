#pragma once
// Colours written "#RRGGBB" and their WCAG 2.0 contrast.

#include <cstdint>
#include <optional>
#include <string_view>

namespace tegul::theme {

struct Rgb8 {
    std::uint8_t r = 0;
    std::uint8_t g = 0;
    std::uint8_t b = 0;

    // Red in the lowest byte.
    std::uint32_t packed() const { return r | (g << 8) | (b << 16); }
    static Rgb8 from_packed(std::uint32_t v) {
        return {static_cast<std::uint8_t>(v), static_cast<std::uint8_t>(v >> 8), static_cast<std::uint8_t>(v >> 16)};
    }
    friend bool operator==(const Rgb8&, const Rgb8&) = default;
};

// "#" and exactly six hexadecimal digits of either case; nothing else.
std::optional<Rgb8> parse_hex_color(std::string_view text);
// From 1.0 to 21.0, symmetric in its arguments.
double contrast_ratio(Rgb8 a, Rgb8 b);

}  // namespace tegul::theme
