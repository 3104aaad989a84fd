#pragma once
// Chat backgrounds made ready for drawing: checked, decoded to RGBA, bounded
// in size, blurred when asked and faded through their alpha. Animated GIF and
// WebP backgrounds keep a bounded list of frames with their delays.

#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <variant>
#include <vector>

#include <tl/expected.hpp>

#include "theme/manifest.hpp"
#include "themes/image_info.hpp"
#include "themes/pictures.hpp"

namespace tegul::themes {

using theme::BackgroundFit;

struct BackgroundParams {
  float opacity = 0.3f;
  std::uint8_t blur = 0;
  BackgroundFit fit = BackgroundFit::cover;
};

// A non-finite opacity becomes 0.3, any other is held to [0, 0.5]; the blur
// is held to 20.
BackgroundParams normalise_background_params(BackgroundParams params);

// Where media handling keeps a still background scaled for the window: the
// picture made for a window size rounded up to 32 px, and its own size.
struct CoverCacheEntry {
  std::uint32_t rounded_width = 0;
  std::uint32_t rounded_height = 0;
  ImageHandle image;
  std::uint32_t width = 0;
  std::uint32_t height = 0;
};
struct CoverCacheSlot {
  std::mutex lock;
  std::optional<CoverCacheEntry> entry;
};

struct StillBackground {
  ImageHandle image;
  std::shared_ptr<CoverCacheSlot> cover;
  BackgroundFit fit = BackgroundFit::cover;
};

struct BackgroundFrame {
  RgbaImage image;
  std::uint32_t delay_ms = 0;
};

struct AnimatedBackground {
  std::vector<BackgroundFrame> frames;
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  std::uint64_t total_ms = 0;  // every frame of the file
  BackgroundFit fit = BackgroundFit::cover;
};

using PreparedBackground = std::variant<StillBackground, AnimatedBackground>;

tl::expected<PreparedBackground, ThemePackageError> prepare_background(Bytes bytes, ImageKind kind,
                                                                       BackgroundParams params, bool animate);

// A Gaussian blur of the given sigma in place, approximated by three box
// passes along rows and columns (edges clamped). With `threads` of 2 or
// more, each pass is shared by two threads; the bytes are the same.
void gaussian_blur(RgbaImage& image, float sigma, unsigned threads = 1);

// Blurs (when allowed and asked) and fades the picture in place.
void dim_background_image(RgbaImage& image, BackgroundParams params, bool allow_blur);

// Frames merged so that none is shown under 100 ms: (first frame index, delay).
std::vector<std::pair<std::size_t, std::uint32_t>> group_background_frames(std::span<const std::uint32_t> delays);
// The longer side of the kept frames, or none when even the smallest does not fit.
std::optional<std::uint32_t> animated_frame_side(std::uint32_t width, std::uint32_t height, std::size_t groups);

// The decoders beneath, limited in pixels and memory.
inline constexpr std::uint64_t decode_allocation_limit = 268'435'456;
tl::expected<std::vector<RgbaImage>, ThemePackageError> decode_selected_frames(
    Bytes bytes, ImageKind kind, std::span<const std::size_t> keep, std::size_t frame_count, std::uint32_t width,
    std::uint32_t height);
tl::expected<RgbaImage, ThemePackageError> decode_still_image(Bytes bytes, ImageKind kind, std::uint32_t width,
                                                              std::uint32_t height);

}  // namespace tegul::themes
