#pragma once
// Profile art: a user's photo (square) and banner (wide), still or animated.
// A picked file is made ready for the profile editor, an animated one is
// checked against the upload limits, and downloaded art is decoded into
// frames at every size the views draw it.

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "media/animation.hpp"
#include "media/icon.hpp"

namespace tegul::media {

// One size at which the views show a piece of art.
struct ArtShape {
  bool banner = false;
  bool may_animate = false;
  std::uint32_t width = 0;
  std::uint32_t height = 0;      // banners only; a photo is width × width
  std::uint32_t top_radius = 0;  // banners only
};

using SharedBytes = std::shared_ptr<const std::vector<std::uint8_t>>;

// An animated file as picked: sent unchanged.
struct AnimatedPick {
  SharedBytes bytes;
  std::string mime;  // "image/gif" or "image/webp"
  AnimationInfo info;
};

struct ProfileArtPick {
  std::shared_ptr<const RgbaImage> still;  // fitted to 1024 × 1024
  std::optional<AnimatedPick> animated;
};

struct AnimatedArtLimits {
  std::uint64_t max_bytes = 0;
  std::uint64_t max_frames = 0;
  std::uint64_t max_duration_ms = 0;
  std::uint32_t min_side = 0;
  std::uint32_t max_side = 0;
};
inline constexpr AnimatedArtLimits banner_art_limits{3'145'728, 100, 8000, 100, 1500};
inline constexpr AnimatedArtLimits photo_art_limits{1'048'576, 100, 8000, 32, 256};

// The picked bytes checked and fitted, and their animation when they have one.
Outcome<ProfileArtPick> prepare_profile_art_pick(SharedBytes file);

// Nothing when the animated file may be uploaded, else the text to show.
std::optional<std::string> check_animated_art(const AnimatedArtLimits& limits, const AnimationInfo& info,
                                              std::uint64_t file_size, bool banner);

// One animation per shape, in the shapes' order. Shapes that would need more
// than 10 MiB of frames get the first frame only. A raised `stop` ends the
// decoding before the next frame.
Outcome<std::vector<DecodedAnimation>> profile_art_decode(Bytes file, std::span<const ArtShape> shapes,
                                                          bool animation_wanted, std::uint32_t largest_side,
                                                          std::stop_token stop = {});

// The picture covered to the shape's size with its corners.
RgbaImage profile_art_frame_shape(const ArtShape& shape, const RgbaImage& image);
// That picture as a one-frame animation of 100 ms.
DecodedAnimation single_frame_art(const ArtShape& shape, const RgbaImage& image);

}  // namespace tegul::media
