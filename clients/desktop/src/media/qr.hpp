#pragma once
// QR codes: a text drawn as an opaque RGBA square with a quiet zone of four
// modules, dark modules in (22, 25, 29) and light ones white.

#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

namespace tegul::media {

enum class QrLevel : std::uint8_t { low, medium, quartile, high };

struct QrImage {
  std::uint32_t side = 0;  // pixels
  std::vector<std::uint8_t> rgba;
};

// The smallest symbol that holds the text at that level, in the most compact
// modes the text allows; nothing when no symbol holds it.
std::optional<QrImage> qr_image(std::string_view text, std::uint32_t module_size, QrLevel level);

}  // namespace tegul::media
