#pragma once
// Animated GIF and WebP: recognised by their first bytes, their timing read
// from the frames' control data alone, and their frames decoded into ready
// pictures under frame, size and memory limits.
//
// Delays are normalised to milliseconds: under 20 ms counts as 100 ms, and
// nothing lasts longer than 10,000 ms.

#include <cstdint>
#include <functional>
#include <optional>
#include <stop_token>
#include <string>
#include <vector>

#include <tl/expected.hpp>

#include "media/decode.hpp"

namespace tegul::media {

enum class AnimationKind : std::uint8_t { gif, webp };

// GIF or WebP by signature; nothing else is ever an animation.
std::optional<AnimationKind> animation_kind_of(Bytes bytes);

struct AnimationInfo {
  AnimationKind kind = AnimationKind::gif;
  std::uint32_t frame_count = 0;
  std::uint64_t total_ms = 0;
  std::uint32_t width = 0;   // the GIF's logical screen or the WebP canvas
  std::uint32_t height = 0;
  friend bool operator==(const AnimationInfo&, const AnimationInfo&) = default;
};

struct AnimationFrame {
  ImageHandle image;
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  std::uint32_t delay_ms = 0;
};

struct DecodedAnimation {
  std::vector<AnimationFrame> frames;
  std::uint64_t total_bytes = 0;  // RGBA bytes of every frame
  std::uint32_t width = 0;
  std::uint32_t height = 0;
};

// Timing of an animated file (reading at most 151 frames); nothing when the
// bytes are not GIF or WebP, cannot be read, or hold fewer than two frames.
std::optional<AnimationInfo> inspect_animation(Bytes bytes);

// Every frame as its whole canvas, at most 150 of them and no more than the
// canvas budget allows, brought down to 360 px on the longer side, corners
// rounded when asked, 24 MiB of pixels at most. A raised `stop` ends the
// decoding before the next frame (the caller has given the work up).
tl::expected<DecodedAnimation, std::string> decode_animation_frames(Bytes bytes, bool round_corners,
                                                                    float radius_px, std::stop_token stop = {});
// An attachment's frames, only when it is an animation of two or more frames.
std::optional<DecodedAnimation> attachment_animation_frames(Bytes bytes, std::stop_token stop = {});

// A frame delay as normalised.
std::uint32_t normalise_delay_ms(std::int64_t ms);

// The canvas pixels one walk over an animation may decode, frames × canvas
// area. Every frame costs its whole canvas however little of it changes (about
// 30 ns a pixel to decode and scale), so a few kilobytes of one-pixel frames
// on a huge canvas would otherwise hold a decode for seconds. 2^25 cuts none
// of the frames that the 24 MiB of decoded frames keep for canvases up to
// about 830 px on the longer side, which covers the GIFs of the GIF service
// and stickers; larger canvases keep fewer frames.
inline constexpr std::uint64_t animation_canvas_budget = 33'554'432;

struct FrameWalkLimits {
  std::uint32_t largest_side = 0;
  std::size_t max_frames = 0;
  std::uint64_t canvas_pixels = animation_canvas_budget;
};

// The frames of an animated file in order, each the whole canvas at that
// point of the animation, handed to `frame` with its normalised delay. A
// frame is decoded only while its canvas still fits `canvas_pixels` beside
// the frames before it, so the work is bounded by the header's size before
// any decoding. The walk stops after `max_frames`, at the budget, at the end,
// at a decoding error, when `frame` answers false or when `stop` is raised.
// Errors concern opening the file only.
enum class FrameWalkError : std::uint8_t {
  not_animation,  // neither signature
  bad_header,     // the header cannot be read
  bad_size,       // a zero side, one above `largest_side`, or a canvas over the budget
};
using FrameVisitor = std::function<bool(const RgbaImage& canvas, std::uint32_t delay_ms)>;
tl::expected<PixelSize, FrameWalkError> walk_animation_frames(Bytes bytes, const FrameWalkLimits& limits,
                                                              std::stop_token stop, const FrameVisitor& frame);

}  // namespace tegul::media
