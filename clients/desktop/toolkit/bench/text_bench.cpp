// Cost of word-wrapping one long text into 600 px lines at 14 px: ordinary
// words (argument 0, the reference) against one run with no break
// opportunity (argument 1), of 10,000 to 300,000 characters. Each figure is
// the median CPU time of shaping and laying out the whole text once.
//
// Cost of drawing 20 two-line messages of a feed onto a 1920×1080 window
// with the light renderer: their glyphs drawn straight (argument 0, the
// reference), each paragraph's picture made and copied (1: drawn the second
// time), and copied from the kept picture (2).

#include <benchmark/benchmark.h>

#include <QImage>
#include <QPainter>
#include <memory>
#include <string>

#include "render.hpp"
#include "text_system.hpp"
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

void draw_messages(benchmark::State& state) {
  tk::testing::ensure_application();
  const int how = int(state.range(0));
  const Paragraph para = layout_text(
      {"Chegou mais uma mensagem, com um link https://clubedolivro.example.com/agenda e o resto dela, que desce "
       "para a linha de baixo",
       {},
       15},
      600);
  QImage window(1920, 1080, QImage::Format_ARGB32_Premultiplied);
  window.fill(QColor(0x31, 0x33, 0x38));
  const QColor ink(0xdb, 0xde, 0xe1);
  render::TextImages kept;
  QPainter p(&window);
  p.setRenderHint(QPainter::Antialiasing);
  p.setRenderHint(QPainter::TextAntialiasing);
  const auto draw_all = [&](render::TextImages& texts) {
    for (int i = 0; i < 20; ++i) {
      const QPointF at(400, 100.25 + 48 * i);
      if (how == 0) {
        p.setPen(ink);
        static_cast<const qt::QtParagraph*>(para.shaped())->draw(p, at);
      } else {
        texts.draw(p, para, at, ink);
      }
    }
  };
  draw_all(kept);
  draw_all(kept);
  for (auto _ : state) {
    if (how == 1) {
      // Seen once before the measure: the pictures made in it.
      state.PauseTiming();
      auto fresh = std::make_unique<render::TextImages>();
      draw_all(*fresh);
      state.ResumeTiming();
      draw_all(*fresh);
      state.PauseTiming();
      fresh.reset();
      state.ResumeTiming();
    } else {
      draw_all(kept);
    }
  }
}

}  // namespace

BENCHMARK(draw_messages)
    ->Arg(0)
    ->Arg(1)
    ->Arg(2)
    ->ArgName("how")
    ->Unit(benchmark::kMicrosecond)
    ->Repetitions(3)
    ->ReportAggregatesOnly(true)
    ->MeasureProcessCPUTime();

BENCHMARK(wrap_long_text)
    ->ArgsProduct({{10000, 100000, 300000}, {0, 1}})
    ->ArgNames({"chars", "unbroken"})
    ->Unit(benchmark::kMillisecond)
    ->Repetitions(3)
    ->ReportAggregatesOnly(true)
    ->MeasureProcessCPUTime();
