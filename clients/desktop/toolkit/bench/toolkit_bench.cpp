// Frame cost of a chat-like feed of 1,000 rows (avatar, bold name, time,
// wrapped body, styled bubble) in a 1920×1080 window with the light
// renderer: an idle frame, one message appended, a hover move and one step
// of a window resize. Every row is laid out at its real height (the feed
// has an unbounded height, the window shows its top). Each figure is the
// median CPU time of one whole frame: events, update, view, layout,
// drawing and painting into the window's pixels.

#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <benchmark/benchmark.h>

#include "runtime.hpp"
#include "tk/testing.hpp"
#include "tk/widgets.hpp"

namespace {

using namespace tk;

struct Append {};
struct Hover {
  int row;
};
using Msg = std::variant<Append, Hover>;

constexpr Size screen{1920, 1080};
constexpr int initial_rows = 1000;

// Rows are messages numbered first..first+rows; a new message drops the
// oldest, so the feed keeps its length however long the bench runs.
struct Feed {
  int first = 0;
  int rows = initial_rows;
  int hovered = -1;
};

const char* const bodies[] = {
    "ok",
    "see you tomorrow at the station, bring the tickets",
    "I read the whole thread and I think we should move the meeting to Thursday afternoon, since half of the "
    "team is away on Wednesday and the other half has the release to finish before the end of the week",
    "haha that is exactly what happened last time too",
};

ContainerStyle bubble(bool hovered) {
  ContainerStyle s;
  s.background = hovered ? Color::rgb8(0x32, 0x39, 0x40) : Color::rgb8(0x28, 0x2e, 0x34);
  s.border = {Color::rgb8(0x2f, 0x34, 0x39), 1, Radius(8, 18, 18, 6)};
  return s;
}

Element<Msg> chat_row(int i, bool hovered) {
  auto avatar = container<Msg>(text(std::string(1, char('A' + i % 26))).size(16).font(Font::named({}, Weight::Bold)))
                    .width(40)
                    .height(40)
                    .center()
                    .style([](const Theme&) {
                      ContainerStyle s;
                      s.background = Color::rgb8(0x60, 0x3e, 0x68);
                      s.border.radius = Radius(8.8f);
                      return s;
                    });
  auto header = row<Msg>({text("user" + std::to_string(i % 37)).size(14).font(Font::named({}, Weight::Bold)),
                          text(std::to_string(10 + i % 12) + ":" + std::to_string(10 + i % 50)).size(11.5f)})
                    .spacing(8)
                    .align_items(Alignment::End);
  auto body = text(std::string(bodies[i % 4]) + " #" + std::to_string(i)).size(15).line_height(1.56f);
  auto card = container<Msg>(column<Msg>({header, body}).spacing(4))
                  .padding(Padding(6, 10))
                  .width(Length::fill())
                  .style([hovered](const Theme&) { return bubble(hovered); });
  return mouse_area<Msg>(container<Msg>(row<Msg>({avatar, card}).spacing(10)).padding(Padding(4, 16)).width(Length::fill()))
      .on_enter(Hover{i});
}

// Lays its content out with an unbounded height, as a scrolled feed does,
// and shows the top of it.
class Unbounded final : public Widget {
 public:
  explicit Unbounded(ElementBase content) : content_(std::move(content)) {}
  Lengths size() const override { return {Length::fill(), Length::fill()}; }
  Node layout(Tree& tree, const Limits& l) override {
    Node child = content_.widget().layout(tree.children()[0], Limits{{0, 0}, {l.max.width, infinite}});
    return Node(l.max, {std::move(child)});
  }
  void draw(const Tree& tree, Painter& p, const Theme& t, const InheritedStyle& s, Layout layout, Cursor c,
            const Rect& v) const override {
    p.push_clip(layout.bounds());
    content_.widget().draw(tree.children()[0], p, t, s, layout.child(0), c, v.intersection(layout.bounds()));
    p.pop_clip();
  }
  std::vector<Tree> children() const override { return {Tree::make(content_.widget())}; }
  void diff(Tree& tree) const override { tree.diff_children({&content_, 1}); }
  Status update(Tree& tree, const Event& e, Layout layout, Cursor c, Shell& shell, const Rect& v) override {
    return content_.widget().update(tree.children()[0], e, layout.child(0), c, shell, v);
  }
  Interaction mouse_interaction(const Tree& tree, Layout layout, Cursor c, const Rect& v) const override {
    return content_.widget().mouse_interaction(tree.children()[0], layout.child(0), c, v);
  }

 private:
  ElementBase content_;
};

Application<Feed, Msg> feed_app() {
  Application<Feed, Msg> app;
  app.boot = [] {
    window::Settings s;
    s.size = screen;
    return std::pair{Feed{}, window::open(s).discard<Msg>()};
  };
  app.update = [](Feed& f, Msg m) -> Task<Msg> {
    if (std::holds_alternative<Append>(m)) ++f.first;
    if (auto* h = std::get_if<Hover>(&m)) f.hovered = h->row;
    return {};
  };
  app.view = [](Feed& f, WindowId) -> Element<Msg> {
    std::vector<Element<Msg>> items;
    items.reserve(std::size_t(f.rows));
    for (int i = f.first; i < f.first + f.rows; ++i) items.push_back(chat_row(i, i == f.hovered));
    Element<Msg> list = column<Msg>(std::move(items)).spacing(2).width(Length::fill());
    return Element<Msg>(std::make_shared<Unbounded>(list));
  };
  app.subscription = [](const Feed&) {
    return event::listen_with([](const Event& e, Status, WindowId) -> std::optional<Msg> {
      if (auto* k = keyboard_event<KeyPressed>(e); k && k->key.is("a")) return Msg{Append{}};
      return std::nullopt;
    });
  };
  return app;
}

// The light renderer without a screen: presented frames are painted into an image.
class Painting final : public detail::Backend {
 public:
  QImage target{int(screen.width), int(screen.height), QImage::Format_ARGB32_Premultiplied};
  detail::Runtime* runtime = nullptr;
  int presents = 0;

  std::optional<std::string> open(WindowId, const window::Settings&) override { return std::nullopt; }
  void close(WindowId) override {}
  void set_title(WindowId, const std::string&) override {}
  void request_redraw(WindowId) override {}
  void present(WindowId, const render::DisplayList& list, const Appearance& a) override {
    ++presents;
    target.fill(render::to_qcolor(a.background));
    QPainter p(&target);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::TextAntialiasing);
    render::replay(list, p, runtime->images());
  }
  std::any command(WindowId, const window::Command&) override { return {}; }
  void set_cursor(WindowId, Interaction) override {}
  void clipboard_write(const std::string&) override {}
  std::optional<std::string> clipboard_read() override { return {}; }
  void exit() override {}
  void wake() override {}
  void schedule(std::optional<Instant>) override {}
};

struct Bench {
  Painting backend;
  testing::ManualClock clock;
  detail::Runtime runtime{feed_app().erase(), backend, clock};
  WindowId id{1};

  Bench() {
    backend.runtime = &runtime;
    runtime.start();
    runtime.expose(id);
  }
  void frame() { runtime.redraw(id); }
};

Bench& bench() {
  static Bench* b = [] {
    testing::ensure_application();
    return new Bench;
  }();
  return *b;
}

// Row centres to move between: a move from one to the other enters a row.
Point row_point(int n) { return {400, 30.f + 90.f * float(n)}; }

void idle_frame(benchmark::State& state) {
  Bench& b = bench();
  b.frame();
  for (auto _ : state) b.frame();
  // The feed's laid-out height: every row at its own height, none squeezed to 0.
  state.counters["feed_px"] = b.runtime.window(b.id)->layout.children[0].bounds.height;
}

void message_appended(benchmark::State& state) {
  Bench& b = bench();
  for (auto _ : state) {
    b.runtime.dispatch(b.id, KeyboardEvent{KeyPressed{Key::character("a"), {}, "a"}});
    b.frame();
  }
}

void hover_move(benchmark::State& state) {
  Bench& b = bench();
  int n = 0;
  for (auto _ : state) {
    b.runtime.dispatch(b.id, MouseEvent{CursorMoved{row_point(n++ % 2)}});
    b.frame();
  }
}

void resize_step(benchmark::State& state) {
  Bench& b = bench();
  int n = 0;
  for (auto _ : state) {
    // A drag that keeps changing the width, as a user's does.
    float w = screen.width - float(n++ % 400);
    b.runtime.dispatch(b.id, WindowEvent{window_event::Resized{{w, screen.height}}});
    b.runtime.expose(b.id);
  }
}

}  // namespace

#define FRAME_BENCH(fn)                                                                                      \
  BENCHMARK(fn)->Unit(benchmark::kMillisecond)->Repetitions(9)->ReportAggregatesOnly(true)->MinTime(0.3)-> \
      MeasureProcessCPUTime()

FRAME_BENCH(idle_frame);
FRAME_BENCH(hover_move);
FRAME_BENCH(resize_step);
FRAME_BENCH(message_appended);

BENCHMARK_MAIN();
