#pragma once
// The kinds of picture a theme or a saved background may be, and how a
// background fills the window.

#include <cstdint>
#include <string_view>

namespace tegul::theme {

enum class ImageKind : std::uint8_t { png = 0, jpeg = 1, gif = 2, webp = 3 };

enum class BackgroundFit : std::uint8_t { cover, contain };

// "contain" is contain; any other text, the empty one for none, is cover.
constexpr BackgroundFit background_fit_of(std::string_view text) {
    return text == "contain" ? BackgroundFit::contain : BackgroundFit::cover;
}

}  // namespace tegul::theme
