// Building a table of the shipped size and looking texts up in it.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include <fmt/format.h>

#include "i18n/tables.hpp"
#include "i18n/tr.hpp"

namespace {

// A table like the shipped ones: 2,251 keys, about 160 KB of JSON.
std::string table_json(std::vector<std::string>& keys) {
  std::string json = "{\r\n";
  for (int i = 0; i < 2251; ++i) {
    keys.push_back(fmt::format("Texto de exemplo número {} com algumas palavras a mais", i));
    // The last entry, number 2250, gets no comma, since JSON allows none before the closing brace.
    json += fmt::format(" \"{}\": \"Sample text number {} with a few more words\"{}\r\n", keys.back(), i, i < 2250 ? "," : "");
  }
  return json + "}\r\n";
}

void BM_TableBuild(benchmark::State& state) {
  std::vector<std::string> keys;
  // Built before the loop, so only parsing is timed.
  std::string json = table_json(keys);
  for (auto _ : state) benchmark::DoNotOptimize(tegul::i18n::translation_table_parse(json));
  // Total bytes parsed over all iterations, from which the library reports a throughput.
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * json.size()));
}
BENCHMARK(BM_TableBuild);

void BM_Lookup(benchmark::State& state) {
  std::vector<std::string> keys;
  // The same call fills `keys`, so the lookups below ask only for texts that the JSON contains.
  auto table = tegul::i18n::translation_table_parse(table_json(keys));
  std::size_t i = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(table.find(std::string_view(keys[i])));
    // Steps through the keys and wraps after the last, so the loop does not measure one repeatedly
    // cached entry.
    i = (i + 1) % keys.size();
  }
}
BENCHMARK(BM_Lookup);

void BM_FillPlaceholders(benchmark::State& state) {
  for (auto _ : state) {
    benchmark::DoNotOptimize(tegul::i18n::fill_placeholders("{nome} adicionou {outro} ao grupo.", {{"nome", "Ana"}, {"outro", "Beto"}}));
  }
}
BENCHMARK(BM_FillPlaceholders);

}  // namespace

BENCHMARK_MAIN();
