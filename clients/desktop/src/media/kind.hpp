#pragma once
// What an attachment is, as its content type or file name tells.

#include <cstdint>

namespace tegul::media {

enum class MediaKind : std::uint8_t { image, video, other };

}  // namespace tegul::media
