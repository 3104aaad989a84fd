// The sandbox's costs: compiling (checking and rewriting) a module of the
// largest size, one call of a small plug-in, and the wall time a call takes
// to spend its whole fuel budget, in a tight loop and in a busier one; and
// the host memory a call that fills the guest stack holds.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <string>

#include "plugins/sandbox.hpp"
#include "plugins/store.hpp"
#include "plugins/tests/allocations.hpp"
#include "plugins/tests/wat_tool.hpp"

namespace tegul::plugins {
namespace {

const PluginEngine& engine() {
  static const auto made = plugin_engine_new();
  return **made;
}

std::string module_with(const std::string& call_body, const std::string& extra = "") {
  auto bytes = testing::wat_to_wasm(testing::plugin_text(call_body, extra));
  if (!bytes) {
    std::fprintf(stderr, "wat2wasm is needed for this benchmark\n");
    std::exit(1);
  }
  return *bytes;
}

// Many functions of straight-line arithmetic with a loop each, up to the
// largest module a plug-in may have.
const std::string& largest_module() {
  static const std::string made = [] {
    std::string body;
    for (int i = 0; i < 60; ++i) body += "(local.set $x (i32.add (i32.mul (local.get $x) (i32.const 7)) (i32.const 3)))";
    const std::string func = "(func (param $x i32) (result i32) (loop $l " + body +
                             " (br_if $l (i32.lt_u (local.get $x) (i32.const 10)))) (local.get $x))\n";
    std::string funcs;
    std::string bytes;
    for (int step = 0; step < 4; ++step) {
      // Grow towards 2 MiB from a first measure of one function's size.
      const std::size_t count = bytes.empty() ? 100 : (plugin_module_limit - 4096) * 100 / bytes.size();
      funcs.clear();
      for (std::size_t i = 0; i < count; ++i) funcs += func;
      bytes = module_with("(i64.const 0)", funcs);
      if (bytes.size() > plugin_module_limit - 65'536) break;
    }
    return bytes;
  }();
  return made;
}

void BM_LinkLargestModule(benchmark::State& state) {
  const std::string& bytes = largest_module();
  for (auto _ : state) {
    auto module = plugin_link_module(engine(), bytes);
    if (!module) state.SkipWithError(module.error().c_str());
    benchmark::DoNotOptimize(module);
  }
  state.counters["module_bytes"] = static_cast<double>(bytes.size());
}
BENCHMARK(BM_LinkLargestModule)->Unit(benchmark::kMillisecond);

void BM_CallSmallPlugin(benchmark::State& state) {
  const std::string answer = R"({"text":"olá, mundo"})";
  auto module = plugin_link_module(
      engine(), module_with("(i64.or (i64.shl (i64.const 16) (i64.const 32)) (i64.const " +
                                std::to_string(answer.size()) + "))",
                            R"((data (i32.const 16) "{\"text\":\"olá, mundo\"}"))"));
  const std::string input =
      R"({"hook":"compose_action","action":"eco","text":"oi","config":{},"limits":{"max_chars":4000},"state":null})";
  for (auto _ : state) {
    auto output = plugin_sandbox_call(engine(), **module, input);
    if (!output || *output != answer) state.SkipWithError("unexpected answer");
  }
}
BENCHMARK(BM_CallSmallPlugin)->Unit(benchmark::kMicrosecond);

void run_out_of_fuel(benchmark::State& state, const std::string& loop) {
  auto module = plugin_link_module(engine(), module_with("(local $x i32) " + loop + " (unreachable)"));
  for (auto _ : state) {
    auto output = plugin_sandbox_call(engine(), **module, "{}");
    if (output || output.error() != "o plugin demorou demais e foi interrompido") state.SkipWithError("fuel did not run out");
  }
}

void BM_SpendAllFuelTightLoop(benchmark::State& state) { run_out_of_fuel(state, "(loop $l (br $l))"); }
BENCHMARK(BM_SpendAllFuelTightLoop)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_SpendAllFuelBusyLoop(benchmark::State& state) {
  run_out_of_fuel(state,
                  "(loop $l (local.set $x (i32.add (i32.mul (local.get $x) (i32.const 7)) (i32.const 3))) "
                  "(i32.store (i32.and (local.get $x) (i32.const 1020)) (local.get $x)) (br $l))");
}
BENCHMARK(BM_SpendAllFuelBusyLoop)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_SpendAllFuelInFills(benchmark::State& state) {
  run_out_of_fuel(state, "(loop $l (memory.fill (i32.const 0) (i32.const 0) (i32.const 524288)) (br $l))");
}
BENCHMARK(BM_SpendAllFuelInFills)->Unit(benchmark::kMillisecond)->Iterations(3);

// The most memory the host holds during a call that recurses until the
// guest stack is full, keeping 2,000 operands across each call, beside a
// call that answers at once.
void BM_CallFillingTheGuestStack(benchmark::State& state) {
  const std::string answer = "(i64.const 0)";
  auto plain = plugin_link_module(engine(), module_with(answer));
  auto deep = plugin_link_module(
      engine(), module_with("(drop (call $down (i32.const 0))) " + answer, testing::endless_recursion_keeping(2000)));
  std::size_t plain_peak = 0, deep_peak = 0;
  for (auto _ : state) {
    const testing::AllocationPeak plain_rise;
    if (!plugin_sandbox_call(engine(), **plain, "{}")) state.SkipWithError("the plain call failed");
    plain_peak = plain_rise.rise();
    const testing::AllocationPeak deep_rise;
    if (plugin_sandbox_call(engine(), **deep, "{}")) state.SkipWithError("the recursion did not stop");
    deep_peak = deep_rise.rise();
  }
  state.counters["peak_bytes"] = static_cast<double>(deep_peak);
  state.counters["plain_call_peak_bytes"] = static_cast<double>(plain_peak);
  state.counters["ratio"] = static_cast<double>(deep_peak) / static_cast<double>(std::max<std::size_t>(plain_peak, 1));
}
BENCHMARK(BM_CallFillingTheGuestStack)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace
}  // namespace tegul::plugins

BENCHMARK_MAIN();
