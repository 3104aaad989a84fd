// The text rules run on the UI thread for every message that arrives (the
// notification, the inbox, the previews): their cost per message.
#include <benchmark/benchmark.h>

#include "notify/rules.hpp"

namespace {

const std::string short_text = "bom dia @ana, viu o jogo ontem?";
// A long message with accents, emoji, a custom emoji and the name near the end.
std::string long_text() {
  std::string text;
  for (int i = 0; i < 40; ++i) text += "Ação rápida 😀 e <:gato:7f1c2a3e-0b4d-4c5e-9f60-718293a4b5c6> \n\t ";
  return text + "@Ana.";
}

void BM_Mention(benchmark::State& state, const std::string& text) {
  for (auto _ : state) benchmark::DoNotOptimize(tegul::notify::mentions_user(text, "ana"));
}
void BM_Preview(benchmark::State& state, const std::string& text) {
  for (auto _ : state) benchmark::DoNotOptimize(tegul::notify::notification_preview_text(text));
}

const std::string long_message = long_text();
BENCHMARK_CAPTURE(BM_Mention, short_ascii, short_text);
BENCHMARK_CAPTURE(BM_Mention, long_accented, long_message);
BENCHMARK_CAPTURE(BM_Preview, short_ascii, short_text);
BENCHMARK_CAPTURE(BM_Preview, long_accented, long_message);

}  // namespace

BENCHMARK_MAIN();
