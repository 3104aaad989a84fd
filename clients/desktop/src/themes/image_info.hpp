#pragma once
// What a theme or background image is, read from its headers alone: the
// size and, for GIF and WebP, the delay of every frame. Nothing is decoded.

#include <cstdint>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include <tl/expected.hpp>

#include "theme/errors.hpp"
#include "theme/package.hpp"

namespace tegul::themes {

using theme::ImageKind;
using theme::ThemePackageCode;
using theme::ThemePackageError;
using Bytes = std::span<const std::uint8_t>;

inline Bytes as_bytes(std::string_view s) { return {reinterpret_cast<const std::uint8_t*>(s.data()), s.size()}; }

struct ImageAnimationInfo {
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  std::vector<std::uint32_t> delays_ms;  // one per frame; empty for a still picture
};

// Reading stops once `max_frames` frames are read or, with `max_total_ms`,
// once the running total reaches it. None when no frame is read.
std::optional<std::vector<std::uint32_t>> gif_frame_delays(Bytes bytes, std::size_t max_frames,
                                                           std::optional<std::uint64_t> max_total_ms = {});
std::optional<std::vector<std::uint32_t>> webp_frame_delays(Bytes bytes, std::size_t max_frames,
                                                            std::optional<std::uint64_t> max_total_ms = {});

// The size and frame delays, checked against the image limits of themes and
// backgrounds; errors carry the escaped name.
tl::expected<ImageAnimationInfo, ThemePackageError> image_animation_info(std::string_view name, Bytes bytes,
                                                                         ImageKind kind);

}  // namespace tegul::themes
