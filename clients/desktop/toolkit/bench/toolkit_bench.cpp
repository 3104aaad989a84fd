// Frame cost of a chat-like feed of 1,000 rows (avatar, bold name, time,
// wrapped body, styled bubble) in a 1920×1080 window with the light
// renderer: an idle frame, one message appended, a hover move and one step
// of a window resize. Every row is laid out at its real height (the feed
// is a scrollable anchored at its newest end). Each figure is the median
// CPU time of one whole frame: events, update, view, layout, drawing and
// painting into the window's pixels.
//
// Argument 0 builds every row afresh on every view, as a program that does
// not memoise would; argument 1 builds each row through lazy, keyed by its
// message and hover state, as feeds should be written.

#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <benchmark/benchmark.h>

#include "render.hpp"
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
  bool memoised = false;
};

const char* const bodies[] = {
    "ok",
    "see you tomorrow at the station, bring the tickets",
    "I read the whole thread and I think we should move the meeting to Thursday afternoon, since half of the "
    "team is away on Wednesday and the other half has the release to finish before the end of the week. Also, "
    "the notes from last time are still missing two of the decisions we took about the new onboarding flow, so "
    "whoever has them, please add them to the document before we meet, otherwise we will spend the first half "
    "hour remembering what we already agreed on and the second half arguing about it all over again",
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
                    .style([](const Theme&, ContainerStatus) {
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
                  .style([hovered](const Theme&, ContainerStatus) { return bubble(hovered); });
  return mouse_area<Msg>(container<Msg>(row<Msg>({avatar.into(), card.into()}).spacing(10))
                             .padding(Padding(4, 16))
                             .width(Length::fill()))
      .on_enter(Hover{i});
}

Application<Feed, Msg> feed_app(bool memoised) {
  Application<Feed, Msg> app;
  app.boot = [memoised] {
    window::Settings s;
    s.size = screen;
    Feed f;
    f.memoised = memoised;
    return std::pair{f, window::open(s).discard<Msg>()};
  };
  app.update = [](Feed& f, Msg m) -> Task<Msg> {
    if (std::holds_alternative<Append>(m)) ++f.first;
    if (auto* h = std::get_if<Hover>(&m)) f.hovered = h->row;
    return {};
  };
  app.view = [](Feed& f, WindowId) -> Element<Msg> {
    std::vector<Element<Msg>> items;
    items.reserve(std::size_t(f.rows));
    for (int i = f.first; i < f.first + f.rows; ++i) {
      const bool hovered = i == f.hovered;
      if (f.memoised)
        items.push_back(lazy(std::pair{i, hovered}, [i, hovered] { return chat_row(i, hovered); }).keyed(i));
      else
        items.push_back(chat_row(i, hovered));
    }
    return scrollable<Msg>(column<Msg>(std::move(items)).spacing(2).width(Length::fill()))
        .anchor_bottom()
        .width(Length::fill())
        .height(Length::fill());
  };
  // New messages arrive as a program's gateway delivers them: from a subscription.
  app.subscription = [](const Feed&) { return time::every(std::chrono::seconds(1)).map([](Instant) { return Msg{Append{}}; }); };
  return app;
}

// The light renderer without a screen: presented frames are painted into an image.
class Painting final : public detail::Backend {
 public:
  QImage target{int(screen.width), int(screen.height), QImage::Format_ARGB32_Premultiplied};
  render::Renderer painter{[](std::function<void()> f) { f(); }, [] {}};

  std::optional<std::string> open(WindowId, const window::Settings&) override { return std::nullopt; }
  void close(WindowId) override {}
  void set_title(WindowId, const std::string&) override {}
  void request_redraw(WindowId) override {}
  void present(WindowId, const DisplayList& list, const Appearance& a) override {
    target.fill(render::to_qcolor(a.background));
    QPainter p(&target);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::TextAntialiasing);
    painter.draw(list, p);
    p.end();
    painter.trim();
  }
  void set_input_method(WindowId, const std::optional<InputMethod>&) override {}
  std::shared_ptr<const void> allocate(const Image& image) override { return painter.images().pin(image); }
  std::any command(WindowId, const window::Command&) override { return {}; }
  void set_cursor(WindowId, Interaction) override {}
  void clipboard_write(const std::string&) override {}
  std::optional<std::string> clipboard_read() override { return {}; }
  bool clipboard_write_image(const tk::Image&) override { return false; }
  void exit() override {}
  void wake() override {}
  void schedule(std::optional<Instant>) override {}
};

struct Bench {
  Painting backend;
  testing::ManualClock clock;
  detail::Runtime runtime;
  WindowId id{1};

  explicit Bench(bool memoised) : runtime(feed_app(memoised).erase(), backend, clock) {
    runtime.start();
    runtime.expose(id);
  }
  void frame() { runtime.redraw(id); }
};

Bench& bench(bool memoised) {
  static Bench* b[2] = {};
  if (!b[memoised]) {
    testing::ensure_application();
    b[memoised] = new Bench(memoised);
  }
  return *b[memoised];
}

// Points on two rows near the newest end: a move from one to the other enters a row.
Point row_point(int n) { return {400, screen.height - 40.f - 100.f * float(n)}; }

void idle_frame(benchmark::State& state) {
  Bench& b = bench(state.range(0));
  b.frame();
  for (auto _ : state) b.frame();
  // The feed's laid-out height: every row at its own height, none squeezed to 0.
  state.counters["feed_px"] = b.runtime.window(b.id)->tree.children()[0].size().height;
}

void message_appended(benchmark::State& state) {
  Bench& b = bench(state.range(0));
  for (auto _ : state) {
    b.clock.advance(std::chrono::seconds(1));
    b.runtime.fire_timers();
    b.frame();
  }
}

void hover_move(benchmark::State& state) {
  Bench& b = bench(state.range(0));
  int n = 0;
  for (auto _ : state) {
    b.runtime.dispatch(b.id, MouseEvent{CursorMoved{row_point(n++ % 2)}});
    b.frame();
  }
}

void resize_step(benchmark::State& state) {
  Bench& b = bench(state.range(0));
  int n = 0;
  for (auto _ : state) {
    // A drag that keeps changing the width, as a user's does.
    float w = screen.width - float(n++ % 400);
    b.runtime.dispatch(b.id, WindowEvent{window_event::Resized{{w, screen.height}}});
    b.runtime.expose(b.id);
  }
}

}  // namespace

#define FRAME_BENCH(fn)                                                                                        \
  BENCHMARK(fn)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Repetitions(9)->ReportAggregatesOnly(true)-> \
      MinTime(0.3)->MeasureProcessCPUTime()

FRAME_BENCH(idle_frame);
FRAME_BENCH(hover_move);
FRAME_BENCH(resize_step);
FRAME_BENCH(message_appended);

BENCHMARK_MAIN();
