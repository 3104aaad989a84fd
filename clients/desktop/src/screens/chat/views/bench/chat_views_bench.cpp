// Frame cost of the chat screen at 1920×1080 with the light renderer, with
// 1,000 and 10,000 messages loaded in the open conversation, and with the
// rich renderer where an OpenGL context can be made (under X; with Mesa's
// software rasteriser on a machine without a graphics card): the medians of
// one frame's CPU time (the process's: the rasteriser's threads count) in
// update (the event or message handled, the element tree diffed), view
// (building the element tree), layout (laying out and recording the display
// list) and draw (painting it into the window's pixels), for four cases:
//   idle       an update that changes nothing the screen shows, then a frame;
//   repaint    the same, with the whole window drawn again (as after it was
//              uncovered): the reference the other cases are compared with;
//   scrolling  a wheel turn of 240 px towards older messages, then a frame;
//   arrival    another person's message stored in the open conversation
//              (update + redraw);
//   menu       the newest message's menu opening (it is closed again,
//              untimed, between frames);
//   picker     the emoji picker opening for the composer, the same way;
//   search     one keystroke in the picker's search over the whole emoji
//              catalogue ("c" and "ca" in turn);
//   pick-scroll the picker's grid scrolled by a row of 38 px and back.
// What the views publish goes through the chat screen's own update, as in
// the program (the actions it asks for, network and storage, are dropped).
// The cases take turns in rounds, so that a change in the machine's load
// weighs on all of them alike, and each is printed beside its ratio to the
// repaint of the same run, with the share of the window drawn again and
// moved. Figures are printed, never checked.

#include <QImage>
#include <QOffscreenSurface>
#include <QOpenGLContext>
#include <QOpenGLFunctions>
#include <time.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <functional>
#include <vector>

#include "frames.hpp"
#include "render.hpp"
#include "runtime.hpp"
#include "screens/chat/feed/store.hpp"
#include "screens/chat/feed/store.hpp"
#include "screens/chat/update.hpp"
#include "screens/chat/views/root/root.hpp"
#include "tk/testing.hpp"
#include "ui/colors.hpp"
#include "ui/toolkit_theme.hpp"
#include "fixture.hpp"
#include "views_fixture.hpp"

namespace {

using namespace tegul;
using chat::ChatMessage;

// The CPU time of the process: other work on the machine weighs little.
struct Clock {
  using duration = std::chrono::nanoseconds;
  using time_point = std::chrono::time_point<Clock, duration>;
  static time_point now() {
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return time_point(duration(std::int64_t(t.tv_sec) * 1'000'000'000 + t.tv_nsec));
  }
};

constexpr tk::Size screen{1920, 1080};
constexpr int rounds = 5;
constexpr int frames_per_round = 24;
constexpr float wheel_turn = 240;

double ms(Clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }

double median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v.empty() ? 0 : v[v.size() / 2];
}

double mean(const std::vector<double>& v) {
  double sum = 0;
  for (double x : v) sum += x;
  return v.empty() ? 0 : sum / double(v.size());
}

// Time spent in the views and in painting during the frame being measured,
// and the share of the window painted again and moved.
struct Meter {
  Clock::duration view{}, paint{};
  double drawn = 0, moved = 0;
};
Meter meter;

// Draws presented frames into an image, as the light renderer does on
// screen, or with the rich renderer's framebuffers when given an OpenGL
// context (current, on a surface that stays).
class Painting final : public tk::detail::Backend {
 public:
  explicit Painting(QOpenGLContext* gl) : gl_(gl) {}
  QImage target{int(screen.width), int(screen.height), QImage::Format_ARGB32_Premultiplied};
  tk::render::GlFrame frame;
  tk::render::Renderer painter{[](std::function<void()> f) { f(); }, [] {}};

  std::optional<std::string> open(tk::WindowId, const tk::window::Settings&) override { return std::nullopt; }
  void close(tk::WindowId) override {}
  void set_title(tk::WindowId, const std::string&) override {}
  void request_redraw(tk::WindowId) override {}
  void present(tk::WindowId, const tk::DisplayList& list, const tk::Damage& damage, const tk::Appearance& a) override {
    const auto start = Clock::now();
    if (gl_) {
      frame.present(painter, list, damage, a.background, QSize(int(screen.width), int(screen.height)), 1);
      gl_->functions()->glFinish();  // the drawing done, not just queued
    } else {
      painter.present(target, list, damage, a.background);
    }
    meter.paint += Clock::now() - start;
    const double window = double(screen.width) * screen.height;
    meter.drawn += damage.repainted_area(screen) / window;
    if (!damage.full)
      for (const tk::Damage::Move& m : damage.moves) meter.moved += double(m.area.width) * m.area.height / window;
  }
  void set_input_method(tk::WindowId, const std::optional<tk::InputMethod>&) override {}
  std::shared_ptr<const void> allocate(const tk::Image& image) override { return painter.images().pin(image); }
  std::any command(tk::WindowId, const tk::window::Command&) override { return {}; }
  void set_cursor(tk::WindowId, tk::Interaction) override {}
  void clipboard_write(const std::string&) override {}
  std::optional<std::string> clipboard_read() override { return {}; }
  bool clipboard_write_image(const tk::Image&) override { return false; }
  void exit() override {}
  void wake() override {}
  void schedule(std::optional<tk::Instant>) override {}

 private:
  QOpenGLContext* gl_;
};

// The sample's realistic conversation repeated until it holds `count` messages.
void load_history(chat::views::testing::Sample& sm, std::size_t count) {
  chat::ChatState& s = sm.state;
  const chat::Id conversation = *s.open_conversation;
  const chat::MessageTree pattern = s.messages[conversation];
  chat::MessageTree tree;
  const std::int64_t newest = sm.now.seconds - 60;
  chat::MessageId id = 100'000;
  while (tree.size() < count) {
    for (const auto& [_, m] : pattern) {
      if (tree.size() == count) break;
      chat::Message copy = m;
      copy.id = id;
      copy.reply_to.reset();
      copy.created_at.seconds = newest - std::int64_t(count - tree.size()) * 97;
      tree.emplace(id++, std::move(copy));
    }
  }
  s.messages[conversation] = std::move(tree);
  s.unread_divider.reset();
}

struct Figures {
  std::vector<double> update, view, layout, draw, total, drawn, moved;
};

struct Bench {
  chat::views::testing::Sample sample;
  Painting backend;
  tk::testing::ManualClock clock;
  std::unique_ptr<tk::detail::Runtime> runtime;
  tk::WindowId id{1};
  chat::MessageId next_id = 10'000'000;
  float direction = 1;

  Bench(std::size_t count, QOpenGLContext* gl) : sample(chat::views::testing::sample()), backend(gl) {
    chat::views::testing::add_conversation(sample);
    load_history(sample, count);
    tk::Application<int, ChatMessage> app;
    app.boot = [] {
      tk::window::Settings s;
      s.size = screen;
      return std::pair{0, tk::window::open(s).discard<ChatMessage>()};
    };
    app.update = [this](int&, ChatMessage m) {
      // The bench's own arrivals come as the ten-second tick with `true`.
      if (const bool* arrival = m.get<bool>(); m.tag == chat::MessageTag::idle_12 && arrival && *arrival) arrive();
      else chat::chat_update(sample.state, std::move(m), clock.now());
      return tk::Task<ChatMessage>();
    };
    app.view = [this](int&, tk::WindowId) {
      const auto start = Clock::now();
      auto e = chat::views::chat_view(sample.state, screen.width, screen.height);
      meter.view += Clock::now() - start;
      return e;
    };
    app.theme = [](const int&, tk::WindowId) { return ui::product_toolkit_theme(ui::default_accent); };
    runtime = std::make_unique<tk::detail::Runtime>(app.erase(), backend, clock);
    runtime->start();
    runtime->expose(id);
  }

  // Another person's message, stored as the gateway applier stores it.
  void arrive() {
    chat::ChatState& s = sample.state;
    chat::MessageTree& tree = s.messages[*s.open_conversation];
    chat::Message m = std::prev(tree.end())->second;
    m.id = next_id++;
    m.author.id = chat::testing::id(3);
    m.author.display_name = "Bruno Lima";
    m.content = "Chegou mais uma mensagem, com um link https://clubedolivro.example.com/agenda";
    m.created_at.seconds += 30;
    m.reactions.clear();
    tree.emplace(m.id, std::move(m));
    if (tree.size() > 1) tree.erase(tree.begin());  // the history keeps its length
  }

  // The ten-second tick, which changes nothing the screen shows, or an arrival.
  void tick(bool arrival) { runtime->deliver(std::any(ChatMessage{chat::MessageTag::idle_12, arrival})); }
  void wheel(float dy) {
    runtime->dispatch(id, tk::MouseEvent{tk::WheelScrolled{{tk::ScrollDelta::Unit::Pixels, 0, dy}}});
  }
  // A wheel turn towards older messages; back the other way once the feed stops.
  void scroll() {
    const tk::Status s = runtime->dispatch(
        id, tk::MouseEvent{tk::WheelScrolled{{tk::ScrollDelta::Unit::Pixels, 0, direction * wheel_turn}}});
    if (s == tk::Status::Ignored) direction = -direction;
  }

  void send(ChatMessage m) { runtime->deliver(std::any(std::move(m))); }
  chat::MessageId newest() const {
    const chat::ChatState& s = sample.state;
    return std::prev(s.messages.at(*s.open_conversation).end())->first;
  }
  static ChatMessage picker(chat::PickerMessage p) { return ChatMessage{chat::MessageTag::picker, std::move(p)}; }

  // Runs `step` (which delivers or dispatches) and then `finish` (which
  // draws the frame), `frames_per_round` times, adding to `f`; `prepare`,
  // when given, runs untimed before each step.
  void measure(Figures& f, const std::function<void()>& step, const std::function<void()>& finish,
               const std::function<void()>& prepare = {}) {
    for (int i = 0; i < frames_per_round; ++i) {
      if (prepare) prepare();
      clock.advance(std::chrono::milliseconds(16));
      meter = {};
      const auto start = Clock::now();
      step();
      const auto handled = Clock::now();
      const Clock::duration view_in_update = meter.view;
      finish();
      const auto end = Clock::now();
      f.update.push_back(ms(handled - start - view_in_update));
      f.view.push_back(ms(meter.view));
      f.layout.push_back(ms(end - handled) - ms(meter.paint) - ms(meter.view - view_in_update));
      f.draw.push_back(ms(meter.paint));
      f.total.push_back(ms(end - start));
      f.drawn.push_back(meter.drawn);
      f.moved.push_back(meter.moved);
    }
  }
};

void print(const char* name, std::size_t count, const Figures& f, double reference) {
  const double frame = median(f.total);
  std::printf(
      "%-10s %6zu msgs  update %6.3f  view %6.3f  layout %6.3f  draw %6.3f  frame %6.3f ms  %6.3fx repaint  drawn "
      "%5.1f%%  moved %5.1f%%\n",
      name, count, median(f.update), median(f.view), median(f.layout), median(f.draw), frame,
      reference > 0 ? frame / reference : 0, 100 * mean(f.drawn), 100 * mean(f.moved));
}

// Runs the four cases with the light renderer, or the rich one on `gl`.
void run(const char* renderer, QOpenGLContext* gl, std::initializer_list<std::size_t> counts) {
  std::printf("chat screen, 1920x1080, %s renderer, median of %d frames in %d rounds\n", renderer,
              rounds * frames_per_round, rounds);
  for (const std::size_t count : counts) {
    Bench b(count, gl);
    b.runtime->redraw(b.id);
    b.runtime->dispatch(b.id, tk::MouseEvent{tk::CursorMoved{{1100, 500}}});
    b.runtime->redraw(b.id);
    Figures idle, repaint, scrolling, arrival;
    const auto redraw = [&] { b.runtime->redraw(b.id); };
    for (int round = 0; round < rounds; ++round) {
      b.measure(idle, [&] { b.tick(false); }, redraw);
      b.measure(repaint, [&] { b.tick(false); }, [&] { b.runtime->expose(b.id); });
      b.measure(scrolling, [&] { b.scroll(); }, redraw);
      // Back at the newest end, where arrivals show.
      b.wheel(-1e9f);
      b.runtime->redraw(b.id);
      b.measure(arrival, [&] { b.tick(true); }, redraw);
    }
    // The message actions and the picker, at 1,000 messages.
    Figures menu, picker, search, picker_scroll;
    if (count == 1000) {
      b.sample.state.layer_animations.motion_allowed = false;  // each opens at once
      chat::PickerMessage open;
      open.kind = chat::PickerMessage::Kind::open;
      chat::PickerMessage close;
      close.kind = chat::PickerMessage::Kind::close;
      int keystroke = 0;
      float offset = 0;
      for (int round = 0; round < rounds; ++round) {
        b.measure(menu, [&] { b.send({chat::MessageTag::toggle_message_menu, b.newest()}); }, redraw,
                  [&] {
                    b.send({chat::MessageTag::close_message_menu, {}});
                    redraw();
                  });
        b.measure(picker, [&] { b.send(Bench::picker(open)); }, redraw, [&] {
          b.send(Bench::picker(close));
          redraw();
        });
        // Left open by the last opening.
        b.measure(search, [&] {
          chat::PickerMessage p;
          p.kind = chat::PickerMessage::Kind::search;
          p.text = ++keystroke % 2 ? "c" : "ca";
          b.send(Bench::picker(p));
        }, redraw);
        chat::PickerMessage group;
        group.kind = chat::PickerMessage::Kind::category;
        group.category = 0;
        b.send(Bench::picker(group));
        redraw();
        b.measure(picker_scroll, [&] {
          chat::PickerMessage p;
          p.kind = chat::PickerMessage::Kind::scroll;
          offset = offset > 0 ? 0 : 38;
          p.offset = offset;
          b.send(Bench::picker(p));
        }, redraw);
        b.send(Bench::picker(close));
        redraw();
      }
    }
    const double reference = median(repaint.total);
    print("idle", count, idle, reference);
    print("repaint", count, repaint, reference);
    print("scrolling", count, scrolling, reference);
    print("arrival", count, arrival, reference);
    if (count == 1000) {
      print("menu", count, menu, reference);
      print("picker", count, picker, reference);
      print("search", count, search, reference);
      print("pick-scroll", count, picker_scroll, reference);
    }
  }
}

}  // namespace

int main() {
  chat::views::testing::prepare_text();
  run("light", nullptr, {1000, 10000});
  // The rich renderer draws through OpenGL: on a surface of its own here.
  QOffscreenSurface surface;
  surface.create();
  QOpenGLContext context;
  if (!context.create() || !context.makeCurrent(&surface) || !tk::render::GlFrame::supported()) {
    std::printf("rich renderer: no OpenGL context with framebuffer copies here (run under X)\n");
    return 0;
  }
  run("rich", &context, {1000});
  context.doneCurrent();
  return 0;
}
