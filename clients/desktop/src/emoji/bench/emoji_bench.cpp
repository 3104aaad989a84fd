// Searching the built-in catalogue, as the picker does on every keystroke.
#include <benchmark/benchmark.h>

#include "emoji/emoji.hpp"
#include "i18n/language.hpp"

namespace {

void BM_Search(benchmark::State& state, tegul::i18n::Language language, const char* query) {
  // The catalogue is fetched outside the loop, so parsing it is not timed. The language is set
  // first because emoji_search reads the current one; its name table is built inside the first
  // search that needs it.
  tegul::i18n::set_current_language(language);
  const auto& catalogue = tegul::emoji::emoji_catalogue();
  for (auto _ : state) benchmark::DoNotOptimize(tegul::emoji::emoji_search(catalogue, query));
}
BENCHMARK_CAPTURE(BM_Search, portuguese_gato, tegul::i18n::Language::pt_br, "gato");
BENCHMARK_CAPTURE(BM_Search, english_one_letter, tegul::i18n::Language::en, "a");
BENCHMARK_CAPTURE(BM_Search, japanese, tegul::i18n::Language::ja, "笑");

}  // namespace

BENCHMARK_MAIN();
