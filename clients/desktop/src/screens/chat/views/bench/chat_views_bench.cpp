// Frame cost of the chat screen at 1920×1080 with the light renderer, with
// 1,000 and 10,000 messages loaded in the open conversation: the medians of
// one frame's update (the event or message handled, the element tree
// diffed), view (building the element tree), layout (laying out and
// recording the display list) and draw (painting it into the window's
// pixels), for four cases:
//   idle       an update that changes nothing the screen shows, then a frame;
//   repaint    the same, with the whole window drawn again (as after it was
//              uncovered);
//   scrolling  a wheel turn of 240 px towards older messages, then a frame;
//   arrival    another person's message stored in the open conversation
//              (update + redraw).
// Figures are printed, never checked.

#include <QImage>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <vector>

#include "render.hpp"
#include "runtime.hpp"
#include "screens/chat/feed/store.hpp"
#include "screens/chat/views/root/root.hpp"
#include "tk/testing.hpp"
#include "ui/colors.hpp"
#include "ui/toolkit_theme.hpp"
#include "fixture.hpp"
#include "views_fixture.hpp"

namespace {

using namespace tegul;
using chat::ChatMessage;
using Clock = std::chrono::steady_clock;

constexpr tk::Size screen{1920, 1080};
constexpr int frames = 120;

double ms(Clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }

double median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v.empty() ? 0 : v[v.size() / 2];
}

// Time spent in the views and in painting during the frame being measured.
struct Meter {
  Clock::duration view{}, paint{};
};
Meter meter;

// Draws presented frames into an image, as the light renderer does on screen.
class Painting final : public tk::detail::Backend {
 public:
  QImage target{int(screen.width), int(screen.height), QImage::Format_ARGB32_Premultiplied};
  tk::render::Renderer painter{[](std::function<void()> f) { f(); }, [] {}};

  std::optional<std::string> open(tk::WindowId, const tk::window::Settings&) override { return std::nullopt; }
  void close(tk::WindowId) override {}
  void set_title(tk::WindowId, const std::string&) override {}
  void request_redraw(tk::WindowId) override {}
  void present(tk::WindowId, const tk::DisplayList& list, const tk::Damage& damage, const tk::Appearance& a) override {
    const auto start = Clock::now();
    painter.present(target, list, damage, a.background);
    meter.paint += Clock::now() - start;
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

struct Bench {
  chat::views::testing::Sample sample;
  Painting backend;
  tk::testing::ManualClock clock;
  std::unique_ptr<tk::detail::Runtime> runtime;
  tk::WindowId id{1};
  chat::MessageId next_id = 10'000'000;

  explicit Bench(std::size_t count) : sample(chat::views::testing::sample()) {
    chat::views::testing::add_conversation(sample);
    load_history(sample, count);
    tk::Application<int, ChatMessage> app;
    app.boot = [] {
      tk::window::Settings s;
      s.size = screen;
      return std::pair{0, tk::window::open(s).discard<ChatMessage>()};
    };
    app.update = [this](int&, ChatMessage m) {
      if (const bool* arrival = m.get<bool>(); arrival && *arrival) arrive();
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

  struct Figures {
    double update, view, layout, draw, total;
  };

  // Runs `step` (which delivers or dispatches) and then draws the frame,
  // with `redraw` or whatever `draw` does instead, `frames` times.
  template <class Step>
  Figures measure(Step step) {
    return measure(step, [this] { runtime->redraw(id); });
  }
  template <class Step, class Draw>
  Figures measure(Step step, Draw finish) {
    std::vector<double> update, view, layout, draw, total;
    for (int i = 0; i < frames; ++i) {
      meter = {};
      const auto start = Clock::now();
      const Clock::duration handled = step();
      const Clock::duration view_in_update = meter.view;
      const auto redraw_start = Clock::now();
      finish();
      const auto end = Clock::now();
      update.push_back(ms(handled - view_in_update));
      view.push_back(ms(meter.view));
      layout.push_back(ms(end - redraw_start) - ms(meter.paint) - ms(meter.view - view_in_update));
      draw.push_back(ms(meter.paint));
      total.push_back(ms(end - start));
    }
    return {median(update), median(view), median(layout), median(draw), median(total)};
  }
};

void print(const char* name, std::size_t count, const Bench::Figures& f) {
  std::printf("%-10s %6zu msgs  update %6.3f  view %6.3f  layout %6.3f  draw %6.3f  frame %6.3f ms\n", name, count,
              f.update, f.view, f.layout, f.draw, f.total);
}

}  // namespace

int main() {
  chat::views::testing::prepare_text();
  std::printf("chat screen, 1920x1080, light renderer, median of %d frames\n", frames);
  for (const std::size_t count : {std::size_t{1000}, std::size_t{10000}}) {
    Bench b(count);
    b.runtime->redraw(b.id);
    const auto idle = b.measure([&] {
      const auto start = Clock::now();
      b.runtime->deliver(std::any(ChatMessage{chat::MessageTag::idle_12, false}));
      return Clock::now() - start;
    });
    print("idle", count, idle);
    const auto repaint = b.measure([&] {
      const auto start = Clock::now();
      b.runtime->deliver(std::any(ChatMessage{chat::MessageTag::idle_12, false}));
      return Clock::now() - start;
    }, [&] { b.runtime->expose(b.id); });
    print("repaint", count, repaint);
    b.runtime->dispatch(b.id, tk::MouseEvent{tk::CursorMoved{{1100, 500}}});
    float direction = 1;
    const auto scrolling = b.measure([&] {
      const auto start = Clock::now();
      const tk::Status s = b.runtime->dispatch(
          b.id, tk::MouseEvent{tk::WheelScrolled{{tk::ScrollDelta::Unit::Pixels, 0, direction * 240}}});
      if (s == tk::Status::Ignored) direction = -direction;
      return Clock::now() - start;
    });
    print("scrolling", count, scrolling);
    b.runtime->dispatch(b.id, tk::MouseEvent{tk::WheelScrolled{{tk::ScrollDelta::Unit::Pixels, 0, -1e9f}}});
    b.runtime->redraw(b.id);
    const auto arrival = b.measure([&] {
      const auto start = Clock::now();
      b.runtime->deliver(std::any(ChatMessage{chat::MessageTag::idle_12, true}));
      return Clock::now() - start;
    });
    print("arrival", count, arrival);
  }
  return 0;
}
