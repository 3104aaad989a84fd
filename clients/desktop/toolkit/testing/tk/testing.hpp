#pragma once
// A headless harness for tests: runs a program without a screen, lets a
// test click, hover, type, press keys, scroll and move time, and collects the
// messages the program receives. Windows can be rendered to PNG files.
//
// A harness made while a GoogleTest test runs checks memoised elements:
// after every event, message and frame, every lazy element drawn is also
// built afresh and drawn beside the kept one, and a difference fails the
// test (the element's key missed something its build reads). Updates that
// say they changed nothing (Task::unchanged) are checked alike: the views
// are made afresh anyway, and a drawing, title, style or subscription that
// differs from the one kept fails the test.

#include <any>
#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "tk/application.hpp"
#include "tk/damage.hpp"
#include "tk/display_list.hpp"
#include "tk/operation.hpp"

namespace tk::testing {

class ManualClock final : public Clock {
 public:
  Instant now() const override { return now_; }
  void advance(std::chrono::nanoseconds d) { now_ += d; }

 private:
  Instant now_ = Instant{} + std::chrono::hours(1);
};

struct HarnessOptions {
  // Check memoised elements (while a test runs). Tests that count builds
  // or layouts turn it off: the check builds and lays out again.
  bool check_memoised = true;
};

class Harness {
 public:
  explicit Harness(detail::Program program, HarnessOptions options = {});
  template <class S, class M>
  explicit Harness(const Application<S, M>& app, HarnessOptions options = {}) : Harness(app.erase(), options) {}
  Harness(Harness&&) noexcept;
  Harness& operator=(Harness&&) noexcept;
  ~Harness();

  // ---- windows ----
  std::vector<WindowId> windows() const;
  WindowId main() const;  // the oldest open window
  bool is_open(WindowId id) const;
  Size size(WindowId id) const;
  Point position(WindowId id) const;
  window::Mode mode(WindowId id) const;
  bool is_maximized(WindowId id) const;
  bool is_minimized(WindowId id) const;
  bool is_focused(WindowId id) const;
  std::string title(WindowId id) const;
  const window::Settings& settings(WindowId id) const;  // as opened
  std::optional<std::string> clipboard() const;
  // The picture on the clipboard, when a picture was put there last.
  std::optional<Image> clipboard_image() const;
  void set_clipboard(std::string text);
  Interaction cursor_shape(WindowId id) const;
  bool exited() const;

  // ---- finding ----
  std::optional<Rect> find_id(const std::string& id, std::optional<WindowId> window = {}) const;
  std::optional<Rect> find_text(const std::string& content, std::optional<WindowId> window = {}) const;

  // ---- input (the window defaults to the main one) ----
  Status move_to(Point p, std::optional<WindowId> window = {});
  Status press(MouseButton b, std::optional<WindowId> window = {});
  Status release(MouseButton b, std::optional<WindowId> window = {});
  // Moves to the point, presses and releases the left button; the status of the press.
  Status click(Point p, std::optional<WindowId> window = {});
  // Clicks the centre of the text or the widget with the id; false if not found.
  bool click_text(const std::string& content, std::optional<WindowId> window = {});
  bool click_id(const std::string& id, std::optional<WindowId> window = {});
  Status scroll(Point p, ScrollDelta delta, std::optional<WindowId> window = {});
  Status press_key(Key key, Modifiers mods = {}, std::optional<std::string> text = {},
                   std::optional<WindowId> window = {});
  Status release_key(Key key, Modifiers mods = {}, std::optional<WindowId> window = {});
  // Presses and releases one key per character, each typing that character.
  void type_text(const std::string& text, std::optional<WindowId> window = {});
  Status send(WindowId window, Event event);
  // Text the platform's input method is composing (shown at the caret), and
  // text it commits; the cursor is a byte offset into the composition.
  Status preedit(const std::string& text, std::optional<std::size_t> cursor = {},
                 std::optional<WindowId> window = {});
  Status commit(const std::string& text, std::optional<WindowId> window = {});
  // Where the focused text field told the input method its caret is.
  std::optional<InputMethod> input_method(WindowId id) const;
  // The id of the focused widget, if any.
  std::optional<std::string> focused() const;
  // Runs an operation over every window, as a widget task would.
  std::any operate(Operation& op);
  // Window events the platform would report.
  void request_close(WindowId id);
  void resize(WindowId id, Size size);
  // Files dragged from elsewhere: over the window (one event per file), away
  // again, and dropped (hovered first, then one drop per file, as the
  // platform reports them).
  void hover_files(WindowId id, const std::vector<std::string>& paths);
  void leave_files(WindowId id);
  void drop_files(WindowId id, const std::vector<std::string>& paths);
  void drop_file(WindowId id, const std::string& path);

  // Hands the program a message, as a task or subscription would.
  template <class M>
  void deliver(M message) {
    deliver_any(std::any(std::move(message)));
  }
  void deliver_any(std::any message);

  // ---- time and tasks ----
  // Moves the clock on, firing timers and delays on the way, drawing the
  // windows whose widgets asked to be drawn by then (and, while the program
  // subscribes to frames, a frame every 16 ms); runs any finished background work.
  void advance(std::chrono::nanoseconds d);
  // Moves the clock on in one jump, as when the process was busy, and then
  // fires what is due.
  void jump(std::chrono::nanoseconds d);
  // Runs work handed back from other threads (futures, streams, decodes)
  // until nothing more arrives within the timeout.
  void settle(std::chrono::milliseconds timeout = std::chrono::milliseconds(20000));
  // Draws every window once, as a frame would, whether or not anything asked for one.
  void frame();
  const ManualClock& clock() const;
  // When a widget of the window asked to be drawn again, if it did.
  std::optional<Instant> redraw_requested_at(WindowId id) const;

  // ---- results ----
  // Every message update received, in order, since the last take.
  std::vector<std::any> take_messages();
  template <class M>
  std::vector<M> take() {
    std::vector<M> out;
    for (auto& m : take_messages()) out.push_back(std::any_cast<M>(std::move(m)));
    return out;
  }
  // How many times the window's drawing was shown (changed frames only).
  int presents(WindowId id) const;
  // What the last frame shown moved and drew again.
  const Damage& damage(WindowId id) const;
  // The drawing of the window's last frame.
  const DisplayList& display_list(WindowId id) const;

  // ---- memoised elements ----
  // Turns the check of lazy elements on or off from now on.
  void check_memoised(bool on);
  // The differences the check found so far, each described.
  const std::vector<std::string>& memo_differences() const;

  // ---- rendering (through the light renderer) ----
  bool save_png(WindowId id, const std::string& path);
  Color pixel(WindowId id, Point p);

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

// A harness for one view: a window of the given size showing what view
// returns (called again after every message), and nothing else. The
// messages the view publishes are collected for take<M>().
template <class M>
Harness for_view(std::function<Element<M>()> view, Size size = {800, 600}, Theme theme = Theme::dark()) {
  Application<int, M> app;
  app.boot = [size] {
    window::Settings s;
    s.size = size;
    return std::pair{0, window::open(s).template discard<M>()};
  };
  app.update = [](int&, M) { return Task<M>(); };
  app.view = [view](int&, WindowId) { return view(); };
  app.theme = [theme](const int&, WindowId) { return theme; };
  return Harness(app);
}

// A text a display list draws, as drawn (an elided one with its ellipsis),
// with the box of its lines where they show; cut when a clip other than its
// scrolled area's hides part of its lines (a text drawn scaled, as in a
// miniature, has clips of its own and is never counted cut).
struct DrawnText {
  std::string text;
  Rect box;
  bool cut = false;
};
// Those the list draws, or only those drawn after its last fill that covers
// the area (a dialog's backdrop, a screen's page).
std::vector<DrawnText> drawn_texts(const DisplayList& list, std::optional<Rect> covered = std::nullopt);

// Makes the Qt application object text layout needs, if there is none yet.
void ensure_application();

// Where tests write their pictures: the build folder.
std::string output_path(const std::string& file_name);

}  // namespace tk::testing
