#pragma once
// What the cases of the chat views bench share: the process's CPU clock,
// the meter of one frame, the backend that paints presented frames into an
// image, the chat screen run by the toolkit's runtime over a sample state,
// the printing of figures beside the repaint of the same run, and the
// goals each figure is held to.

#include <time.h>

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include <QImage>

#include "frames.hpp"
#include "render.hpp"
#include "runtime.hpp"
#include "screens/chat/message.hpp"
#include "tk/quiet_backend.hpp"
#include "tk/testing.hpp"
#include "tk/widget/lazy.hpp"
#include "screens/chat/views/common.hpp"
#include "screens/chat/views/feed/row_model.hpp"
#include "views_fixture.hpp"

class QOpenGLContext;

namespace tegul::chat::views::bench {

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
// The window's device pixels per logical pixel ("scale=1.5" on the command
// line): the light renderer draws into an image that much larger.
extern double device_scale;
// The window's pixels at the device scale, for the light renderer.
QImage window_image();

// The case a run was asked to repeat alone ("servers:open" runs the server
// settings' opening alone): it takes `solo_frames` frames in one round, every
// other case of the run one frame, so that a profiler sees that case alone
// ("frames=N" on the command line takes N frames instead: two lengths give
// one frame's count of instructions without the program's setup).
extern std::string solo_case;
extern int solo_frames;
// The frames the named case takes in a round.
int frames_of(const char* name);
// The rounds of a run.
int rounds_of_run();

double ms(Clock::duration d);
double median(std::vector<double> v);
double mean(const std::vector<double>& v);

// Time spent in the views and in painting during the frame being measured,
// and the share of the window painted again and moved.
struct Meter {
  Clock::duration view{}, paint{}, move{};
  double drawn = 0, moved = 0;
};
extern Meter meter;

// Draws presented frames into an image, as the light renderer does on
// screen, or with the rich renderer's framebuffers when given an OpenGL
// context (current, on a surface that stays).
class Painting final : public tk::testing::QuietBackend {
 public:
  explicit Painting(QOpenGLContext* gl) : gl_(gl) {
    painter.images().on_made([this] { made_ = true; });
  }
  Painting(const Painting&) = delete;
  QImage target = window_image();
  tk::render::GlFrame frame;
  tk::render::ImageFrame image;  // the light renderer's picture, with the one under a layer
  // What the renderer's workers hand back (decoded pictures, copies at
  // their shown size) waits for `run_posted` on the bench's thread.
  tk::render::Renderer painter{[this](std::function<void()> f) {
                                 std::lock_guard lock(posted_mutex_);
                                 posted_.push_back(std::move(f));
                               },
                               [] {}};
  // Runs what the workers handed back; the runtime hears of the copies made.
  void run_posted(tk::detail::Runtime& runtime);

  void present(tk::WindowId, const tk::DisplayList& list, const tk::Damage& damage, const tk::Appearance& a) override;
  bool ready(tk::WindowId, const tk::DisplayList& list, const tk::Damage& damage) override {
    return painter.prepare(list, damage, gl_ ? 1 : target.devicePixelRatio());
  }
  std::shared_ptr<const void> allocate(const tk::Image& image) override { return painter.images().pin(image); }

 private:
  QOpenGLContext* gl_;
  std::mutex posted_mutex_;
  std::vector<std::function<void()>> posted_;
  bool made_ = false;
};

struct Figures {
  std::vector<double> update, view, layout, draw, total, drawn, moved, move;
};

// The toolkit's runtime over `backend`, started and with its window of the
// bench's size exposed: each message goes to `update`, which tells whether
// it left the screen as it was, and `view` builds the screen, its time
// counted in the meter.
std::unique_ptr<tk::detail::Runtime> start_runtime(Painting& backend, tk::testing::ManualClock& clock,
                                                   std::function<bool(ChatMessage)> update,
                                                   std::function<Element()> view, tk::WindowId id);

// Runs `step` (which delivers or dispatches) and then `finish` (which
// draws the frame), `frames` times, each `period` after the last on the
// manual clock, adding to `f`; `prepare` runs before each frame outside the
// measure.
void measure_frames(tk::testing::ManualClock& clock, Figures& f, const std::function<void()>& step,
                    const std::function<void()>& finish, const std::function<void()>& prepare = {},
                    int frames = frames_per_round, std::chrono::milliseconds period = std::chrono::milliseconds(16));

// The sample's realistic conversation repeated until it holds `count` messages.
void load_history(testing::Sample& sm, std::size_t count);

// An id of its own for the n-th thing of a kind.
Id numbered(std::uint8_t kind, std::uint32_t n);

// The people, servers and channels around the conversation.
enum class World : std::uint8_t {
  small,  // 2 servers, the shown one with 100 members
  large,  // 200 servers of 50 channels, the shown one with 10,000 members and 500 channels
};
const char* world_name(World w);
void load_world(testing::Sample& sm, World w);

// The chat screen over the sample with `count` messages in the open
// conversation, run by the toolkit's runtime into a Painting.
struct Bench {
  testing::Sample sample;
  Painting backend;
  tk::testing::ManualClock clock;
  std::unique_ptr<tk::detail::Runtime> runtime;
  tk::WindowId id{1};
  MessageId next_id = 10'000'000;
  float direction = 1;
  bool changed_here = false;

  Bench(std::size_t count, QOpenGLContext* gl, std::optional<World> world = std::nullopt);

  // Another person's message, stored as the gateway applier stores it.
  void arrive();
  // The ten-second tick, which changes nothing the screen shows, or an arrival.
  void tick(bool arrival);
  // The screen built again after the bench changed the state itself.
  void views_again();
  // Delivers the frames that carry the layers' opening and closing
  // animations to their end, as the program's frame clock would: the bench
  // delivers no frames of its own, so a closing card would stay drawn.
  void finish_animations();
  void wheel(float dy);
  // A wheel turn towards older messages; back the other way once the feed stops.
  void scroll();
  void redraw() {
    backend.run_posted(*runtime);
    runtime->redraw(id);
  }
  void expose() { runtime->expose(id); }
  void send(ChatMessage m) { runtime->deliver(std::any(std::move(m))); }
  // Wheel turns over the list under `at`, a turn down, then back up: the
  // list holds still at its ends, so the turns take turns to keep every
  // frame moving.
  void measure_wheel_turns(Figures& f, tk::Point at, int frames = frames_per_round);
  // A full repaint of the window after an update that changed nothing.
  void measure_repaint(Figures& f, int frames = frames_per_round);
  MessageId newest() const;
  // Where the text shows in the window, if it does.
  std::optional<tk::Rect> find_text(const std::string& text);
  // Two points over the feed, at x, in the middle of two neighbouring message
  // rows (the first under y or below it): the pointer moved from one to the
  // other changes the hovered message.
  std::pair<tk::Point, tk::Point> two_message_rows(float x, float y);
  void move_to(tk::Point at) { runtime->dispatch(id, tk::MouseEvent{tk::CursorMoved{at}}); }
  static ChatMessage picker(PickerMessage p) { return ChatMessage{MessageTag::picker, std::move(p)}; }

  // The elements the feed's memoised rows hold now, those its list keeps
  // for when they scroll back too (kept, so that a row built again can
  // never get the address of the one it replaced).
  using RowState = tk::widget::Lazy<FeedRowModel>::State;
  std::vector<tk::ElementBase> feed_rows() const;
  // How many of the feed's rows hold an element they did not hold before.
  std::size_t rows_built_since(const std::vector<tk::ElementBase>& before) const;
  // The same for the memoised entries of the sidebar's channel list.
  using EntryState = tk::widget::Lazy<std::uint64_t>::State;
  std::vector<tk::ElementBase> channel_rows() const;
  std::size_t channel_rows_built_since(const std::vector<tk::ElementBase>& before) const;

  // The message menu's request for one of the user's own messages, the newest.
  std::optional<ChatMessage> delete_request(MessageMenuMessage::Kind kind) const;

  void measure(Figures& f, const std::function<void()>& step, const std::function<void()>& finish,
               const std::function<void()>& prepare = {}, int frames = frames_per_round) {
    measure_frames(clock, f, step, finish, prepare, frames);
  }
};

// Prints a line of figures beside the run's repaint and returns the frame's
// ratio to it.
double print(const char* name, std::size_t count, const Figures& f, double reference, const char* unit = "msgs",
             std::optional<std::size_t> rows_rebuilt = std::nullopt,
             std::optional<std::size_t> channel_rows_rebuilt = std::nullopt);
// Under such a line, the light renderer's move of pixels the frame made,
// timed alone: the least a frame that moves them can cost.
void print_move(const char* what, std::size_t count, const Figures& f, double reference, const char* unit = "msgs");
// The bytes of the paragraph pictures the light renderer keeps, beside their budget.
void print_text_pictures(Painting& backend, std::size_t count);

// ---- goals ----
// Each is printed under its figure and again in the summary at the end.

// The ratio to the repaint is at most `most`.
void goal_at_most(const std::string& what, double ratio, double most, const char* kind = "");
// The ratio is at most (1 + share) times the one of the smaller size.
void goal_within(const std::string& what, double ratio, double base, double share, const std::string& base_name);
// A figure of its own beside its bound, both as printed.
void goal_figure(const std::string& what, double figure, double most, const std::string& unit);
// The goals printed so far, each met or missed; the count of those missed.
int print_goal_summary();

}  // namespace tegul::chat::views::bench
