// Cost of word-wrapping one long text into 600 px lines at 14 px: ordinary
// words (argument 0, the reference) against one run with no break
// opportunity (argument 1), of 10,000 to 300,000 characters. Each figure is
// the median CPU time of shaping and laying out the whole text once.

#include <benchmark/benchmark.h>

#include <string>

#include "tk/testing.hpp"
#include "tk/text.hpp"

namespace {

using namespace tk;

void wrap_long_text(benchmark::State& state) {
  tk::testing::ensure_application();
  const auto length = std::size_t(state.range(0));
  const bool unbroken = state.range(1) == 1;
  std::string text(length, 'x');
  if (!unbroken)
    for (std::size_t i = 7; i < length; i += 8) text[i] = ' ';
  char first = 'a';
  for (auto _ : state) {
    text[0] = first = first == 'z' ? 'a' : char(first + 1);  // a new text each time: nothing cached
    benchmark::DoNotOptimize(layout_text({text, {}, 14}, 600).line_count());
    trim_text_cache();
    trim_text_cache();
  }
}

}  // namespace

BENCHMARK(wrap_long_text)
    ->ArgsProduct({{10000, 100000, 300000}, {0, 1}})
    ->ArgNames({"chars", "unbroken"})
    ->Unit(benchmark::kMillisecond)
    ->Repetitions(3)
    ->ReportAggregatesOnly(true)
    ->MeasureProcessCPUTime();
