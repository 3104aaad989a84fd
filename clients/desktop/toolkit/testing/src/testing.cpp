/*
 * Drives a program's runtime without a screen. The harness turns clicks, keys and other input into
 * events for the runtime, and the runtime's calls to its backend are written into fake windows
 * that the getters read back. Messages are recorded by wrapping the program's update function, and
 * program time moves only through a manual clock. Work from other threads and image decodes come
 * in through settle, so a test that depends on them has to settle first. Pictures are made by
 * painting a window's display list into an image.
 */
#include "tk/testing.hpp"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QImage>
#include <QThread>
#include <cmath>
#include <condition_variable>
#include <cstdio>
#include <filesystem>
#include <map>

#include "render.hpp"
#include "runtime.hpp"
#include "text_system.hpp"
#include "tk/widget/lazy.hpp"

#if TK_TESTING_GTEST
#include <gtest/gtest.h>
#endif

namespace tk::testing {

void ensure_application() {
  if (!QCoreApplication::instance()) {
    // QGuiApplication refers to argc and argv for as long as it lives, so they are static and not
    // locals.
    static int argc = 1;
    static char name[] = "tk-test";
    static char* argv[] = {name, nullptr};
    // Has to be set before the application is constructed, because Qt chooses its platform plugin
    // then. A value already in the environment wins.
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    // Kept for the life of the process: tearing it down among static
    // destructors at exit is not safe.
    new QGuiApplication(argc, argv);
  }
  // Runs on every call, also when the test program made the application object itself.
  qt::install();
}

namespace {

// What the backend was last told about one window. The settings stay as they were at opening,
// apart from the icon, which a command can replace.
struct FakeWindow {
  window::Settings settings;
  Size size;
  Point position;
  window::Mode mode = window::Mode::Windowed;
  bool maximized = false, minimized = false, focused = false, passthrough = false;
  window::Level level = window::Level::Normal;
  std::string title;
  Interaction cursor = Interaction::None;
  int presents = 0;
  std::optional<InputMethod> input_method;
  DisplayList shown;
  Damage damage;
};

class HeadlessBackend final : public detail::Backend {
 public:
  std::map<WindowId, FakeWindow> windows;
  std::optional<std::string> clipboard;
  std::optional<Image> clipboard_image;
  bool exited = false;
  // Guards pending, which wake sets and settle clears and waits for.
  std::mutex mutex;
  std::condition_variable woken;
  bool pending = false;
  detail::Runtime* runtime = nullptr;
  // Both callbacks test the pointer, because the painter exists before the harness connects the
  // runtime and is still there after the runtime has been destroyed.
  render::Renderer painter{[this](std::function<void()> f) {
                             if (runtime) runtime->post(std::move(f));
                           },
                           [this] {
                             if (runtime) runtime->repaint_all();
                           }};

  std::optional<std::string> open(WindowId id, const window::Settings& s) override {
    FakeWindow w;
    w.settings = s;
    w.size = s.size;
    w.position = s.position.at;
    w.mode = s.visible ? window::Mode::Windowed : window::Mode::Hidden;
    w.level = s.level;
    w.passthrough = s.mouse_passthrough;
    windows[id] = std::move(w);
    return std::nullopt;
  }
  void close(WindowId id) override { windows.erase(id); }
  void set_title(WindowId id, const std::string& t) override { windows[id].title = t; }
  // Nothing to do here: advance asks the runtime itself which windows are due.
  void request_redraw(WindowId) override {}
  void present(WindowId id, const DisplayList& list, const Damage& damage, const Appearance&) override {
    auto& w = windows[id];
    ++w.presents;
    w.shown = list;
    w.damage = damage;
  }
  void set_input_method(WindowId id, const std::optional<InputMethod>& im) override { windows[id].input_method = im; }
  std::shared_ptr<const void> allocate(const Image& image) override { return painter.images().pin(image); }
  std::any command(WindowId id, const window::Command& c) override {
    using Op = window::Command::Op;
    FakeWindow& w = windows.at(id);
    switch (c.op) {
      case Op::SetMode: w.mode = c.mode; break;
      case Op::GetMode: return w.mode;
      case Op::Maximize: w.maximized = c.flag; break;
      case Op::ToggleMaximize: w.maximized = !w.maximized; break;
      case Op::IsMaximized: return w.maximized;
      case Op::Minimize: w.minimized = c.flag; break;
      // std::any_cast needs the exact stored type, so the value is stored as an optional although
      // it is always known here.
      case Op::IsMinimized: return std::optional<bool>(w.minimized);
      case Op::Resize: w.size = c.size; break;
      case Op::Move: w.position = c.point; break;
      case Op::GetSize: return w.size;
      case Op::GetPosition: return w.position;
      case Op::GainFocus:
        // Focus is exclusive: giving it to one window takes it from all the others.
        for (auto& [other, fw] : windows) fw.focused = other == id;
        break;
      case Op::SetLevel: w.level = c.level; break;
      case Op::MousePassthrough: w.passthrough = c.flag; break;
      case Op::SetIcon: w.settings.icon = c.icon; break;
      case Op::RunWithHandle: return c.native(window::NativeHandle{0, "headless"});
      // The remaining commands leave the fake window as it is and return an empty std::any.
      default: break;
    }
    return {};
  }
  void set_cursor(WindowId id, Interaction i) override { windows[id].cursor = i; }
  // The clipboard holds either text or a picture, so writing one clears the other.
  void clipboard_write(const std::string& text) override {
    clipboard = text;
    clipboard_image.reset();
  }
  std::optional<std::string> clipboard_read() override { return clipboard; }
  bool clipboard_write_image(const Image& image) override {
    // The pin is held until the function returns, so it covers the lookup below. If the picture
    // can't be had, the clipboard keeps its old contents.
    auto pin = painter.images().pin(image);
    if (!painter.images().get(image)) return false;
    clipboard_image = image;
    clipboard.reset();
    return true;
  }
  void exit() override { exited = true; }
  void wake() override {
    std::lock_guard lock(mutex);
    // Set under the lock that settle's wait uses, so a wake-up arriving just before the wait is
    // still noticed.
    pending = true;
    woken.notify_all();
  }
  // No timer is armed, because advance and jump fire the timers themselves after moving the clock.
  void schedule(std::optional<Instant>) override {}
};

// Whether a GoogleTest test is running in this process now.
bool test_running() {
#if TK_TESTING_GTEST
  return ::testing::UnitTest::GetInstance()->current_test_info() != nullptr;
#else
  // Without GoogleTest no test ever counts as running, so a harness starts with its checks off,
  // whatever its options say.
  return false;
#endif
}

// Fails the running GoogleTest test, or writes to standard error when there is none.
void report_difference(const std::string& what) {
#if TK_TESTING_GTEST
  if (test_running()) {
    ADD_FAILURE() << what;
    return;
  }
#endif
  std::fprintf(stderr, "%s\n", what.c_str());
}

}  // namespace

struct Harness::Impl {
  ManualClock clock;
  HeadlessBackend backend;
  std::vector<std::any> messages;
  std::unique_ptr<detail::Runtime> runtime;
  // Starts at the epoch, while the manual clock starts an hour later, so the first step that wants
  // frames draws one at once.
  Instant next_frame{};
  bool check_memoised = false;
  std::vector<std::string> memo_differences;

  // The harness's memo check, in force while the harness draws.
  class DrawScope {
   public:
    explicit DrawScope(Impl& impl) : active_(impl.check_memoised) {
      if (!active_) return;
      // Keeps the check that was in force before, and the destructor puts it back, so scopes can
      // nest.
      previous_ = set_memo_check([&impl](const std::string& what) {
        impl.memo_differences.push_back(what);
        report_difference(what);
      });
    }
    ~DrawScope() {
      if (active_) set_memo_check(std::move(previous_));
    }
    DrawScope(const DrawScope&) = delete;
    DrawScope& operator=(const DrawScope&) = delete;

   private:
    // A copy of the setting, so that the destructor undoes just what the constructor did even if
    // check_memoised is switched in between.
    bool active_;
    MemoCheck previous_;
  };

  // Updates that say they changed nothing are checked the same way: the
  // views are made afresh anyway and compared with those the windows keep.
  void check_unchanged_updates() {
    if (!check_memoised) {
      // With the check off an empty function is passed, in place of any callback given earlier.
      runtime->check_unchanged_updates({});
      return;
    }
    runtime->check_unchanged_updates([this](const std::string& what) {
      memo_differences.push_back(what);
      report_difference(what);
    });
  }

  // Draws every window aside, as a frame would, so that the memo check
  // sees each view the test brings about even when the test draws nothing.
  void check_views() {
    if (!check_memoised) return;
    DrawScope checking(*this);
    for (WindowId id : runtime->window_ids()) {
      const auto* w = runtime->window(id);
      if (!w || !w->root) continue;
      // A list of its own, thrown away after each window. The window's last frame and its count of
      // presents stay as they were.
      DisplayList aside;
      const Rect viewport{0, 0, w->size.width, w->size.height};
      w->root.widget().draw(w->tree, aside, w->theme, InheritedStyle{w->appearance.text_color}, Layout(w->tree),
                            Cursor{w->cursor}, viewport);
    }
  }
  ~Impl() {
    // The order matters. Decodes still running may call back into the runtime, so they are waited
    // for first. The runtime goes next, while the backend it refers to is still whole, and
    // clearing the pointer turns later painter callbacks into no-ops.
    backend.painter.images().wait_for_decodes();
    runtime.reset();
    backend.runtime = nullptr;
  }
};

Harness::Harness(detail::Program program, HarnessOptions options) : impl_(std::make_unique<Impl>()) {
  ensure_application();
  // Both are needed at construction: the option and a running test. Harness::check_memoised can
  // switch the check on later without a test.
  impl_->check_memoised = options.check_memoised && test_running();
  // The wrapped update keeps this raw pointer and not the harness, because moving a harness moves
  // only the unique_ptr and leaves Impl where it is.
  auto* impl = impl_.get();
  auto update = program.update;
  program.update = [impl, update](std::any&& m) {
    // Copied before the call, because update takes the message over.
    impl->messages.push_back(m);
    return update(std::move(m));
  };
  impl_->runtime = std::make_unique<detail::Runtime>(std::move(program), impl_->backend, impl_->clock);
  // Connected before start, so that the painter's callbacks reach the runtime from the first view
  // on. The check of unchanged updates is in place by then too.
  impl_->backend.runtime = impl_->runtime.get();
  impl_->check_unchanged_updates();
  impl_->runtime->start();
  settle();
  impl_->check_views();
}

Harness::Harness(Harness&&) noexcept = default;
Harness& Harness::operator=(Harness&&) noexcept = default;
Harness::~Harness() = default;

std::vector<WindowId> Harness::windows() const { return impl_->runtime->window_ids(); }
WindowId Harness::main() const {
  auto ids = windows();
  // With no window open this is a default WindowId, which the input methods then use as their
  // target.
  return ids.empty() ? WindowId{} : ids.front();
}
bool Harness::is_open(WindowId id) const { return impl_->backend.windows.count(id) > 0; }
Size Harness::size(WindowId id) const { return impl_->backend.windows.at(id).size; }
Point Harness::position(WindowId id) const { return impl_->backend.windows.at(id).position; }
window::Mode Harness::mode(WindowId id) const { return impl_->backend.windows.at(id).mode; }
bool Harness::is_maximized(WindowId id) const { return impl_->backend.windows.at(id).maximized; }
bool Harness::is_minimized(WindowId id) const { return impl_->backend.windows.at(id).minimized; }
bool Harness::is_focused(WindowId id) const { return impl_->backend.windows.at(id).focused; }
std::string Harness::title(WindowId id) const { return impl_->backend.windows.at(id).title; }
const window::Settings& Harness::settings(WindowId id) const { return impl_->backend.windows.at(id).settings; }
std::optional<std::string> Harness::clipboard() const { return impl_->backend.clipboard; }
std::optional<Image> Harness::clipboard_image() const { return impl_->backend.clipboard_image; }
void Harness::set_clipboard(std::string text) {
  impl_->backend.clipboard = std::move(text);
  impl_->backend.clipboard_image.reset();
}
Interaction Harness::cursor_shape(WindowId id) const { return impl_->backend.windows.at(id).cursor; }
bool Harness::exited() const { return impl_->backend.exited; }
const ManualClock& Harness::clock() const { return impl_->clock; }
int Harness::presents(WindowId id) const { return impl_->backend.windows.at(id).presents; }
const Damage& Harness::damage(WindowId id) const { return impl_->backend.windows.at(id).damage; }
const DisplayList& Harness::display_list(WindowId id) const { return impl_->runtime->window(id)->list; }
std::optional<InputMethod> Harness::input_method(WindowId id) const { return impl_->backend.windows.at(id).input_method; }
std::optional<Instant> Harness::redraw_requested_at(WindowId id) const {
  auto* w = impl_->runtime->window(id);
  return w ? w->redraw_at : std::nullopt;
}

std::optional<std::string> Harness::focused() const {
  auto op = operation::focused();
  return std::any_cast<std::optional<std::string>>(impl_->runtime->operate(*op));
}

std::any Harness::operate(Operation& op) {
  std::any out = impl_->runtime->operate(op);
  // A timeout of zero makes settle do one pass: it takes in what is ready and does not wait for
  // running tasks.
  settle(std::chrono::milliseconds(0));
  impl_->check_views();
  return out;
}

std::optional<Rect> Harness::find_id(const std::string& id, std::optional<WindowId> window) const {
  auto op = operation::find_bounds(id);
  if (window) {
    // For a single window the operation is run and then finished by hand. Over all windows,
    // operate returns the finished result itself.
    impl_->runtime->operate_window(*window, *op);
    return std::any_cast<std::optional<Rect>>(op->finish());
  }
  return std::any_cast<std::optional<Rect>>(impl_->runtime->operate(*op));
}

std::optional<Rect> Harness::find_text(const std::string& content, std::optional<WindowId> window) const {
  auto op = operation::find_text(content);
  if (window) {
    impl_->runtime->operate_window(*window, *op);
    return std::any_cast<std::optional<Rect>>(op->finish());
  }
  return std::any_cast<std::optional<Rect>>(impl_->runtime->operate(*op));
}

Status Harness::send(WindowId window, Event event) {
  // Only dispatches and does not settle, so what a background task started by this event brings
  // back shows up after a later settle, advance or jump.
  const Status status = impl_->runtime->dispatch(window, std::move(event));
  impl_->check_views();
  return status;
}

namespace {
WindowId pick(const Harness& h, std::optional<WindowId> w) { return w ? *w : h.main(); }
}  // namespace

Status Harness::move_to(Point p, std::optional<WindowId> window) {
  return send(pick(*this, window), MouseEvent{CursorMoved{p}});
}
Status Harness::press(MouseButton b, std::optional<WindowId> window) {
  return send(pick(*this, window), MouseEvent{ButtonPressed{b}});
}
Status Harness::release(MouseButton b, std::optional<WindowId> window) {
  return send(pick(*this, window), MouseEvent{ButtonReleased{b}});
}
// The move comes first, so the press lands where the cursor now is. Only the status of the press
// is returned; those of the move and the release are dropped.
Status Harness::click(Point p, std::optional<WindowId> window) {
  move_to(p, window);
  Status s = press(MouseButton::Left, window);
  release(MouseButton::Left, window);
  return s;
}
bool Harness::click_text(const std::string& content, std::optional<WindowId> window) {
  // Resolved once, so the search and the click use the same window. The result tells whether the
  // text was found, not whether the click was handled.
  WindowId id = pick(*this, window);
  auto r = find_text(content, id);
  if (!r) return false;
  click(r->center(), id);
  return true;
}
bool Harness::click_id(const std::string& wanted, std::optional<WindowId> window) {
  WindowId id = pick(*this, window);
  auto r = find_id(wanted, id);
  if (!r) return false;
  click(r->center(), id);
  return true;
}
Status Harness::scroll(Point p, ScrollDelta delta, std::optional<WindowId> window) {
  move_to(p, window);
  return send(pick(*this, window), MouseEvent{WheelScrolled{delta}});
}
Status Harness::press_key(Key key, Modifiers mods, std::optional<std::string> text, std::optional<WindowId> window) {
  return send(pick(*this, window), KeyboardEvent{KeyPressed{std::move(key), mods, std::move(text)}});
}
Status Harness::release_key(Key key, Modifiers mods, std::optional<WindowId> window) {
  return send(pick(*this, window), KeyboardEvent{KeyReleased{std::move(key), mods}});
}
void Harness::type_text(const std::string& text, std::optional<WindowId> window) {
  QString q = QString::fromStdString(text);
  for (qsizetype i = 0; i < q.size();) {
    // Walks UTF-16 units and keeps a surrogate pair together as one key. The letter a followed by
    // a character outside the basic plane has size 3 and is typed in two steps, of 1 and 2 units.
    // A high surrogate at the very end counts as one unit.
    qsizetype n = q.at(i).isHighSurrogate() && i + 1 < q.size() ? 2 : 1;
    std::string ch = q.mid(i, n).toStdString();
    press_key(Key::character(ch), {}, ch, window);
    release_key(Key::character(ch), {}, window);
    i += n;
  }
}
void Harness::deliver_any(std::any message) {
  impl_->runtime->deliver(std::move(message));
  settle(std::chrono::milliseconds(0));
  impl_->check_views();
}

Status Harness::preedit(const std::string& text, std::optional<std::size_t> cursor, std::optional<WindowId> window) {
  return send(pick(*this, window), InputMethodEvent{input_method::Preedit{text, cursor}});
}
Status Harness::commit(const std::string& text, std::optional<WindowId> window) {
  return send(pick(*this, window), InputMethodEvent{input_method::Commit{text}});
}
void Harness::request_close(WindowId id) { send(id, WindowEvent{window_event::CloseRequested{}}); }
void Harness::resize(WindowId id, Size size) {
  // Stored before the event goes out, so a program that asks for the size while handling it gets
  // the new one.
  impl_->backend.windows.at(id).size = size;
  send(id, WindowEvent{window_event::Resized{size}});
}
void Harness::hover_files(WindowId id, const std::vector<std::string>& paths) {
  for (auto& p : paths) send(id, WindowEvent{window_event::FileHovered{p}});
}
void Harness::leave_files(WindowId id) { send(id, WindowEvent{window_event::FilesHoveredLeft{}}); }
void Harness::drop_files(WindowId id, const std::vector<std::string>& paths) {
  hover_files(id, paths);
  for (auto& p : paths) send(id, WindowEvent{window_event::FileDropped{p}});
}
void Harness::drop_file(WindowId id, const std::string& path) { drop_files(id, {path}); }

void Harness::advance(std::chrono::nanoseconds d) {
  // Step through every instant something falls due, so periodic timers tick
  // as they would when the program keeps up.
  auto& rt = *impl_->runtime;
  Impl::DrawScope checking(*impl_);
  const Instant end = impl_->clock.now() + d;
  constexpr auto step = std::chrono::milliseconds(1);
  constexpr auto frame_period = std::chrono::milliseconds(16);
  // Moves in steps of at most 1 ms, the last one shortened to end on time: 2.5 ms is walked as 1,
  // 1 and 0.5. For zero or a negative duration the loop is skipped and only the settle below runs.
  while (impl_->clock.now() < end) {
    auto left = end - impl_->clock.now();
    impl_->clock.advance(std::min<std::chrono::nanoseconds>(left, step));
    // Taken before the timers fire, so a redraw first asked for by a timer is not in this step's
    // list.
    std::vector<WindowId> due = rt.redraws_due();
    rt.fire_timers();
    // While the program watches frames, the display keeps refreshing.
    if (rt.frames_wanted() && impl_->clock.now() >= impl_->next_frame) {
      // Counted from now and not from the frame last due, so time skipped by jump is not made up
      // with extra frames. In a first advance of 40 ms, frames come at 1, 17 and 33 ms.
      impl_->next_frame = impl_->clock.now() + frame_period;
      due = rt.window_ids();
    }
    for (WindowId id : due) rt.redraw(id);
  }
  settle(std::chrono::milliseconds(0));
}

void Harness::jump(std::chrono::nanoseconds d) {
  impl_->clock.advance(d);
  // Fired once, at the final time and not at the instants in between, and no frames are drawn on
  // the way.
  impl_->runtime->fire_timers();
  settle(std::chrono::milliseconds(0));
  impl_->check_views();
}

void Harness::settle(std::chrono::milliseconds timeout) {
  auto& b = impl_->backend;
  auto& rt = *impl_->runtime;
  // Measured on the real clock, since work on other threads takes real time. The manual clock
  // stands still here.
  auto deadline = std::chrono::steady_clock::now() + timeout;
  for (;;) {
    b.painter.images().wait_for_decodes();
    QCoreApplication::processEvents();
    {
      std::lock_guard lock(b.mutex);
      // Cleared before the posted work is drained. Work arriving during the drain sets it again
      // and the wait below returns at once; clearing it afterwards could lose that wake-up.
      b.pending = false;
    }
    rt.drain_posted();
    // Tested after a full pass, so even a timeout of zero handles what is already there. When the
    // deadline passes, settle returns without an error although tasks may still be running.
    if (rt.tasks_in_flight() == 0 || std::chrono::steady_clock::now() >= deadline) break;
    // Work is still running elsewhere: wait for it to hand something back.
    std::unique_lock lock(b.mutex);
    // Waits 2 ms at most, because Qt events and decodes don't have to set the flag and are handled
    // only by going round the loop again.
    b.woken.wait_for(lock, std::chrono::milliseconds(2), [&] { return b.pending; });
  }
}

void Harness::frame() {
  Impl::DrawScope checking(*impl_);
  for (WindowId id : windows()) impl_->runtime->refresh(id);
}

void Harness::check_memoised(bool on) {
  // Takes effect at once for both checks: draw scopes read the flag when they open, and the
  // runtime is told by the next call.
  impl_->check_memoised = on;
  impl_->check_unchanged_updates();
}
const std::vector<std::string>& Harness::memo_differences() const { return impl_->memo_differences; }

// Hands over the recorded messages and leaves an empty list, so each message is returned once.
std::vector<std::any> Harness::take_messages() { return std::exchange(impl_->messages, {}); }

namespace {
// Redraws the window so that its list is current, then paints the list over the window's
// background colour. Gives a null image if the window is gone.
QImage render_window(detail::Runtime& rt, render::Renderer& painter, WindowId id) {
  rt.redraw(id);
  auto* w = rt.window(id);
  if (!w) return {};
  // Rounded up so that a fractional edge still has pixels: a width of 100.5 gives 101.
  QImage img(int(std::ceil(w->size.width)), int(std::ceil(w->size.height)), QImage::Format_ARGB32_Premultiplied);
  img.fill(render::to_qcolor(w->appearance.background));
  QPainter p(&img);
  p.setRenderHint(QPainter::Antialiasing);
  p.setRenderHint(QPainter::TextAntialiasing);
  painter.draw(w->list, p);
  // Painting has to end before the image is handed on.
  p.end();
  return img;
}
}  // namespace

bool Harness::save_png(WindowId id, const std::string& path) {
  Impl::DrawScope checking(*impl_);
  settle(std::chrono::milliseconds(0));
  render_window(*impl_->runtime, impl_->backend.painter, id);  // starts decodes of new images
  settle(std::chrono::milliseconds(0));
  // Painted a second time, now that the settle above has waited for the decodes which the first
  // pass started.
  QImage img = render_window(*impl_->runtime, impl_->backend.painter, id);
  // QImage::save does not create folders, so the path's folder is made first.
  std::filesystem::create_directories(std::filesystem::path(path).parent_path());
  return !img.isNull() && img.save(QString::fromStdString(path), "PNG");
}

// Paints twice with a settle between, as save_png does, so that new pictures are decoded. The
// point is cut down to whole pixels: 10.9 reads column 10.
Color Harness::pixel(WindowId id, Point p) {
  Impl::DrawScope checking(*impl_);
  settle(std::chrono::milliseconds(0));
  render_window(*impl_->runtime, impl_->backend.painter, id);
  settle(std::chrono::milliseconds(0));
  QImage img = render_window(*impl_->runtime, impl_->backend.painter, id);
  QColor c = img.pixelColor(int(p.x), int(p.y));
  return {float(c.redF()), float(c.greenF()), float(c.blueF()), float(c.alphaF())};
}

std::vector<DrawnText> drawn_texts(const DisplayList& list, std::optional<Rect> covered) {
  std::size_t first = 0;
  // Looks for the last fill that covers the area and starts after it: with covering fills at 2 and
  // 7, reading begins at 8. Without an area the loop does not run, and without such a fill every
  // command is read.
  for (std::size_t i = 0; covered && i < list.commands().size(); ++i) {
    if (std::holds_alternative<draw::FillQuad>(list.commands()[i]) && list.extents()[i].bounds.contains(*covered))
      first = i + 1;
  }
  std::vector<DrawnText> out;
  for (std::size_t i = first; i < list.commands().size(); ++i) {
    const auto* text = std::get_if<draw::Text>(&list.commands()[i]);
    if (!text) continue;
    // The ink reaches past the lines' box; where the list put the ink tells
    // where the box went.
    const Rect ink = text->paragraph.ink_bounds(), drawn = list.extents()[i].drawn;
    const Size size = text->paragraph.size();
    // Takes the ink's offset inside the paragraph away from where the ink was drawn. Ink that
    // starts at -1, 2 in the paragraph and was drawn at 99, 52 puts the box at 100, 50.
    const Rect lines{drawn.x - ink.x, drawn.y - ink.y, size.width, size.height};
    const Rect shown = lines.intersection(list.extents()[i].bounds);
    // Text clipped away entirely is left out of the result and not reported as cut.
    if (shown.empty()) continue;
    const Rect scrolled = lines.intersection(list.scopes()[list.extents()[i].scope].area);
    // Unscaled text is drawn as wide as its ink, so a difference above half a unit means scaling.
    const bool scaled = std::abs(drawn.width - ink.width) > 0.5f;
    // Compares what shows with what the scrolled area alone would leave, with one unit to spare
    // for rounding. If that area leaves 12 of 20 units of height and 12 show, the text is not cut;
    // if only 8 show, 8 is less than 11 and it is.
    const bool cut = !scaled && (shown.width < scrolled.width - 1 || shown.height < scrolled.height - 1);
    out.push_back({text->paragraph.shaped()->text(), shown, cut});
  }
  return out;
}

std::string output_path(const std::string& file_name) {
  // Beside the test program, in the build folder.
  ensure_application();
  auto dir = std::filesystem::path(QCoreApplication::applicationDirPath().toStdString()) / "pictures";
  return (dir / file_name).string();
}

}  // namespace tk::testing
