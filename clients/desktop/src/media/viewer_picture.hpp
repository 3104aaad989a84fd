#pragma once
// The media viewer's pictures, in two decodes: first a copy fitted inside
// the largest area the viewer shows a picture in (a JPEG read at a reduced
// scale when that still covers it), so the picture appears soon, then, for
// a picture larger than that, the whole picture for zooming in. Both read
// untrusted bytes within the viewer's limits.
//
// Everything here blocks; callers run it on the blocking pool.

#include <cstdint>
#include <string>

#include <tl/expected.hpp>

#include "media/decode.hpp"

namespace tegul::media {

// The largest area the viewer draws a picture in, in pixels.
inline constexpr PixelSize viewer_fitted_box{1920, 1200};
// The longest side of a picture the viewer opens at all.
inline constexpr std::uint32_t viewer_max_side = 16384;

struct ViewerDecoded {
  RgbaImage image;  // the copy (id 0: not a handle yet)
  PixelSize whole;  // the whole picture's size, turned upright
  // Whether the copy is the whole picture: it fits the box as it is.
  bool is_whole() const { return image.width == whole.width && image.height == whole.height; }
};

// The picture fitted inside the box, never enlarged; the text when it
// cannot be shown.
tl::expected<ViewerDecoded, std::string> viewer_picture_fitted(Bytes bytes);
// The whole picture.
tl::expected<RgbaImage, std::string> viewer_picture_whole(Bytes bytes);

}  // namespace tegul::media
