// Figures for media handling: a 12-megapixel photo decoded and brought to
// avatar and preview sizes, animated GIF frames decoded (an ordinary GIF and
// a huge canvas of tiny frames), and a 1080p NV12 video frame converted to
// RGBA.

#include <benchmark/benchmark.h>

#include "fixtures.hpp"
#include "media/animation.hpp"
#include "media/icon.hpp"
#include "media/intake.hpp"
#include "media/player/convert.hpp"
#include "media/scale.hpp"

namespace tegul::media {
namespace {

// A photo-like picture: smooth gradients with some detail.
const test::File& photo_jpeg() {
  static const test::File file = [] {
    RgbaImage image = blank_rgba(4000, 3000, 255);
    for (std::uint32_t y = 0; y < 3000; ++y) {
      for (std::uint32_t x = 0; x < 4000; ++x) {
        std::uint8_t* p = &image.pixels[(std::size_t(y) * 4000 + x) * 4];
        p[0] = static_cast<std::uint8_t>(x / 16 + (x * y) % 7);
        p[1] = static_cast<std::uint8_t>(y / 12);
        p[2] = static_cast<std::uint8_t>((x + y) / 28);
      }
    }
    return test::encode(image, "jpeg", 90);
  }();
  return file;
}

void BM_PhotoToPreview(benchmark::State& state) {
  const auto& file = photo_jpeg();
  for (auto _ : state) benchmark::DoNotOptimize(attachment_preview(test::bytes_of(file)));
}
BENCHMARK(BM_PhotoToPreview)->Unit(benchmark::kMillisecond);

// A picked photo made ready for the crop editor, then its middle square
// uploaded as a 256 px avatar.
void BM_PhotoToAvatar(benchmark::State& state) {
  const auto& file = photo_jpeg();
  for (auto _ : state) {
    auto prepared = image_prepare_upload(test::bytes_of(file));
    benchmark::DoNotOptimize(avatar_photo_prepare(*prepared, {128, 0, 768}));
  }
}
BENCHMARK(BM_PhotoToAvatar)->Unit(benchmark::kMillisecond);

void BM_PhotoDecodeHalf(benchmark::State& state) {
  const auto& file = photo_jpeg();
  for (auto _ : state) {
    benchmark::DoNotOptimize(decode_rgba(test::bytes_of(file), {8192, 8192, 268'435'456, PixelSize{1024, 768}}));
  }
}
BENCHMARK(BM_PhotoDecodeHalf)->Unit(benchmark::kMillisecond);

void BM_AreaResample2000To1024(benchmark::State& state) {
  const RgbaImage image = test::solid(2000, 1500, {10, 20, 30, 255});
  for (auto _ : state) benchmark::DoNotOptimize(resample_rgba(image, 1024, 768, ResampleFilter::area));
}
BENCHMARK(BM_AreaResample2000To1024)->Unit(benchmark::kMillisecond);

void BM_GifFrames(benchmark::State& state) {
  std::vector<test::GifFrame> frames;
  for (int i = 0; i < 60; ++i) frames.push_back({{static_cast<std::uint8_t>(i * 4), 90, 200}, 4});
  const test::File file = test::gif(480, 270, frames);
  std::size_t decoded = 0;
  for (auto _ : state) {
    auto animation = decode_animation_frames(test::bytes_of(file), true, 10);
    decoded += animation->frames.size();
  }
  state.counters["frames/s"] = benchmark::Counter(double(decoded), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_GifFrames)->Unit(benchmark::kMillisecond);

// 4.6 KB of one-pixel frames on a 3535 × 3535 canvas, decoded under the
// canvas budget; BM_GifFrames above is the ordinary GIF to compare with.
void BM_HugeCanvasDotFrames(benchmark::State& state) {
  const test::File file = test::gif_dots(3535, 3535, 200);
  std::size_t decoded = 0;
  for (auto _ : state) {
    auto animation = decode_animation_frames(test::bytes_of(file), true, 10);
    decoded = animation->frames.size();
  }
  state.counters["frames"] = double(decoded);
  state.counters["canvas_MP"] = double(decoded) * 3535 * 3535 / 1e6;
}
BENCHMARK(BM_HugeCanvasDotFrames)->Unit(benchmark::kMillisecond);

void BM_Nv12To1080pRgba(benchmark::State& state) {
  std::vector<std::uint8_t> nv12(1920 * 1080 * 3 / 2);
  for (std::size_t i = 0; i < nv12.size(); ++i) nv12[i] = static_cast<std::uint8_t>(i * 7);
  const VideoGeometry g{1920, 1080, 1920, 0, 0, 1920, 1080};
  const Nv12Layout layout = nv12_layout(g, nv12);
  for (auto _ : state) benchmark::DoNotOptimize(convert_nv12(layout));
}
BENCHMARK(BM_Nv12To1080pRgba)->Unit(benchmark::kMillisecond);

void BM_Nv12To1080pRgbaOneThread(benchmark::State& state) {
  std::vector<std::uint8_t> nv12(1920 * 1080 * 3 / 2, 128);
  const Nv12Layout layout = nv12_layout({1920, 1080, 1920, 0, 0, 1920, 1080}, nv12);
  for (auto _ : state) benchmark::DoNotOptimize(convert_nv12(layout, 1));
}
BENCHMARK(BM_Nv12To1080pRgbaOneThread)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace tegul::media

BENCHMARK_MAIN();
