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
//   rebuilt    the screen built and laid out again as well (a change the
//              whole screen follows), then drawn whole;
//   scrolling  a wheel turn of 240 px towards older messages, then a frame;
//   arrival    another person's message stored in the open conversation
//              (update + redraw), and the light renderer's pixel move of the
//              feed it draws alone;
//   dialog on  with 1,000 messages, the frame that opens the message delete
//              confirmation over the feed, and
//   dialog off the frame that closes it, each with the most feed rows built
//              again in one of its frames (goal: none; goal for the cost: at
//              most 1.5 times the repaint).
//   menu       the newest message's menu opening (it is closed again,
//              untimed, between frames), with the most feed rows one
//              opening built again (goal: none);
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
//
// Then the calls, 9 people whose cameras send 640×360 at 30 frames per
// second, every frame replaced before each frame drawn, beside a full
// repaint of the same window whose pictures do not change: the expanded
// call view (its stage shows the default pick), and the grid alone at the
// window's size with every camera in a tile. The frames come as the core
// brings them: with the light renderer fitted to their tiles by the call
// task, with the rich one each through the upload path. And a call of two in
// its panel, the other person's camera on the stage, with the share of the
// interface thread its 30 frames a second take (every frame's update, view,
// layout and draw).
//
// The media viewer has its own run at 1,000 messages: a click on a
// 12-megapixel JPEG (4000 × 3000) attached to the newest message, timed on
// the wall clock until the fitted picture is on screen, the decodes running
// on a thread of their own as the blocking pool runs them and the interface
// thread drawing its frames meanwhile; beside it the time to decode that
// picture alone, the longest single step of the interface thread in that
// time (the whole picture's arrival after it included) and a full repaint of
// the same window on the same clock.
//
// A frame of three GIFs playing among the newest messages is measured beside
// a repaint of the same window, with the feed rows each tick builds again.
//
// In the rich graphics mode, with the rich renderer, the chat screen over an
// animated background: the frame in which the background's clock moves it on
// by one of its frames, beside a full repaint of the same window (goal: at
// most one repaint).
//
// The server views have their own run over a server with 10,000 members and
// 500 channels among 200 servers of 50 channels each: opening the server
// settings, switching their sections, and one keystroke in the quick
// switcher, and a wheel turn in the members list with 10,000 and with 100
// members, each beside a repaint of the same window in the same run.

#include <QImage>
#include <QOffscreenSurface>
#include <QOpenGLContext>
#include <QOpenGLFunctions>
#include <time.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <functional>
#include <future>
#include <map>
#include <optional>
#include <thread>
#include <utility>
#include <vector>

#include "frames.hpp"
#include "media/intake.hpp"
#include "media/scale.hpp"
#include "media/viewer_picture.hpp"
#include "render.hpp"
#include "runtime.hpp"
#include "screens/chat/feed/store.hpp"
#include "screens/chat/pickers/picker.hpp"
#include "themes/resources.hpp"
#include "tk/operation.hpp"
#include "screens/chat/pickers/animation.hpp"
#include "screens/chat/pickers/gif_picker.hpp"
#include "screens/chat/looks/look.hpp"
#include "settings/display.hpp"
#include "screens/chat/update.hpp"
#include "screens/chat/views/call/tiles.hpp"
#include "screens/chat/views/feed/row_model.hpp"
#include "screens/chat/views/root/root.hpp"
#include "tk/testing.hpp"
#include "tk/widget/lazy.hpp"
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
  Clock::duration view{}, paint{}, move{};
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
    } else if (!damage.full && !damage.moves.empty()) {
      // The pixels moved first, as the renderer moves them, and timed alone.
      const auto moving = Clock::now();
      for (const tk::Damage::Move& m : damage.moves) tk::render::move_pixels(target, m, target.devicePixelRatio());
      meter.move += Clock::now() - moving;
      tk::Damage rest = damage;
      rest.moves.clear();
      painter.present(target, list, rest, a.background);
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
  std::vector<double> update, view, layout, draw, total, drawn, moved, move;
};

struct Bench {
  chat::views::testing::Sample sample;
  Painting backend;
  tk::testing::ManualClock clock;
  std::unique_ptr<tk::detail::Runtime> runtime;
  tk::WindowId id{1};
  chat::MessageId next_id = 10'000'000;
  float direction = 1;
  bool changed_here = false;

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
      if (const bool* arrival = m.get<bool>(); m.tag == chat::MessageTag::idle_12 && arrival && *arrival) {
        arrive();
        return tk::Task<ChatMessage>();
      }
      // As the application does: a message that changed nothing keeps the
      // screen, unless the bench changed the state itself before it.
      const bool unchanged = chat::chat_update_outcome(sample.state, std::move(m), clock.now()).unchanged;
      return unchanged && !std::exchange(changed_here, false) ? tk::Task<ChatMessage>().unchanged()
                                                              : tk::Task<ChatMessage>();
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
  // The screen built again after the bench changed the state itself.
  void views_again() {
    changed_here = true;
    tick(false);
  }
  void wheel(float dy) {
    runtime->dispatch(id, tk::MouseEvent{tk::WheelScrolled{{tk::ScrollDelta::Unit::Pixels, 0, dy}}});
  }
  // A wheel turn towards older messages; back the other way once the feed stops.
  void scroll() {
    const tk::Status s = runtime->dispatch(
        id, tk::MouseEvent{tk::WheelScrolled{{tk::ScrollDelta::Unit::Pixels, 0, direction * wheel_turn}}});
    if (s == tk::Status::Ignored) direction = -direction;
  }

  // Wheel turns over the list under `at`, a turn down, then back up: the
  // list holds still at its ends, so the turns take turns to keep every
  // frame moving.
  void measure_wheel_turns(Figures& f, tk::Point at) {
    runtime->dispatch(id, tk::MouseEvent{tk::CursorMoved{at}});
    float turn = -wheel_turn;
    measure(
        f,
        [&] {
          wheel(turn);
          turn = -turn;
        },
        [&] { runtime->redraw(id); });
  }

  void send(ChatMessage m) { runtime->deliver(std::any(std::move(m))); }
  chat::MessageId newest() const {
    const chat::ChatState& s = sample.state;
    return std::prev(s.messages.at(*s.open_conversation).end())->first;
  }
  static ChatMessage picker(chat::PickerMessage p) { return ChatMessage{chat::MessageTag::picker, std::move(p)}; }

  // The elements the feed's memoised rows hold now (kept, so that a row
  // built again can never get the address of the one it replaced).
  using RowState = tk::widget::Lazy<chat::views::FeedRowModel>::State;
  std::vector<tk::ElementBase> feed_rows() const {
    std::vector<tk::ElementBase> out;
    walk_rows(runtime->window(id)->tree, false, out);
    return out;
  }
  static void walk_rows(const tk::Tree& tree, bool in_feed, std::vector<tk::ElementBase>& out) {
    in_feed = in_feed || tree.id() == "feed";
    if (in_feed && tree.tag() == tk::Tag::of<RowState>()) out.push_back(tree.state<RowState>().element);
    for (const tk::Tree& child : tree.children()) walk_rows(child, in_feed, out);
  }
  // How many of the feed's rows hold an element they did not hold before.
  std::size_t rows_built_since(const std::vector<tk::ElementBase>& before) const {
    std::size_t built = 0;
    for (const tk::ElementBase& row : feed_rows()) {
      built += std::none_of(before.begin(), before.end(),
                            [&](const tk::ElementBase& old) { return &old.widget() == &row.widget(); });
    }
    return built;
  }

  // The message menu's request for one of the user's own messages, the newest.
  std::optional<ChatMessage> delete_request(chat::MessageMenuMessage::Kind kind) const {
    const chat::ChatState& s = sample.state;
    const chat::MessageTree& tree = s.messages.at(*s.open_conversation);
    auto own = std::find_if(tree.rbegin(), tree.rend(), [&](const auto& m) { return m.second.author.id == s.own_user.id; });
    if (own == tree.rend()) return std::nullopt;
    chat::MessageMenuMessage m;
    m.kind = kind;
    m.message = own->first;
    return ChatMessage{chat::MessageTag::message_menu, m};
  }

  // Runs `step` (which delivers or dispatches) and then `finish` (which
  // draws the frame), `frames` times, adding to `f`; `prepare` runs before
  // each frame outside the measure.
  void measure(Figures& f, const std::function<void()>& step, const std::function<void()>& finish,
               const std::function<void()>& prepare = {}, int frames = frames_per_round) {
    for (int i = 0; i < frames; ++i) {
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
      f.move.push_back(ms(meter.move));
    }
  }
};

void print(const char* name, std::size_t count, const Figures& f, double reference, const char* unit = "msgs",
           std::optional<std::size_t> rows_rebuilt = std::nullopt) {
  const double frame = median(f.total);
  std::printf(
      "%-10s %6zu %-6s update %6.3f  view %6.3f  layout %6.3f  draw %6.3f  frame %6.3f ms  %6.3fx repaint  drawn "
      "%5.1f%%  moved %5.1f%%",
      name, count, unit, median(f.update), median(f.view), median(f.layout), median(f.draw), frame,
      reference > 0 ? frame / reference : 0, 100 * mean(f.drawn), 100 * mean(f.moved));
  if (rows_rebuilt) std::printf("  feed rows built again %zu", *rows_rebuilt);
  std::printf("\n");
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
    Figures idle, repaint, rebuilt, scrolling, arrival, dialog_on, dialog_off, card;
    std::size_t rebuilt_on = 0, rebuilt_off = 0, rebuilt_menu = 0, rebuilt_picker = 0;
    const auto redraw = [&] { b.runtime->redraw(b.id); };
    const auto deliver = [&](std::optional<ChatMessage> m) {
      return [&b, m] {
        if (m) b.runtime->deliver(std::any(*m));
      };
    };
    for (int round = 0; round < rounds; ++round) {
      b.measure(idle, [&] { b.tick(false); }, redraw);
      b.measure(repaint, [&] { b.tick(false); }, [&] { b.runtime->expose(b.id); });
      b.measure(rebuilt, [&] { b.views_again(); }, [&] { b.runtime->expose(b.id); });
      b.measure(scrolling, [&] { b.scroll(); }, redraw);
      // Back at the newest end, where arrivals show.
      b.wheel(-1e9f);
      b.runtime->redraw(b.id);
      b.measure(arrival, [&] { b.tick(true); }, redraw);
      // A person's profile card opening over the feed, closed again untimed.
      const chat::UserProfile ana = chat::testing::user(2, "Ana Souza");
      b.measure(
          card, [&] { b.runtime->deliver(std::any(ChatMessage{chat::MessageTag::open_user_card, ana})); }, redraw,
          [&] {
            b.runtime->deliver(std::any(ChatMessage{chat::MessageTag::escape, {}}));
            b.runtime->redraw(b.id);
          });
      if (count != 1000) continue;
      const auto open = b.delete_request(chat::MessageMenuMessage::Kind::ask_delete);
      const auto close = b.delete_request(chat::MessageMenuMessage::Kind::cancel_delete);
      for (int i = 0; i < frames_per_round; ++i) {
        auto rows = b.feed_rows();
        b.measure(dialog_on, deliver(open), redraw, {}, 1);
        rebuilt_on = std::max(rebuilt_on, b.rows_built_since(rows));
        rows = b.feed_rows();
        b.measure(dialog_off, deliver(close), redraw, {}, 1);
        rebuilt_off = std::max(rebuilt_off, b.rows_built_since(rows));
      }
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
      // The feed rows the last opening built again, counted before the
      // next closing, outside the measure.
      std::optional<std::vector<tk::ElementBase>> closed_rows;
      const auto count_opened = [&](std::size_t& most) {
        if (closed_rows) most = std::max(most, b.rows_built_since(*closed_rows));
        closed_rows.reset();
      };
      for (int round = 0; round < rounds; ++round) {
        b.measure(menu, [&] { b.send({chat::MessageTag::toggle_message_menu, b.newest()}); }, redraw,
                  [&] {
                    count_opened(rebuilt_menu);
                    b.send({chat::MessageTag::close_message_menu, {}});
                    redraw();
                    closed_rows = b.feed_rows();
                  });
        count_opened(rebuilt_menu);
        b.measure(picker, [&] { b.send(Bench::picker(open)); }, redraw, [&] {
          count_opened(rebuilt_picker);
          b.send(Bench::picker(close));
          redraw();
          closed_rows = b.feed_rows();
        });
        count_opened(rebuilt_picker);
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
    print("rebuilt", count, rebuilt, reference);
    print("scrolling", count, scrolling, reference);
    print("arrival", count, arrival, reference);
    if (!gl) {
      const double move = median(arrival.move);
      std::printf("%-10s %6zu %-6s the arrival's pixel move alone %.3f ms  %6.3fx repaint\n", "", count, "msgs", move,
                  reference > 0 ? move / reference : 0);
    }
    print("card open", count, card, reference);
    if (count == 1000) {
      print("menu", count, menu, reference, "msgs", rebuilt_menu);
      print("picker", count, picker, reference, "msgs", rebuilt_picker);
      print("search", count, search, reference);
      print("pick-scroll", count, picker_scroll, reference);
    }
    if (count != 1000) continue;
    print("dialog on", count, dialog_on, reference, "msgs", rebuilt_on);
    print("dialog off", count, dialog_off, reference, "msgs", rebuilt_off);
  }
}

// Pools of camera pictures, one for each size: each frame wraps shared
// pixels in a new picture, as the call engine's frame pool does, so the
// renderer sees a new frame without the bench paying for making the pixels
// (the call task makes them, off the interface thread).
struct CameraPool {
  std::map<std::pair<std::uint32_t, std::uint32_t>, std::vector<std::shared_ptr<const std::vector<std::uint8_t>>>> sizes;
  std::size_t next = 0;
  tk::Image frame(std::uint32_t width = 640, std::uint32_t height = 360) {
    auto& buffers = sizes[{width, height}];
    if (buffers.empty()) {
      for (int b = 0; b < 4; ++b) {
        auto pixels = std::make_shared<std::vector<std::uint8_t>>(std::size_t(width) * height * 4);
        for (std::uint32_t y = 0; y < height; ++y)
          for (std::uint32_t x = 0; x < width; ++x) {
            std::uint8_t* p = &(*pixels)[(std::size_t(y) * width + x) * 4];
            p[0] = std::uint8_t(40 + 30 * b + 60 * x / width);
            p[1] = std::uint8_t(60 + 90 * y / height);
            p[2] = 150;
            p[3] = 255;
          }
        buffers.push_back(std::move(pixels));
      }
    }
    return tk::Image::from_shared_rgba(width, height, buffers[next++ % buffers.size()]);
  }
};

constexpr double video_fps = 30;

// What the bench's window shows of a call.
enum class CallShown : std::uint8_t {
  call_view,  // the expanded call view: the stage with the default pick and the people strip
  grid,       // the call's grid alone at the window's size, every camera in a tile
  panel,      // the chat screen with the call's panel beside the conversation
};

// The user in the sample's voice room with `others` more people, every one
// of them with a camera on; the call in front, expanded or in its panel.
void join_call(chat::views::testing::Sample& sm, std::size_t others, bool expanded, CameraPool& pool) {
  chat::ChatState& s = sm.state;
  s.open_conversation = sm.voice;
  s.call_ui = chat::CallUi{};
  s.prefs.overlay.asked = true;  // no offer card over the stage
  chat::CallUi& call = *s.call_ui;
  call.channel = sm.voice;
  call.title = "Sala de leitura";
  call.stage_open = expanded;
  call.snapshot.connected = true;
  call.snapshot.participants.push_back({.identity = s.own_user.id.to_string(), .name = s.own_user.display_name});
  records::VoiceRoom& room = s.voice_rooms[sm.voice];
  room.participants = {{s.own_user, false, false}};
  for (std::size_t i = 0; i < others; ++i) {
    const records::UserProfile person = chat::testing::user(std::uint8_t(20 + i), "Pessoa " + std::to_string(i + 1));
    room.participants.push_back({person, false, false});
    const std::string key = "c" + std::to_string(i);
    call.snapshot.participants.push_back({.identity = person.id.to_string(), .name = person.display_name, .tracks = {{key, false}}});
    call.snapshot.frames.push_back({.image = pool.frame(), .key = key, .identity = person.id.to_string(), .name = person.display_name});
  }
  calls::feed_frames(call.frames, call.snapshot.frames);
}

// The chat screen in a call, its frames brought as the application core
// brings them: in the light graphics fitted to the box each tile told (the
// call task's work, not timed); in the rich graphics at the camera's size,
// each uploaded once per track with the newest frame next, and drawn from
// its allocation.
struct CallBench {
  chat::views::testing::Sample sample;
  CameraPool pool;
  Painting backend;
  bool rich;
  tk::testing::ManualClock clock;
  std::unique_ptr<tk::detail::Runtime> runtime;
  tk::WindowId id{1};

  CallBench(std::size_t others, CallShown shown, QOpenGLContext* gl)
      : sample(chat::views::testing::sample()), backend(gl), rich(gl != nullptr) {
    join_call(sample, others, shown == CallShown::call_view, pool);
    tk::Application<int, ChatMessage> app;
    app.boot = [] {
      tk::window::Settings s;
      s.size = screen;
      return std::pair{0, tk::window::open(s).discard<ChatMessage>()};
    };
    app.update = [this](int&, ChatMessage m) {
      chat::CallUi& call = *sample.state.call_ui;
      // New camera frames come as the ten-second tick with `true`.
      if (const bool* video = m.get<bool>(); m.tag == chat::MessageTag::idle_12 && video && *video) {
        new_frames(call);
        return tk::Task<ChatMessage>();
      }
      if (const auto* c = m.get<chat::CallCommandMsg>(); c && c->command == 33) {
        call.video_boxes[c->participant] = {c->value, c->height};  // as the core keeps them
        return tk::Task<ChatMessage>();
      }
      const bool unchanged = chat::chat_update_outcome(sample.state, std::move(m), clock.now()).unchanged;
      return unchanged ? tk::Task<ChatMessage>().unchanged() : tk::Task<ChatMessage>();
    };
    app.view = [this, shown](int&, tk::WindowId) {
      const auto start = Clock::now();
      auto e = shown == CallShown::grid
                   ? chat::views::call_grid_view(sample.state, *sample.state.call_ui, screen.width, screen.height)
                   : chat::views::chat_view(sample.state, screen.width, screen.height);
      meter.view += Clock::now() - start;
      return e;
    };
    app.theme = [](const int&, tk::WindowId) { return ui::product_toolkit_theme(ui::default_accent); };
    runtime = std::make_unique<tk::detail::Runtime>(app.erase(), backend, clock);
    runtime->start();
    runtime->expose(id);
  }

  void new_frames(chat::CallUi& call) {
    for (calls::VideoFrameEntry& f : call.snapshot.frames) {
      const auto box = call.video_boxes.find(f.key);
      f.image = !rich && box != call.video_boxes.end() ? pool.frame(box->second.first, box->second.second) : pool.frame();
    }
    if (rich) {
      // The core's upload path, the renderer's allocation done at once.
      for (auto [key, image] : calls::sync_frame_uploads(call.frames, call.snapshot.frames)) {
        for (std::optional<tk::Image> next = image; next;) {
          const tk::Image uploading = *next;
          auto pin = backend.allocate(uploading);
          std::optional<tk::Allocation> done;
          if (pin) done = tk::Allocation(pin, uploading.id(), *uploading.dimensions());
          next = calls::frame_allocated(call.frames, key, uploading, std::move(done), false);
        }
        for (calls::VideoFrameEntry& f : call.snapshot.frames)
          if (f.key == key) f.image = call.frames.shown.at(key);
      }
    }
    calls::feed_frames(call.frames, call.snapshot.frames);
  }

  void tick(bool video) { runtime->deliver(std::any(ChatMessage{chat::MessageTag::idle_12, video})); }

  void measure(Figures& f, const std::function<void()>& step, const std::function<void()>& finish) {
    for (int i = 0; i < frames_per_round; ++i) {
      clock.advance(std::chrono::milliseconds(33));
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

void run_calls(const char* renderer, QOpenGLContext* gl) {
  std::printf("calls, 1920x1080, %s renderer, median of %d frames in %d rounds\n", renderer, rounds * frames_per_round,
              rounds);
  // Each view beside a full repaint of the same window whose pictures do
  // not change, measured in the same rounds.
  const auto compare = [&](CallShown shown, std::size_t others, const char* name) {
    CallBench b(others, shown, gl);
    b.tick(true);  // the boxes told, the first fitted frames
    b.runtime->redraw(b.id);
    Figures repaint, video;
    for (int round = 0; round < rounds; ++round) {
      b.measure(repaint, [&] { b.tick(false); }, [&] { b.runtime->expose(b.id); });
      b.measure(video, [&] { b.tick(true); }, [&] { b.runtime->redraw(b.id); });
    }
    const double reference = median(repaint.total);
    print("repaint", others + 1, repaint, reference, "people");
    print(name, others + 1, video, reference, "people");
    return std::pair{median(video.total) / reference, video};
  };
  // The expanded call view of 9 people, every camera sending: the stage
  // shows its default pick and the strip their names.
  compare(CallShown::call_view, 8, "call view");
  // The 9 cameras each in a tile: the grid alone at the window's size.
  const double tiles = compare(CallShown::grid, 8, "9 tiles").first;
  std::printf("9 tiles: %.2fx the repaint (goal: at most %s)\n", tiles, gl ? "0.5x" : "1.5x");
  // A call of two in its panel beside the conversation.
  const Figures two = compare(CallShown::panel, 1, "2 in call").second;
  const double frame = median(two.total), view = median(two.view);
  std::printf("2 in call: %.1f%% of the interface thread at %.0f frames/s (views alone %.1f%%; goal: under 5%%)\n",
              100 * frame * video_fps / 1000, video_fps, 100 * view * video_fps / 1000);
}

// An id of its own for the n-th thing of a kind.
chat::Id numbered(std::uint8_t kind, std::uint32_t n) {
  chat::Id id = chat::testing::id(kind);
  for (int i = 0; i < 4; ++i) id.bytes[10 + i] = static_cast<std::uint8_t>(n >> (8 * i));
  return id;
}

// 200 servers of 50 channels, the first of them the sample's own with
// 10,000 members and 500 channels.
void load_servers(chat::views::testing::Sample& sm) {
  chat::ChatState& s = sm.state;
  for (std::uint32_t g = 0; g < 200; ++g) {
    records::Guild guild;
    guild.id = g == 0 ? sm.club : numbered(200, g);
    guild.name = g == 0 ? "Clube do Livro" : "Servidor " + std::to_string(g);
    guild.owner_id = s.own_user.id;
    guild.member_count = g == 0 ? 10'000 : 40;
    if (g == 0) s.servers.front() = guild;
    else s.servers.push_back(guild);
    std::vector<chat::Channel>& channels = s.server_channels[guild.id];
    const std::uint32_t count = g == 0 ? 500 : 50;
    for (std::uint32_t c = g == 0 ? static_cast<std::uint32_t>(channels.size()) : 0; c < count; ++c) {
      chat::Channel channel;
      channel.id = numbered(201, g * 1000 + c);
      channel.guild_id = guild.id;
      channel.name = "canal-" + std::to_string(c);
      channel.position = static_cast<std::int32_t>(c);
      channels.push_back(std::move(channel));
    }
  }
  std::vector<chat::Member>& members = s.server_members[sm.club];
  for (std::uint32_t m = static_cast<std::uint32_t>(members.size()); m < 10'000; ++m) {
    chat::Member member;
    member.user.id = numbered(202, m);
    member.user.display_name = "Pessoa " + std::to_string(m);
    member.user.username = "pessoa" + std::to_string(m);
    members.push_back(std::move(member));
  }
}

void run_servers() {
  std::printf("server views, 1920x1080, light renderer, 200 servers x 50 channels, the shown one with 10000 members "
              "and 500 channels, median of %d frames in %d rounds\n",
              rounds * frames_per_round, rounds);
  Bench b(50, nullptr);
  load_servers(b.sample);
  const chat::Id club = b.sample.club;
  auto deliver = [&](ChatMessage m) { b.runtime->deliver(std::any(std::move(m))); };
  const auto redraw = [&] { b.runtime->redraw(b.id); };
  b.runtime->redraw(b.id);
  Figures repaint, opening, sections, keystroke;
  std::uint8_t section = 0;
  int typed = 0;
  for (int round = 0; round < rounds; ++round) {
    b.measure(repaint, [&] { b.tick(false); }, [&] { b.runtime->expose(b.id); });
    // Each frame opens the settings afresh over the screen drawn without
    // them; closing them is not measured.
    b.measure(
        opening,
        [&] {
          deliver({chat::MessageTag::select_guild, club});
          // Drawn as it stands once its opening motion has ended.
          b.sample.state.layer_animations = {};
          b.views_again();
        },
        redraw,
        [&] {
          b.sample.state.server_settings.reset();
          b.sample.state.layer_animations = {};
          b.views_again();
          redraw();
        });
    b.measure(sections, [&] { deliver({chat::MessageTag::server_settings_tab, std::uint8_t(++section % 9)}); }, redraw);
    b.sample.state.server_settings.reset();
    deliver({chat::MessageTag::open_switcher, {}});
    b.sample.state.layer_animations = {};
    b.views_again();
    redraw();
    b.measure(
        keystroke,
        [&] { deliver({chat::MessageTag::switcher_query, std::string(++typed % 2 ? "canal-4" : "canal-42")}); }, redraw);
    b.sample.state.switcher.reset();
    b.sample.state.layer_animations = {};
    b.views_again();
    redraw();
  }
  const double reference = median(repaint.total);
  // The members list scrolled by a wheel turn, with all 10,000 members and
  // with only the first 100.
  std::vector<chat::Member>& members = b.sample.state.server_members[club];
  std::vector<chat::Member> all = members;
  std::array<Figures, 2> scrolling;
  for (int round = 0; round < rounds; ++round) {
    for (std::size_t k = 0; k < 2; ++k) {
      members.assign(all.begin(), k == 0 ? all.end() : all.begin() + 100);
      b.sample.state.server_settings.reset();
      deliver({chat::MessageTag::select_guild, club});
      deliver({chat::MessageTag::server_settings_tab, std::uint8_t{4}});
      b.sample.state.layer_animations = {};
      b.views_again();
      redraw();
      b.measure_wheel_turns(scrolling[k], {1100, 600});
    }
  }
  members = std::move(all);
  print("repaint", 10'000, repaint, reference, "mbrs");
  print("settings", 10'000, opening, reference, "mbrs");
  print("sections", 10'000, sections, reference, "mbrs");
  print("switcher", 10'000, keystroke, reference, "mbrs");
  print("members", 10'000, scrolling[0], reference, "mbrs");
  print("members", 100, scrolling[1], reference, "mbrs");
}

// The picker's server emoji and sticker tabs over 1,000 loaded messages,
// light renderer, with 2,000 custom emojis and 500 stickers among the
// user's servers, all pictured: one keystroke in each tab's search, and a
// wheel turn over each grid (a row down, then back), each beside a full
// repaint of the same window in the same rounds.
void run_picker_tabs() {
  std::printf("picker tabs, 1920x1080, light renderer, 2000 custom emojis and 500 stickers, median of %d frames in %d "
              "rounds\n",
              rounds * frames_per_round, rounds);
  constexpr std::size_t count = 1000;
  Bench b(count, nullptr);
  chat::ChatState& s = b.sample.state;
  s.layer_animations.motion_allowed = false;
  const auto small = themes::make_image_handle(44, 44, std::vector<std::uint8_t>(44 * 44 * 4, 200));
  const auto large = themes::make_image_handle(128, 128, std::vector<std::uint8_t>(128 * 128 * 4, 180));
  static const char* words[] = {"gato", "livro", "cafe", "cacto", "violao", "pizza", "lua", "tartaruga"};
  for (std::uint32_t i = 0; i < 2500; ++i) {
    chat::Id id = numbered(i < 2000 ? 203 : 204, i);
    const std::string name = std::string(words[i % 8]) + "_" + std::to_string(i);
    const chat::Id server = s.servers[i % s.servers.size()].id;
    if (i < 2000) {
      s.own_emojis.push_back({id, server, name, false, "/e/" + name});
      themes::art_cache_put(themes::ArtKind::emoji, id.bytes, {small, {}});
    } else {
      s.own_stickers.push_back({id, server, name, "", false, "/s/" + name});
      themes::art_cache_put(themes::ArtKind::sticker, id.bytes, {large, large});
    }
  }
  s.own_art_loaded = true;
  const auto redraw = [&] { b.runtime->redraw(b.id); };
  const auto tab = [&](std::uint8_t which) {
    chat::PickerMessage p;
    p.kind = chat::PickerMessage::Kind::tab;
    p.value = which;
    b.send(Bench::picker(p));
    redraw();
  };
  const auto search_for = [&](std::string text) {
    chat::PickerMessage p;
    p.kind = chat::PickerMessage::Kind::search;
    p.text = std::move(text);
    b.send(Bench::picker(p));
  };
  chat::PickerMessage open;
  open.kind = chat::PickerMessage::Kind::open;
  b.send(Bench::picker(open));
  redraw();
  Figures repaint;
  std::array<Figures, 2> keystroke, scroll;
  int typed = 0;
  for (int round = 0; round < rounds; ++round) {
    b.measure(repaint, [&] { b.tick(false); }, [&] { b.runtime->expose(b.id); });
    for (std::size_t t = 0; t < 2; ++t) {
      tab(t == 0 ? chat::picker_tab_server : chat::picker_tab_stickers);
      b.measure(keystroke[t], [&] { search_for(++typed % 2 ? "ca" : "cac"); }, redraw);
      search_for("");
      redraw();
      const auto op = tk::operation::find_bounds("palette-grid");
      const auto grid = std::any_cast<std::optional<tk::Rect>>(b.runtime->operate(*op));
      if (!grid) continue;
      b.runtime->dispatch(b.id, tk::MouseEvent{tk::CursorMoved{grid->center()}});
      const float row = t == 0 ? 38 : 84;
      float turn = -row;
      b.measure(scroll[t], [&] {
        b.wheel(turn);
        turn = -turn;
      }, redraw);
    }
  }
  const double reference = median(repaint.total);
  print("repaint", count, repaint, reference);
  print("srv-search", count, keystroke[0], reference);
  print("srv-scroll", count, scroll[0], reference);
  print("stk-search", count, keystroke[1], reference);
  print("stk-scroll", count, scroll[1], reference);
  themes::art_cache_clear();
}

// The members panel beside a server's conversation, light renderer: opening
// it and turning the wheel over its list, with the server's 10,000 members
// and with only the first 100 of them, each beside a full repaint of the
// same window measured in the same rounds.
void run_members_panel() {
  std::printf("members panel, 1920x1080, light renderer, median of %d frames in %d rounds\n", rounds * frames_per_round,
              rounds);
  Bench b(50, nullptr);
  load_servers(b.sample);
  chat::ChatState& s = b.sample.state;
  const auto deliver = [&](ChatMessage m) { b.runtime->deliver(std::any(std::move(m))); };
  const auto redraw = [&] { b.runtime->redraw(b.id); };
  std::vector<chat::Member>& members = s.server_members[b.sample.club];
  const std::vector<chat::Member> all = members;
  std::array<Figures, 2> repaint, bare, opening, scrolling;
  for (int round = 0; round < rounds; ++round) {
    for (std::size_t k = 0; k < 2; ++k) {
      members.assign(all.begin(), k == 0 ? all.end() : all.begin() + 100);
      // The same window without the panel: what the panel adds to a repaint.
      s.prefs.show_members = false;
      b.views_again();
      redraw();
      b.measure(bare[k], [&] { b.tick(false); }, [&] { b.runtime->expose(b.id); });
      s.prefs.show_members = true;
      b.views_again();
      redraw();
      b.measure(repaint[k], [&] { b.tick(false); }, [&] { b.runtime->expose(b.id); });
      // Each frame shows the panel over the screen drawn without it.
      b.measure(opening[k], [&] { deliver({chat::MessageTag::toggle_members, {}}); }, redraw, [&] {
        s.prefs.show_members = false;
        b.views_again();
        redraw();
      });
      b.measure_wheel_turns(scrolling[k], {1750, 600});
    }
  }
  members = all;
  for (std::size_t k = 0; k < 2; ++k) {
    const std::size_t count = k == 0 ? 10'000 : 100;
    const double reference = median(repaint[k].total);
    print("repaint", count, repaint[k], reference, "mbrs");
    print("no panel", count, bare[k], reference, "mbrs");
    print("open", count, opening[k], reference, "mbrs");
    print("scroll", count, scrolling[k], reference, "mbrs");
  }
}

// The settings screen over 1,000 loaded messages, light renderer: opening
// it and going from section to section, one keystroke of its search, and a
// change of language that redraws every text, each beside a full repaint of
// the same window measured in the same rounds.
void run_settings() {
  std::printf("settings screen, 1920x1080, light renderer, median of %d frames in %d rounds\n",
              rounds * frames_per_round, rounds);
  constexpr std::size_t count = 1000;
  Bench b(count, nullptr);
  const auto deliver = [&](ChatMessage m) { b.runtime->deliver(std::any(std::move(m))); };
  deliver(ChatMessage{chat::MessageTag::open_settings, {}});
  b.runtime->redraw(b.id);
  Figures repaint, opening, closing, sections, keystroke, language;
  const auto redraw = [&] { b.runtime->redraw(b.id); };
  const auto open = [&] { deliver(ChatMessage{chat::MessageTag::open_settings, {}}); };
  const auto close = [&] { deliver(ChatMessage{chat::MessageTag::close_settings, {}}); };
  std::uint8_t section = 0;
  const std::string query = "notificações e sons";
  std::size_t typed = 0;
  bool english = false;
  for (int round = 0; round < rounds; ++round) {
    b.measure(repaint, [&] { b.tick(false); }, [&] { b.runtime->expose(b.id); });
    // The screen opened over the chat and closed again, each beside the other.
    b.measure(opening, open, redraw, [&] {
      close();
      redraw();
    });
    b.measure(closing, close, redraw, [&] {
      open();
      redraw();
    });
    open();
    redraw();
    b.measure(sections, [&] {
      section = static_cast<std::uint8_t>((section + 1) % 13);
      deliver(ChatMessage{chat::MessageTag::open_settings_section, section});
    }, redraw);
    deliver(ChatMessage{chat::MessageTag::open_settings_section, std::uint8_t{0}});
    b.measure(keystroke, [&] {
      typed = typed % 8 + 1;
      deliver(ChatMessage{chat::MessageTag::settings_search, query.substr(0, typed)});
    }, redraw);
    deliver(ChatMessage{chat::MessageTag::settings_search, std::string()});
    b.measure(language, [&] {
      english = !english;
      deliver(ChatMessage{chat::MessageTag::language, std::uint8_t{english ? std::uint8_t{1} : std::uint8_t{0}}});
    }, redraw);
  }
  deliver(ChatMessage{chat::MessageTag::language, std::uint8_t{0}});
  const double reference = median(repaint.total);
  print("repaint", count, repaint, reference);
  print("opening", count, opening, reference);
  print("closing", count, closing, reference);
  print("sections", count, sections, reference);
  print("keystroke", count, keystroke, reference);
  print("language", count, language, reference);
}

// A 4000 × 3000 photograph-like picture: gradients with fine grain, so the
// JPEG is as large and as slow to read as a camera's.
std::vector<std::uint8_t> twelve_megapixel_jpeg() {
  constexpr std::uint32_t w = 4000, h = 3000;
  themes::RgbaImage image;
  image.width = w;
  image.height = h;
  image.pixels.resize(std::size_t(w) * h * 4);
  std::uint32_t grain = 12345;
  for (std::uint32_t y = 0; y < h; ++y) {
    for (std::uint32_t x = 0; x < w; ++x) {
      grain = grain * 1103515245u + 12345u;
      const int n = int(grain >> 27) - 16;
      std::uint8_t* p = &image.pixels[(std::size_t(y) * w + x) * 4];
      p[0] = std::uint8_t(std::clamp(int(90 + 120 * y / h) + n, 0, 255));
      p[1] = std::uint8_t(std::clamp(int(140 + 80 * x / w) + n, 0, 255));
      p[2] = std::uint8_t(std::clamp(int(220 - 150 * y / h) + n, 0, 255));
      p[3] = 255;
    }
  }
  return media::encode_jpeg(image, 90).value_or(std::vector<std::uint8_t>{});
}

using Wall = std::chrono::steady_clock;
double wall_ms(Wall::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }

// Where the last frame drew the picture, in the window.
std::optional<tk::Point> drawn_at(const tk::DisplayList& list, std::uint64_t picture) {
  for (std::size_t i = 0; i < list.commands().size(); ++i) {
    const auto* p = std::get_if<tk::draw::Picture>(&list.commands()[i]);
    if (p && p->image.id() == picture) return list.extents()[i].bounds.center();
  }
  return std::nullopt;
}

void run_viewer() {
  constexpr int viewer_rounds = 7;
  std::printf("media viewer, 1920x1080, light renderer, 1000 msgs, a 4000x3000 JPEG, wall clock, median of %d rounds\n",
              viewer_rounds);
  const std::vector<std::uint8_t> file = twelve_megapixel_jpeg();
  const media::Bytes bytes(file.data(), file.size());
  Bench b(1000, nullptr);
  chat::ChatState& s = b.sample.state;
  s.layer_animations.motion_allowed = false;
  records::Attachment a;
  a.id = chat::testing::id(240);
  a.filename = "IMG_2041.jpg";
  a.content_type = "image/jpeg";
  a.url = "/api/attachments/240/IMG_2041.jpg";
  a.size_bytes = file.size();
  chat::MessageTree& tree = s.messages[*s.open_conversation];
  std::prev(tree.end())->second.attachments = {a};
  ++std::prev(tree.end())->second.revision;
  auto preview = media::viewer_picture_fitted(bytes);
  if (!preview) return;
  s.attachment_media.images[a.id] = media::to_handle(media::resample_rgba(preview->image, 340, 255));
  const std::uint64_t preview_id = s.attachment_media.images[a.id]->id;
  b.views_again();
  b.runtime->expose(b.id);

  // One step of the interface thread, on the wall clock.
  const auto step = [&](const std::function<void()>& work) {
    b.clock.advance(std::chrono::milliseconds(16));
    const auto start = Wall::now();
    work();
    return wall_ms(Wall::now() - start);
  };
  const auto redraw = [&] { b.runtime->redraw(b.id); };
  const auto loaded = [&](themes::ImageHandle image, bool whole) {
    chat::ViewerMessage m;
    m.kind = chat::ViewerMessage::Kind::media_loaded;
    m.generation = s.media_viewer ? s.media_viewer->load_generation : 0;
    m.image = std::move(image);
    m.image_width = 4000;
    m.image_height = 3000;
    m.whole = whole;
    return ChatMessage{chat::MessageTag::key, std::move(m)};
  };
  // Frames of the interface thread while a decode runs elsewhere; its
  // longest step goes to `longest`.
  const auto frames_until = [&](std::future<themes::ImageHandle>& done, double& longest) {
    while (done.wait_for(std::chrono::milliseconds(4)) != std::future_status::ready) {
      longest = std::max(longest, step([&] {
                           b.tick(false);
                           redraw();
                         }));
    }
    return done.get();
  };
  std::vector<double> repaint, alone, fitted_job, to_fitted, blocked, click_step, between, fitted_step, whole_step;
  for (int round = 0; round < viewer_rounds; ++round) {
    for (int i = 0; i < frames_per_round; ++i) repaint.push_back(step([&] {
      b.tick(false);
      b.runtime->expose(b.id);
    }));
    const auto decode_start = Wall::now();
    const auto decoded = media::decode_rgba(bytes, {media::viewer_max_side, media::viewer_max_side,
                                                    media::viewer_allocation_limit, std::nullopt});
    alone.push_back(wall_ms(Wall::now() - decode_start));
    if (!decoded) return;

    redraw();
    const auto at = drawn_at(b.runtime->window(b.id)->list, preview_id);
    if (!at) {
      std::printf("viewer: the picture is not on screen\n");
      return;
    }
    const auto click_start = Wall::now();
    const double clicked = step([&] {
      b.runtime->dispatch(b.id, tk::MouseEvent{tk::CursorMoved{*at}});
      b.runtime->dispatch(b.id, tk::MouseEvent{tk::ButtonPressed{tk::MouseButton::Left}});
      b.runtime->dispatch(b.id, tk::MouseEvent{tk::ButtonReleased{tk::MouseButton::Left}});
      redraw();
    });
    if (!s.media_viewer) {
      std::printf("viewer: the click opened nothing\n");
      return;
    }
    click_step.push_back(clicked);
    double longest = 0;
    double job = 0;
    std::future<themes::ImageHandle> fitted = std::async(std::launch::async, [&] {
      const auto start = Wall::now();
      auto picture = media::viewer_picture_fitted(bytes);
      themes::ImageHandle handle = picture ? media::to_handle(std::move(picture->image)) : nullptr;
      job = wall_ms(Wall::now() - start);
      return handle;
    });
    themes::ImageHandle copy = frames_until(fitted, longest);
    between.push_back(longest);
    const double shown = step([&] {
      b.send(loaded(std::move(copy), false));
      redraw();
    });
    fitted_step.push_back(shown);
    longest = std::max({longest, clicked, shown});
    to_fitted.push_back(wall_ms(Wall::now() - click_start));
    fitted_job.push_back(job);
    std::future<themes::ImageHandle> whole = std::async(std::launch::async, [&] {
      auto picture = media::viewer_picture_whole(bytes);
      return picture ? media::to_handle(std::move(*picture)) : nullptr;
    });
    themes::ImageHandle full = frames_until(whole, longest);
    const double arrival = step([&] {
      b.send(loaded(std::move(full), true));
      redraw();
    });
    whole_step.push_back(arrival);
    blocked.push_back(std::max(longest, arrival));
    b.send(ChatMessage{chat::MessageTag::escape, {}});
    redraw();
  }
  const double reference = median(repaint), decode = median(alone), click = median(to_fitted);
  std::printf("repaint    %8.3f ms\n", reference);
  std::printf("decode     %8.3f ms  the whole picture alone\n", decode);
  std::printf("to fitted  %8.3f ms  %6.3fx the decode alone (fitted decode job %.3f ms)\n", click,
              decode > 0 ? click / decode : 0, median(fitted_job));
  std::printf("blocked    %8.3f ms  %6.3fx repaint, the longest step of the interface thread meanwhile (worst round "
              "%.3f ms; the whole picture's arrival %.3f ms)\n",
              median(blocked), reference > 0 ? median(blocked) / reference : 0,
              *std::max_element(blocked.begin(), blocked.end()), median(whole_step));
  std::printf("steps      click %.3f ms, longest frame while decoding %.3f ms, the fitted picture shown %.3f ms\n",
              median(click_step), median(between), median(fitted_step));
}

// Steps the media clock by one 40 ms tick per frame and prints those frames
// beside a full repaint, with the most feed rows any tick built again.
void measure_media_ticks(Bench& b, std::size_t count, const char* name) {
  tk::Instant at = b.clock.now();
  const auto tick = [&] {
    auto t = std::make_shared<chat::GifMessage>();
    t->kind = chat::GifMessage::Kind::tick;
    at += chat::animation_tick_period;
    t->at = at;
    b.send(ChatMessage{chat::MessageTag::gif_picker, chat::GifBox(std::move(t))});
  };
  tick();
  b.runtime->redraw(b.id);
  Figures repaint, ticks;
  std::size_t rebuilt = 0;
  for (int round = 0; round < rounds; ++round) {
    b.measure(repaint, [&] { b.tick(false); }, [&] { b.runtime->expose(b.id); });
    for (int i = 0; i < frames_per_round; ++i) {
      auto rows = b.feed_rows();
      b.measure(ticks, tick, [&] { b.runtime->redraw(b.id); }, {}, 1);
      rebuilt = std::max(rebuilt, b.rows_built_since(rows));
    }
  }
  const double reference = median(repaint.total);
  print("repaint", count, repaint, reference);
  print(name, count, ticks, reference, "msgs", rebuilt);
}

// Three GIF links among the newest of 1,000 messages, playing (started by
// their badges, so in either graphics mode), light renderer: one 40 ms
// animation tick that moves all three to their next frame, then a frame,
// beside a full repaint of the same window in the same rounds, with the most
// feed rows built again by one tick (goal: the three GIF rows only).
void run_gifs() {
  std::printf("GIFs in the feed, 1920x1080, light renderer, median of %d frames in %d rounds\n",
              rounds * frames_per_round, rounds);
  constexpr std::size_t count = 1000;
  Bench b(count, nullptr);
  chat::ChatState& s = b.sample.state;
  chat::MessageTree& tree = s.messages[*s.open_conversation];
  auto newest = tree.rbegin();
  for (int n = 0; n < 3; ++n) {
    std::advance(newest, n == 0 ? 1 : 2);
    const std::string link = "https://media.giphy.com/media/bench" + std::to_string(n) + "/giphy.gif";
    chat::Message& m = newest->second;
    m.content = link;
    m.reactions.clear();
    ++m.revision;
    auto frames = std::make_shared<chat::GifFrames>();
    for (std::uint8_t f = 0; f < 10; ++f) {
      std::vector<std::uint8_t> pixels(240 * 180 * 4, 255);
      for (std::size_t p = 0; p < pixels.size(); p += 4) pixels[p] = std::uint8_t(25 * f), pixels[p + 1] = std::uint8_t(60 * n);
      frames->frames.push_back(themes::make_image_handle(240, 180, std::move(pixels)));
      frames->delays_ms.push_back(40);
    }
    s.gifs.cache[link] = {chat::GifCacheEntry::Kind::loaded, std::move(frames)};
    s.gifs.started.insert(link);
  }
  measure_media_ticks(b, count, "3 gifs");
}

// An open profile card over the feed whose banner and photo animate: each
// 40 ms tick rebuilds the card and redraws it, the feed's rows stay kept.
void run_profile_art() {
  std::printf("Animated profile art on an open card, 1920x1080, light renderer, median of %d frames in %d rounds\n",
              rounds * frames_per_round, rounds);
  chat::testing::MotionScope motion(true, false);
  constexpr std::size_t count = 1000;
  Bench b(count, nullptr);
  chat::ChatState& s = b.sample.state;
  records::UserProfile ana = chat::testing::user(2, "Ana Souza");
  ana.avatar_url = "/api/avatars/ana.gif";
  records::PublicProfile& p = s.public_profiles[ana.id];
  p.user = ana;
  p.banner_url = "/api/banners/ana.gif";
  p.avatar_animated = p.banner_animated = true;
  auto frames = [](std::uint32_t w, std::uint32_t h) {
    chat::ArtFrames set{w, h, {}, {}};
    for (std::uint8_t f = 0; f < 10; ++f) {
      std::vector<std::uint8_t> pixels(std::size_t(w) * h * 4, 255);
      for (std::size_t i = 0; i < pixels.size(); i += 4) pixels[i] = std::uint8_t(25 * f);
      set.frames.push_back(themes::make_image_handle(w, h, std::move(pixels)));
      set.delays_ms.push_back(40);
    }
    return set;
  };
  s.profile_art[{ana.id, chat::ArtSlot::banner}] = {*p.banner_url, true, {frames(320, 80), frames(820, 150), frames(300, 64)}, 0};
  s.profile_art[{ana.id, chat::ArtSlot::avatar}] = {*ana.avatar_url, true, {frames(72, 72), frames(112, 112)}, 0};
  b.send(ChatMessage{chat::MessageTag::open_user_card, ana});
  measure_media_ticks(b, count, "card art");
}

// An animated background of `count` frames of 1280×720, each its own
// gradient, shown 100 ms each.
chat::BackgroundPicture animated_background(int count) {
  constexpr std::uint32_t width = 1280, height = 720;
  chat::BackgroundPicture picture;
  for (int f = 0; f < count; ++f) {
    std::vector<std::uint8_t> pixels(std::size_t(width) * height * 4);
    for (std::uint32_t y = 0; y < height; ++y)
      for (std::uint32_t x = 0; x < width; ++x) {
        std::uint8_t* p = &pixels[(std::size_t(y) * width + x) * 4];
        p[0] = std::uint8_t(30 + 20 * f + 80 * x / width);
        p[1] = std::uint8_t(40 + 100 * y / height);
        p[2] = std::uint8_t(120 + 10 * f);
        p[3] = 255;
      }
    picture.frames.push_back({themes::make_image_handle(width, height, std::move(pixels)), 100});
  }
  picture.still = picture.frames.front().image;
  return picture;
}

// The chat screen, 1,000 messages loaded, over an animated background in the
// rich graphics mode (where it plays): the frame in which the background
// clock's tick moves it on by one of its frames, beside a full repaint of the
// same window in the same run (goal: at most one repaint).
void run_background(const char* renderer, QOpenGLContext* gl) {
  settings::DisplaySettings& display = settings::display_settings();
  const bool was_rich = display.rich_graphics.exchange(true);
  {
    Bench b(1000, gl);
    chat::ChatState& s = b.sample.state;
    s.prefs.graphics = settings::GraphicsMode::rich;
    s.layer_animations.motion_allowed = true;
    s.look.own_image = {chat::BackgroundSlot::Kind::ready, animated_background(8), {}};
    b.views_again();
    b.runtime->redraw(b.id);
    tk::Instant at = b.clock.now();
    const auto next_frame = [&] {
      auto tick = std::make_shared<chat::LookMessage>();
      tick->kind = chat::LookMessage::Kind::frame_tick;
      tick->frame_time = at += std::chrono::milliseconds(100);
      b.send(ChatMessage{chat::MessageTag::look, chat::LookBox(std::move(tick))});
    };
    next_frame();  // the clock's first tick only starts it
    Figures repaint, frame;
    for (int round = 0; round < rounds; ++round) {
      b.measure(repaint, [&] { b.tick(false); }, [&] { b.runtime->expose(b.id); });
      b.measure(frame, next_frame, [&] { b.runtime->redraw(b.id); });
    }
    std::printf("animated background, 8 frames of 1280x720, %s renderer, clock at %llu ms\n", renderer,
                static_cast<unsigned long long>(s.look.animation_clock.total_ms));
    const double reference = median(repaint.total);
    print("repaint", 1000, repaint, reference);
    print("bg frame", 1000, frame, reference);
  }
  display.rich_graphics.store(was_rich);
}

}  // namespace

int main(int argc, char** argv) {
  chat::views::testing::prepare_text();
  // "members": the members panel's figures alone.
  if (argc > 1 && std::string_view(argv[1]) == "members") {
    run_members_panel();
    return 0;
  }
  // "servers": the server views' figures alone.
  if (argc > 1 && std::string_view(argv[1]) == "servers") {
    run_servers();
    return 0;
  }
  run("light", nullptr, {1000, 10000});
  run_calls("light", nullptr);
  run_servers();
  run_members_panel();
  run_settings();
  run_picker_tabs();
  run_viewer();
  run_gifs();
  run_profile_art();
  // The rich renderer draws through OpenGL: on a surface of its own here.
  QOffscreenSurface surface;
  surface.create();
  QOpenGLContext context;
  if (!context.create() || !context.makeCurrent(&surface) || !tk::render::GlFrame::supported()) {
    std::printf("rich renderer: no OpenGL context with framebuffer copies here (run under X)\n");
    run_background("light", nullptr);  // as a figure only: the light mode draws the background still
    return 0;
  }
  run("rich", &context, {1000});
  run_calls("rich", &context);
  run_background("rich", &context);
  context.doneCurrent();
  return 0;
}
