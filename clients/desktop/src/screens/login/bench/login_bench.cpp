// The login screen's costly parts: the backdrop made for a window size (the
// crop, scale, blur and blend that run when the rounded size changes), the
// illustration's decoding before it, and the finished picture read back from
// the cache folder in their place.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "screens/login/backdrop.hpp"
#include "screens/login/backdrop_store.hpp"
#include "themes/resources.hpp"

namespace {

void BM_BackdropDecode(benchmark::State& state) {
  for (auto _ : state) benchmark::DoNotOptimize(tegul::themes::login_backdrop_picture());
}
BENCHMARK(BM_BackdropDecode)->Unit(benchmark::kMillisecond);

// The third argument: the threads that share the scale and the blur.
void BM_BackdropPicture(benchmark::State& state) {
  const auto source = tegul::themes::login_backdrop_picture();
  const tegul::login::BackdropSize size{static_cast<std::uint32_t>(state.range(0)),
                                        static_cast<std::uint32_t>(state.range(1))};
  const auto threads = static_cast<unsigned>(state.range(2));
  for (auto _ : state) benchmark::DoNotOptimize(tegul::login::backdrop_picture(*source, size, threads));
}
BENCHMARK(BM_BackdropPicture)
    ->ArgsProduct({{1280}, {800}, {1, 2}})
    ->ArgsProduct({{1440}, {904}, {1, 2}})
    ->ArgsProduct({{1920}, {1080}, {1, 2}})
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);

void BM_BackdropKeptRead(benchmark::State& state) {
  namespace fs = std::filesystem;
  std::string pattern = (fs::temp_directory_path() / "tegul-login-bench-XXXXXX").string();
  const fs::path root = ::mkdtemp(pattern.data());
  const auto source = tegul::themes::login_backdrop_picture();
  const tegul::login::BackdropSize size{static_cast<std::uint32_t>(state.range(0)),
                                        static_cast<std::uint32_t>(state.range(1))};
  const auto picture = tegul::login::backdrop_picture(*source, size);
  const auto key = tegul::login::backdrop_key(tegul::themes::login_backdrop_encoded(), size);
  if (!tegul::login::backdrop_store_write(root, key, picture.width, picture.height, picture.pixels))
    state.SkipWithError("the picture could not be written");
  for (auto _ : state) benchmark::DoNotOptimize(tegul::login::backdrop_store_read(root, key));
  fs::remove_all(root);
}
BENCHMARK(BM_BackdropKeptRead)->Args({1440, 904})->Args({1920, 1080})->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
