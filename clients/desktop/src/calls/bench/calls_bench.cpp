// The call engine's real-time budgets: the audio path of one 10 ms frame,
// the mix of 8 remote voices, video frame conversion and scaling, and the
// camera background effect.
#include <benchmark/benchmark.h>

#include <cmath>
#include <numbers>

#include "audio/fake_host.hpp"
#include "calls/audio_engine.hpp"
#include "calls/background/background.hpp"
#include "calls/capture_open.hpp"
#include "calls/frame_store.hpp"
#include "calls/room_library/rooms.hpp"
#include "calls/tests/support.hpp"

namespace tegul::calls {
namespace {

using namespace std::chrono_literals;

std::vector<std::int16_t> tone(std::size_t n, double hz) {
  std::vector<std::int16_t> out(n);
  for (std::size_t i = 0; i < n; ++i) out[i] = static_cast<std::int16_t>(6000 * std::sin(2 * std::numbers::pi * hz * i / 48000.0));
  return out;
}

// One engine cycle: the microphone block through the capture ring, the
// voice processing (the room library's, when it loads), the level and the
// hand-off of the frame towards the room; with a remote voice playing.
void BM_AudioPathPerFrame(benchmark::State& state) {
  const auto rate = static_cast<std::uint32_t>(state.range(0));
  auto host = testing::fake_voice_devices(rate);
  auto parts = audio_engine_parts({}, EngineMode::in_call, true,
                                  EngineEnvironment{host, library_processors(), library_converters()},
                                  plat::rt::Instant{});
  std::chrono::nanoseconds now{0};
  parts.core->cycle(plat::rt::Instant{now});
  auto mic = host->live_stream(plat::audio::Direction::input);
  auto out = host->live_stream(plat::audio::Direction::output);
  auto block = tone(rate / 100, 300), voice = tone(480, 440);
  for (auto _ : state) {
    mic->feed_i16(block);
    parts.engine.push_remote({"ana", false}, voice);
    now += 10ms;
    parts.core->cycle(plat::rt::Instant{now});
    benchmark::DoNotOptimize(parts.mic_frames.try_recv());
    out->drain_i16(480);
  }
  state.SetLabel(room_library_available() ? "with the room library's processing" : "without processing");
}
BENCHMARK(BM_AudioPathPerFrame)->Arg(48000)->Arg(44100)->Unit(benchmark::kMicrosecond);

void BM_MixEightVoices(benchmark::State& state) {
  VoiceMixer mixer;
  std::vector<std::int32_t> frame(480);
  auto voice = tone(480, 440);
  std::chrono::nanoseconds now{0};
  for (auto _ : state) {
    for (int v = 0; v < 8; ++v) mixer.push({"p" + std::to_string(v), false}, voice, plat::rt::Instant{now});
    mixer.mix(frame, plat::rt::Instant{now});
    benchmark::DoNotOptimize(frame.data());
    now += 10ms;
  }
}
BENCHMARK(BM_MixEightVoices)->Unit(benchmark::kMicrosecond);

struct NullSource final : VideoSource {
  void capture_frame(const I420Frame& f) override { benchmark::DoNotOptimize(f.y.data()); }
  std::uint32_t width() const override { return 0; }
  std::uint32_t height() const override { return 0; }
};

// A captured screen to the encoder: BGRA to I420 (and scaled down to 1080p).
void BM_PushScreenFrame(benchmark::State& state) {
  const auto w = static_cast<std::uint32_t>(state.range(0)), h = static_cast<std::uint32_t>(state.range(1));
  std::vector<std::uint8_t> px(std::size_t(w) * h * 4, 120);
  NullSource source;
  ConversionCache cache;
  for (auto _ : state) {
    push_video_frame(cache, source, px.data(), px.size(), w * 4, w, h, PixelOrder::bgra, FrameBox::screen, 1080);
  }
}
BENCHMARK(BM_PushScreenFrame)->Args({1920, 1080})->Args({2560, 1440})->Unit(benchmark::kMillisecond);

// A received 1080p frame to the picture the views draw.
void BM_CollectFrame1080(benchmark::State& state) {
  FrameStore store(false);
  auto frame = std::make_shared<I420Frame>(I420Frame::blank(1920, 1080));
  for (auto _ : state) {
    store.store_pending({0, frame}, {"t", "u", "n", true, false});
    benchmark::DoNotOptimize(store.collect());
  }
}
BENCHMARK(BM_CollectFrame1080)->Unit(benchmark::kMillisecond);

void BM_BackgroundFrame640x480(benchmark::State& state) {
  const auto effect = static_cast<std::uint8_t>(state.range(0));
  BackgroundScratch scratch;
  Mask mask(mask_cells, 0);
  for (std::size_t y = 40; y < 256; ++y) {
    for (std::size_t x = 64; x < 192; ++x) mask[y * 256 + x] = 255;
  }
  std::vector<std::uint8_t> px(640 * 480 * 4, 90);
  for (auto _ : state) compose_background_frame(scratch, px, 640, 480, &mask, effect);
  state.SetLabel(effect == 10 ? "strong blur" : effect == 9 ? "light blur" : "backdrop");
}
BENCHMARK(BM_BackgroundFrame640x480)->Arg(9)->Arg(10)->Arg(6)->Unit(benchmark::kMillisecond);

// On one core, as the effect's worker runs it (the module keeps OpenCV to one).
void BM_SegmentationInference(benchmark::State& state) {
  auto segmenter = segmenter_load();
  if (!segmenter) {
    state.SkipWithError("no segmentation model (scripts/setup makes it)");
    return;
  }
  std::vector<std::uint8_t> frame(model_input_bytes, 128);
  for (auto _ : state) benchmark::DoNotOptimize((*segmenter)->run(frame));
}
BENCHMARK(BM_SegmentationInference)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace tegul::calls

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  tegul::calls::room_library_shut_down();  // before the program's statics go
  return 0;
}
