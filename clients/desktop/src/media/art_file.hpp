#pragma once
// Files picked for a server's custom emoji and stickers: the name proposed
// from the file's name, and the checks of size, type and sides before the
// upload, which give the MIME type the file is sent with.

#include <cstdint>
#include <string>
#include <string_view>

#include "media/profile_art.hpp"

namespace tegul::media {

struct ArtFileLimits {
  std::uint64_t max_bytes = 0;
  std::uint32_t min_side = 0;
  std::uint32_t max_side = 0;
};
inline constexpr ArtFileLimits emoji_file_limits{262'144, 16, 128};
inline constexpr ArtFileLimits sticker_file_limits{524'288, 32, 320};

struct CheckedArtFile {
  std::string file_name;
  SharedBytes bytes;  // unchanged
  std::string mime;
  std::uint32_t width = 0;
  std::uint32_t height = 0;
};

// 2 to 32 characters of a-z, 0-9 and "_" from the file name (its last path
// component, without the extension).
std::string art_name_from_file_name(std::string_view file_name);

// Size, signature and sides against the emoji or sticker limits; the pixels
// are not decoded.
Outcome<CheckedArtFile> check_art_file(std::string file_name, SharedBytes bytes, bool sticker);

// The MIME type of a PNG, JPEG, GIF or WebP signature; empty for others.
std::string_view art_mime_type(Bytes bytes);

}  // namespace tegul::media
