// Animated GIF and WebP as any bytes, through the decoder and its budgets:
// whatever comes back stays inside the frame, size, memory and canvas limits.
// The first byte picks the road: the chat's decode (its low bit: rounded
// corners), a walk under a small canvas budget, or the timing read alone.
// Under the sanitizers and the fuzzer's comparison tracing a canvas pixel
// costs about a microsecond to decode and scale, so the chat's decode takes
// files of at most 250,000 canvas pixels in all (frames × canvas, as counted
// before decoding) and stays well under a second an input; the walk takes
// any file under a budget of a million pixels, which cuts files of many
// frames and refuses larger canvases before a frame.

#include <QGuiApplication>
#include <cstddef>
#include <cstdint>

#include "fuzz_check.hpp"
#include "media/animation.hpp"

namespace media = tegul::media;

namespace {

constexpr std::uint64_t walk_budget = 1'048'576;
constexpr std::uint64_t decoded_pixels = 250'000;

void decode(media::Bytes bytes, bool round_corners) {
  const auto canvas = media::image_header_size(bytes);
  const auto info = media::inspect_animation(bytes);
  const std::uint64_t frames = info ? info->frame_count : 1;
  if (canvas && frames * canvas->width * canvas->height > decoded_pixels) return;
  auto decoded = media::decode_animation_frames(bytes, round_corners, 10);
  if (!decoded) return;
  FUZZ_CHECK(!decoded->frames.empty() && decoded->frames.size() <= 150);
  std::uint64_t total = 0;
  for (const media::AnimationFrame& f : decoded->frames) {
    FUZZ_CHECK(f.image && f.image->width == f.width && f.image->height == f.height);
    FUZZ_CHECK(f.width >= 1 && f.width <= 360 && f.height >= 1 && f.height <= 360);
    FUZZ_CHECK(f.image->pixels.size() == std::size_t(f.width) * f.height * 4);
    FUZZ_CHECK(f.delay_ms >= 20 && f.delay_ms <= 10'000);
    total += f.image->pixels.size();
  }
  FUZZ_CHECK(total == decoded->total_bytes && total <= 25'165'824);
}

void walk(media::Bytes bytes) {
  std::uint64_t pixels = 0;
  std::size_t frames = 0;
  const media::FrameWalkLimits limits{4096, 150, walk_budget};
  auto walked = media::walk_animation_frames(bytes, limits, {}, [&](const media::RgbaImage& canvas, std::uint32_t delay) {
    ++frames;
    pixels += std::uint64_t(canvas.width) * canvas.height;
    FUZZ_CHECK(canvas.pixels.size() == std::size_t(canvas.width) * canvas.height * 4);
    FUZZ_CHECK(delay >= 20 && delay <= 10'000);
    return true;
  });
  if (!walked) {
    FUZZ_CHECK(frames == 0);
    return;
  }
  FUZZ_CHECK(walked->width >= 1 && walked->height >= 1 && std::uint64_t(walked->width) * walked->height <= walk_budget);
  FUZZ_CHECK(frames <= 150 && pixels <= walk_budget);
}

void inspect(media::Bytes bytes) {
  auto info = media::inspect_animation(bytes);
  if (!info) return;
  FUZZ_CHECK(info->frame_count >= 2 && info->frame_count <= 151);
  FUZZ_CHECK(info->total_ms >= 20ull * info->frame_count && info->total_ms <= 10'000ull * info->frame_count);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
  // The image readers are plug-ins, found through the application object.
  static QGuiApplication app(*argc, *argv);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const media::Bytes bytes(data + 1, size - 1);
  switch (data[0] % 3) {
    case 0: decode(bytes, data[0] & 1); break;
    case 1: walk(bytes); break;
    default: inspect(bytes); break;
  }
  return 0;
}
