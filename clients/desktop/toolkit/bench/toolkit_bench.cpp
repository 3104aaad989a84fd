// Frame cost of a 1,000-row column of text rows at 1920×1080 in the light
// renderer, split into building the view, laying it out and drawing it.
// Each figure is reported as the median over repetitions.

#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <benchmark/benchmark.h>

#include "render.hpp"
#include "tk/testing.hpp"
#include "tk/widgets.hpp"

namespace {

using namespace tk;
struct Msg {
  int row;
};

constexpr Size screen{1920, 1080};
constexpr int rows = 1000;

Element<Msg> build_view() {
  std::vector<Element<Msg>> items;
  items.reserve(rows);
  for (int i = 0; i < rows; ++i) {
    items.push_back(container<Msg>(row<Msg>({
                                       text("user" + std::to_string(i % 37)).size(14).font(Font::named({}, Weight::Bold)),
                                       text("message number " + std::to_string(i) + " says something short").size(14),
                                       horizontal_space(),
                                       text(std::to_string(10 + i % 12) + ":" + std::to_string(10 + i % 50)).size(12),
                                   })
                                       .spacing(8)
                                       .align_items(Alignment::Center))
                        .padding(Padding(4, 12))
                        .width(Length::fill()));
  }
  return column<Msg>(std::move(items)).width(Length::fill());
}

struct Frame {
  Element<Msg> root = build_view();
  Tree tree = Tree::make(root.widget());
  Node node;
  render::DisplayList list;
  QImage target{int(screen.width), int(screen.height), QImage::Format_ARGB32_Premultiplied};
  render::ImageCache images{[](std::function<void()> f) { f(); }, [] {}};

  void layout() {
    tree.diff(root.widget());
    node = root.widget().layout(tree, Limits{{0, 0}, screen});
  }
  void draw() {
    list.clear();
    Theme theme = Theme::dark();
    root.widget().draw(tree, list, theme, InheritedStyle{theme.palette().text}, Layout(node), Cursor{Point{400, 300}},
                       Rect{0, 0, screen.width, screen.height});
    target.fill(render::to_qcolor(theme.palette().background));
    QPainter p(&target);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::TextAntialiasing);
    render::replay(list, p, images);
  }
};

Frame& frame() {
  static Frame* f = [] {
    testing::ensure_application();
    auto* fr = new Frame;
    fr->layout();  // shapes the text once, as the first frame would
    fr->draw();
    return fr;
  }();
  return *f;
}

void view_building(benchmark::State& state) {
  frame();
  for (auto _ : state) benchmark::DoNotOptimize(build_view());
}

void layout(benchmark::State& state) {
  Frame& f = frame();
  for (auto _ : state) {
    state.PauseTiming();
    f.root = build_view();  // a fresh view each frame, as after an update
    state.ResumeTiming();
    f.layout();
  }
}

void drawing(benchmark::State& state) {
  Frame& f = frame();
  for (auto _ : state) f.draw();
}

// The three together, as one frame after an update.
void whole_frame(benchmark::State& state) {
  Frame& f = frame();
  for (auto _ : state) {
    f.root = build_view();
    f.layout();
    f.draw();
  }
}

}  // namespace

#define FRAME_BENCH(fn) \
  BENCHMARK(fn)->Unit(benchmark::kMillisecond)->Repetitions(15)->ReportAggregatesOnly(true)->MinTime(0.05)

FRAME_BENCH(view_building);
FRAME_BENCH(layout);
FRAME_BENCH(drawing);
FRAME_BENCH(whole_frame);

BENCHMARK_MAIN();
