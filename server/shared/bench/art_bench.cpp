// Art token throughput on message-sized texts: plain text (the common case,
// copied without splitting), multi-byte text, and text dense with tokens.
#include <benchmark/benchmark.h>

#include <string>

#include "models/art.hpp"

namespace {

// Whole pieces are appended until the length reaches bytes, so the text never ends in half a token
// or half a character and may pass the target by less than one piece. The piece must not be empty.
std::string repeated(std::string_view piece, std::size_t bytes) {
    std::string out;
    while (out.size() < bytes) out += piece;
    return out;
}

// The four texts are built during static initialisation, before any round is timed.
const std::string plain = repeated("Oi, tudo bem? Vamos jogar hoje à noite. ", 2000);
const std::string accented = repeated("ação reação coração çãõéíú ", 2000);
const std::string tokens = repeated("olha <:gato_feliz:0f8e1c2a-3b4d-4e5f-8a9b-0c1d2e3f4a5b> ", 2000);
// Ten bytes a piece, so 200 copies. Each opens "<:" twice, and where the tokens text has a
// 36-character id it has one letter.
const std::string broken = repeated("<:a<:b:c> ", 2000);

// size() counts bytes, so accented text is measured in bytes, not characters.
void flatten(benchmark::State& state, const std::string& text) {
    for (auto _ : state) benchmark::DoNotOptimize(tegul::models::flatten_art_tokens(text));
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
}

void split(benchmark::State& state, const std::string& text) {
    for (auto _ : state) benchmark::DoNotOptimize(tegul::models::split_art_tokens(text));
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
}

void ids(benchmark::State& state, const std::string& text) {
    for (auto _ : state) benchmark::DoNotOptimize(tegul::models::art_token_ids(text));
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
}

}  // namespace

BENCHMARK_CAPTURE(flatten, plain, plain);
BENCHMARK_CAPTURE(flatten, accented, accented);
BENCHMARK_CAPTURE(flatten, tokens, tokens);
BENCHMARK_CAPTURE(split, tokens, tokens);
BENCHMARK_CAPTURE(split, broken_candidates, broken);
BENCHMARK_CAPTURE(ids, tokens, tokens);

BENCHMARK_MAIN();
