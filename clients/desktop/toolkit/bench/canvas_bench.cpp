// Cost of drawing a full-window canvas (1920×1080) that shows a doodle of
// 400 curved strokes and 60 discs, per frame: drawn by the program on every
// frame (argument 0) or recorded once into a cache and handed back
// (argument 1). Each figure is the median CPU time of recording one frame.

#include <benchmark/benchmark.h>

#include "tk/testing.hpp"
#include "tk/widgets.hpp"

namespace {

using namespace tk;

void doodle(paint::Frame& f) {
  std::uint32_t seed = 7;
  auto next = [&](float span) {
    seed = seed * 1664525u + 1013904223u;
    return float(seed >> 8) / float(1u << 24) * span;
  };
  const Stroke line = Stroke::round(Color::rgb8(0x3d, 0x44, 0x4c), 1.5f);
  for (int i = 0; i < 400; ++i) {
    Path p;
    Point at{next(f.width()), next(f.height())};
    p.move_to(at);
    for (int k = 0; k < 4; ++k) {
      Point to{at.x + next(80) - 40, at.y + next(80) - 40};
      p.cubic_to({at.x + next(30), at.y - next(30)}, {to.x - next(30), to.y + next(30)}, to);
      at = to;
    }
    f.stroke(p, line);
  }
  for (int i = 0; i < 60; ++i) {
    Path disc;
    disc.circle({next(f.width()), next(f.height())}, 3 + next(6));
    f.fill(disc, Color::rgb8(0x3d, 0x44, 0x4c));
  }
}

void canvas_frame(benchmark::State& state) {
  const bool cached = state.range(0) == 1;
  paint::Cache cache;
  auto h = tk::testing::for_view<int>(
      [cached, cache] {
        return canvas([cached, cache](paint::Frame& f, const Theme&) {
                 if (cached) f.draw(cache.draw(f.size(), &doodle));
                 else doodle(f);
               })
            .into<int>();
      },
      {1920, 1080});
  h.frame();
  for (auto _ : state) h.frame();
}

BENCHMARK(canvas_frame)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond)->Repetitions(5)->ReportAggregatesOnly(true);

}  // namespace
