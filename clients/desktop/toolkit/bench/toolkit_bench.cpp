// Frame cost of a chat-like feed (avatar, bold name, time, wrapped body,
// styled bubble) in a 1920×1080 window with the light renderer, at 1,000
// and 10,000 rows: an idle frame, one message appended, scrolling by three
// rows, a hover move, one step of a window resize and an animation frame of
// one row. Each figure is the median CPU time of one whole frame: events,
// update, view, layout, drawing and painting into the window's pixels.
//
// Every row is built through lazy, keyed by its message and its looks, as
// feeds should be written. The second argument chooses the feed: 0 is a
// keyed column in a scrollable anchored at its newest end (every row laid
// out at its real height), 1 a virtual list anchored at its newest end.

#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <benchmark/benchmark.h>

#include "render.hpp"
#include "runtime.hpp"
#include "tk/quiet_backend.hpp"
#include "tk/testing.hpp"
#include "tk/widgets.hpp"

namespace {

using namespace tk;

struct Append {};
struct Hover {
  int row;
};
struct Animate {
  bool on;
};
struct Frame {};
using Msg = std::variant<Append, Hover, Animate, Frame>;

constexpr Size screen{1920, 1080};

enum class Kind { Column = 0, List = 1 };

// Rows are messages numbered first..first+rows; a new message drops the
// oldest, so the feed keeps its length however long the bench runs.
struct Feed {
  int first = 0;
  int rows = 1000;
  int hovered = -1;
  Kind kind = Kind::Column;
  // The newest row's bubble pulses while animating, one step a frame.
  bool animating = false;
  int pulse = 0;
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

ContainerStyle bubble(bool hovered, int pulse) {
  ContainerStyle s;
  s.background = hovered ? Color::rgb8(0x32, 0x39, 0x40) : Color::rgb8(0x28, 0x2e, 0x34);
  if (pulse > 0) s.background = Color::rgb8(0x28 + pulse, 0x2e + pulse, 0x34 + pulse);
  s.border = {Color::rgb8(0x2f, 0x34, 0x39), 1, Radius(8, 18, 18, 6)};
  return s;
}

Element<Msg> chat_row(int i, bool hovered, int pulse) {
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
                  .style([hovered, pulse](const Theme&, ContainerStatus) { return bubble(hovered, pulse); });
  return mouse_area<Msg>(container<Msg>(row<Msg>({avatar.into(), card.into()}).spacing(10))
                             .padding(Padding(4, 16))
                             .width(Length::fill()))
      .on_enter(Hover{i});
}

Element<Msg> lazy_row(const Feed& f, int i) {
  const bool hovered = i == f.hovered;
  const int pulse = f.animating && i == f.first + f.rows - 1 ? 1 + f.pulse % 24 : 0;
  return lazy(std::tuple{i, hovered, pulse}, [i, hovered, pulse] { return chat_row(i, hovered, pulse); });
}

Element<Msg> feed_view(const Feed& f) {
  if (f.kind == Kind::List) {
    const int first = f.first;
    return virtual_list<Msg>(
               std::size_t(f.rows), [first](std::size_t i) { return ElementKey(first + int(i)); },
               [&f, first](std::size_t i) { return lazy_row(f, first + int(i)); })
        .revision(std::uint64_t(first))
        .spacing(2)
        .anchor_bottom();
  }
  Column<Msg> rows;
  for (int i = f.first; i < f.first + f.rows; ++i) rows.push(i, lazy_row(f, i));
  return scrollable<Msg>(rows.spacing(2).width(Length::fill()))
      .anchor_bottom()
      .width(Length::fill())
      .height(Length::fill());
}

Application<Feed, Msg> feed_app(int rows, Kind kind) {
  Application<Feed, Msg> app;
  app.boot = [rows, kind] {
    window::Settings s;
    s.size = screen;
    Feed f;
    f.rows = rows;
    f.kind = kind;
    return std::pair{f, window::open(s).discard<Msg>()};
  };
  app.update = [](Feed& f, Msg m) -> Task<Msg> {
    if (std::holds_alternative<Append>(m)) ++f.first;
    if (auto* h = std::get_if<Hover>(&m)) f.hovered = h->row;
    if (auto* a = std::get_if<Animate>(&m)) f.animating = a->on;
    if (std::holds_alternative<Frame>(m)) ++f.pulse;
    return {};
  };
  app.view = [](Feed& f, WindowId) -> Element<Msg> { return feed_view(f); };
  // New messages arrive as a program's gateway delivers them: from a
  // subscription; an animation follows the frames.
  app.subscription = [](const Feed& f) {
    auto messages = time::every(std::chrono::seconds(1)).map([](Instant) { return Msg{Append{}}; });
    if (!f.animating) return messages;
    return Subscription<Msg>::batch({messages, window::frames().map([](Instant) { return Msg{Frame{}}; })});
  };
  return app;
}

// The light renderer without a screen: presented frames are painted into an image.
class Painting final : public tk::testing::QuietBackend {
 public:
  QImage target{int(screen.width), int(screen.height), QImage::Format_ARGB32_Premultiplied};
  render::Renderer painter{[](std::function<void()> f) { f(); }, [] {}};

  void present(WindowId, const DisplayList& list, const Damage& damage, const Appearance& a) override {
    painter.present(target, list, damage, a.background);
  }
  std::shared_ptr<const void> allocate(const Image& image) override { return painter.images().pin(image); }
};

struct Bench {
  Painting backend;
  testing::ManualClock clock;
  detail::Runtime runtime;
  WindowId id{1};
  float scroll_step = 240;  // about three rows

  Bench(int rows, Kind kind) : runtime(feed_app(rows, kind).erase(), backend, clock) {
    runtime.start();
    runtime.expose(id);
  }
  void frame() { runtime.redraw(id); }
  void send(Event e) { runtime.dispatch(id, std::move(e)); }
  void deliver(Msg m) { runtime.deliver(std::any(m)); }
};

Bench& bench(const benchmark::State& state) {
  static std::map<std::pair<int, int>, Bench*> made;
  auto key = std::pair{int(state.range(0)), int(state.range(1))};
  auto& b = made[key];
  if (!b) {
    testing::ensure_application();
    b = new Bench(key.first, Kind(key.second));
  }
  // Back at the newest end, nothing hovered, the window at full size.
  b->send(WindowEvent{window_event::Resized{screen}});
  b->send(MouseEvent{CursorLeft{}});
  b->frame();
  return *b;
}

// Points on two rows near the newest end: a move from one to the other enters a row.
Point row_point(int n) { return {400, screen.height - 40.f - 100.f * float(n)}; }

void idle_frame(benchmark::State& state) {
  Bench& b = bench(state);
  b.frame();
  for (auto _ : state) b.frame();
}

void message_appended(benchmark::State& state) {
  Bench& b = bench(state);
  for (auto _ : state) {
    b.clock.advance(std::chrono::seconds(1));
    b.runtime.fire_timers();
    b.frame();
  }
}

void scroll_three_rows(benchmark::State& state) {
  Bench& b = bench(state);
  b.send(MouseEvent{CursorMoved{{900, 500}}});
  b.frame();
  // Up towards the oldest rows; back down once the view stops moving.
  float direction = 1;
  for (auto _ : state) {
    Status s = b.runtime.dispatch(b.id, MouseEvent{WheelScrolled{{ScrollDelta::Unit::Pixels, 0, direction * b.scroll_step}}});
    if (s == Status::Ignored) direction = -direction;
    b.frame();
  }
  b.send(MouseEvent{WheelScrolled{{ScrollDelta::Unit::Pixels, 0, -1e9f}}});
}

void hover_move(benchmark::State& state) {
  Bench& b = bench(state);
  int n = 0;
  for (auto _ : state) {
    b.send(MouseEvent{CursorMoved{row_point(n++ % 2)}});
    b.frame();
  }
}

void resize_step(benchmark::State& state) {
  Bench& b = bench(state);
  int n = 0;
  for (auto _ : state) {
    // A drag that keeps changing the width, as a user's does.
    float w = screen.width - float(n++ % 400);
    b.send(WindowEvent{window_event::Resized{{w, screen.height}}});
    b.runtime.expose(b.id);
  }
}

void row_animation(benchmark::State& state) {
  Bench& b = bench(state);
  b.deliver(Animate{true});
  b.frame();
  for (auto _ : state) {
    b.clock.advance(std::chrono::milliseconds(16));
    b.frame();
  }
  b.deliver(Animate{false});
}

}  // namespace

#define FRAME_BENCH(fn)                                                                                \
  BENCHMARK(fn)                                                                                        \
      ->ArgsProduct({{1000, 10000}, {0, 1}})                                                              \
      ->ArgNames({"rows", "kind"})                                                                     \
      ->Unit(benchmark::kMillisecond)                                                                  \
      ->Repetitions(5)                                                                                 \
      ->ReportAggregatesOnly(true)                                                                     \
      ->MinTime(0.2)                                                                                   \
      ->MeasureProcessCPUTime()

FRAME_BENCH(idle_frame);
FRAME_BENCH(message_appended);
FRAME_BENCH(scroll_three_rows);
FRAME_BENCH(hover_move);
FRAME_BENCH(resize_step);
FRAME_BENCH(row_animation);

BENCHMARK_MAIN();
