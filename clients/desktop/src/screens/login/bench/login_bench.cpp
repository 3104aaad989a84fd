// The login screen's costly parts: the backdrop made for a window size (the
// crop, scale, blur and blend that run when the rounded size changes).
#include <benchmark/benchmark.h>

#include "screens/login/backdrop.hpp"
#include "themes/resources.hpp"

namespace {

void BM_BackdropPicture(benchmark::State& state) {
  const auto source = tegul::themes::login_backdrop_picture();
  const tegul::login::BackdropSize size{static_cast<std::uint32_t>(state.range(0)),
                                        static_cast<std::uint32_t>(state.range(1))};
  for (auto _ : state) benchmark::DoNotOptimize(tegul::login::backdrop_picture(*source, size));
}
BENCHMARK(BM_BackdropPicture)->Args({1280, 800})->Args({1920, 1080})->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
