// What the performance log costs the threads that feed it: a measure while
// the log is off and while it runs, the update and frame counters, and the
// writer's formatting of one sample line.
#include <filesystem>

#include <benchmark/benchmark.h>

#include "perf/log.hpp"

namespace tegul::perf {
namespace {

// Everything one log needs, fresh for each benchmark. Members are built in the order they are
// declared, so log has to stay after the three it is given.
struct Rig {
  PerfCounters counters;
  PerfGauges gauges;
  CacheStats caches;
  PerfLog log{plat::rt::system_clock(), counters, gauges, caches};
};

// The log is never started here, so this is the cost an event has for callers while nothing is
// recorded.
void BM_EventWhileOff(benchmark::State& state) {
  Rig rig;
  for (auto _ : state) rig.log.event("rest_request", 12.5, "GET /api/users/{id} ok");
}
BENCHMARK(BM_EventWhileOff);

// Starting, stopping and removing the folder lie outside the loop, and the loop alone is timed.
void BM_EventWhileOn(benchmark::State& state) {
  Rig rig;
  const auto folder = std::filesystem::temp_directory_path() / "tegul-perf-bench";
  StartOptions options;
  options.log_folder = folder;
  auto handle = rig.log.start(options);
  if (!handle) {
    state.SkipWithError("the log did not start");
    // After SkipWithError the loop must not be relied on, and there is no handle to stop.
    return;
  }
  for (auto _ : state) rig.log.event("rest_request", 12.5, "GET /api/users/{id} ok");
  // The log is stopped before its folder is removed.
  perf_stop(std::move(handle));
  std::filesystem::remove_all(folder);
}
BENCHMARK(BM_EventWhileOn);

void BM_RecordUpdate(benchmark::State& state) {
  PerfCounters counters;
  for (auto _ : state) perf_record_update(std::chrono::microseconds(350), counters);
}
BENCHMARK(BM_RecordUpdate);

void BM_FrameTick(benchmark::State& state) {
  PerfCounters counters;
  plat::rt::Instant tick{std::chrono::seconds(1)};
  for (auto _ : state) {
    // Each tick must be later than the last: 1.016 s, 1.032 s and so on, about 62 frames a second.
    tick.since_start += std::chrono::milliseconds(16);
    perf_frame_tick_at(counters, plat::rt::Instant{}, tick);
  }
}
BENCHMARK(BM_FrameTick);

// Fields not set here keep their defaults.
void BM_SampleLine(benchmark::State& state) {
  PerfSample sample;
  sample.t_ms = 123'456;
  sample.rss_mb = 184.734375;
  sample.private_mb = 151.2109375;
  sample.cpu_pct = 1.8717;
  sample.cpu_core_pct = 14.97;
  sample.view_calls = 61;
  sample.view_ms_avg = 0.84;
  sample.update_ms_max = 3.25;
  sample.screen = "chat";
  sample.gateway = "connected";
  for (auto _ : state) {
    // A new string each time, so the allocation for 128 bytes is part of the measured cost.
    std::string line;
    line.reserve(128);
    serialize_perf_record(line, sample);
    benchmark::DoNotOptimize(line);
  }
}
BENCHMARK(BM_SampleLine);

}  // namespace
}  // namespace tegul::perf

BENCHMARK_MAIN();
