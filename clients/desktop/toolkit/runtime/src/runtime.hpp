#pragma once
// The runtime: runs the program's update/view cycle, tasks and subscriptions
// for every window. Platform-free; a backend supplies the windows (Qt for
// real runs, an in-memory one for the test harness).

#include <deque>
#include <map>
#include <mutex>
#include <unordered_map>

#include "tk/application.hpp"
#include "tk/damage.hpp"
#include "tk/display_list.hpp"
#include "tk/operation.hpp"
#include "tk/overlay.hpp"

namespace tk::detail {

class Backend {
 public:
  virtual ~Backend() = default;
  // Creates the window and its drawing surface; an error text on failure.
  virtual std::optional<std::string> open(WindowId id, const window::Settings& settings) = 0;
  virtual void close(WindowId id) = 0;
  virtual void set_title(WindowId id, const std::string& title) = 0;
  virtual void request_redraw(WindowId id) = 0;
  // Shows a recorded frame over the background. The window shows the frame
  // presented before: the damage says what to move and draw again, or to
  // draw everything (when the window's pixels may have been lost, it is full).
  virtual void present(WindowId id, const DisplayList& list, const Damage& damage, const Appearance& appearance) = 0;
  // Whether the frame can be presented now with that damage: false while
  // copies of its pictures it waits for are made elsewhere (started here).
  // The window then keeps showing the frame before, and once they are made
  // the backend calls Runtime::pictures_made.
  virtual bool ready(WindowId, const DisplayList&, const Damage&) { return true; }
  // Where the focused text field's caret is, for the platform's input
  // method; nothing when no field has the focus.
  virtual void set_input_method(WindowId id, const std::optional<InputMethod>& im) = 0;
  // Keeps the image decoded (and uploaded) while the answer lives; null when it cannot.
  virtual std::shared_ptr<const void> allocate(const Image& image) = 0;
  // Window operations other than open, close and the oldest/newest queries.
  virtual std::any command(WindowId id, const window::Command& c) = 0;
  virtual void set_cursor(WindowId id, Interaction interaction) = 0;
  virtual void clipboard_write(const std::string& text) = 0;
  // The clipboard's text as a paste inserts it: none when it holds copied
  // files, which are pasted as files.
  virtual std::optional<std::string> clipboard_read() = 0;
  // Puts the picture on the clipboard; false when it cannot be decoded.
  virtual bool clipboard_write_image(const Image& image) = 0;
  virtual void exit() = 0;
  // Work was posted from some thread; call Runtime::drain_posted on the UI thread.
  virtual void wake() = 0;
  // The next instant a timer falls due, if any.
  virtual void schedule(std::optional<Instant> deadline) = 0;
};

class Runtime {
 public:
  Runtime(Program program, Backend& backend, const Clock& clock);
  ~Runtime();

  void start();
  bool failed() const { return failure_.has_value(); }
  const std::optional<RunError>& failure() const { return failure_; }
  bool exited() const { return exited_; }

  // Input and window events from the backend.
  // Answers whether a widget captured it.
  Status dispatch(WindowId id, Event event);
  // Draws the window if its drawing changed since it was last shown. When
  // nothing happened since the last redraw (no view, event, layout or
  // request, no pixels lost, nothing animating) it does nothing at all.
  void redraw(WindowId id);
  // A redraw whether or not anything asked for one, as a test's frame.
  void refresh(WindowId id);
  // Windows whose widgets asked to be drawn again by now.
  std::vector<WindowId> redraws_due() const;
  // The window's pixels were lost (exposed, resized): draw it whatever changed.
  void expose(WindowId id);
  // Something the lists refer to changed outside them (a picture finished
  // decoding): show every window again.
  void repaint_all();
  // Pictures a frame held back waited for were made: that frame is drawn.
  void pictures_made();
  // A message from outside, as a task's answer: updated at once.
  void deliver(std::any message);
  // Timers and delays that are due at the clock's current instant.
  void fire_timers();
  // Runs work posted from other threads. Thread-safe to call post().
  void post(std::function<void()> f);
  void drain_posted();
  // For tests: after every batch of updates that all said they changed
  // nothing (Task::unchanged), the views, titles, styles and subscriptions
  // are made afresh anyway and compared with those kept; `report` is told
  // what differs. An empty function turns the check off.
  void check_unchanged_updates(std::function<void(const std::string&)> report);

  struct Window {
    WindowId id;
    Size size;
    ElementBase root;
    Tree tree;  // the root's state, with every widget's layout
    std::optional<Point> cursor;
    Theme theme = Theme::dark();
    Appearance appearance{};
    std::string title;
    DisplayList list;     // the frame last shown
    DisplayList drawing;  // the frame being recorded
    std::uint64_t presented = 0;
    bool lost = true;  // the window's pixels: everything is drawn next time
    Damage damage;     // what the last present drew
    Modifiers modifiers;
    Instant last_press{};
    Point last_press_at{};
    bool last_was_double = false;
    Interaction interaction = Interaction::None;
    std::optional<Instant> redraw_at;  // a widget asked to be drawn again then
    std::optional<InputMethod> input_method;
    // Something may have changed since the last redraw began (a view, an
    // event, a layout, a request): a redraw with nothing wanted and no
    // pixels lost draws nothing.
    bool redraw_wanted = true;
    // Since when the frame to show waits for its pictures (Backend::ready).
    std::optional<Instant> held_since;
    // The frame waiting (in `drawing`, with what it draws again) and nothing
    // wanted since but its pictures: the next redraw shows it as recorded.
    bool held_unchanged = false;
    // Something other than the pictures may have changed what it shows.
    void changed() {
      redraw_wanted = true;
      held_unchanged = false;
    }
    Damage held_damage;
    // Tree::trees_marked() when the tree's interests were last gathered
    // whole for the overlays and redraws.
    std::uint64_t marks_gathered = std::uint64_t(-1);
    std::uint64_t touched_since = 0;  // the touch clock at that gathering
    // A layer came or went, or a layout moved what lies under a pointer
    // that stayed put: what lies there now has not seen the pointer.
    bool hover_stale = false;
    // The widgets that follow the pointer found hovered under it after its
    // last move: a layout that leaves fewer moved one away.
    std::uint64_t hovers_kept = 0;
  };
  const Window* window(WindowId id) const;
  std::vector<WindowId> window_ids() const;  // oldest first
  // Runs an operation over every window's widgets (and overlays) now.
  std::any operate(Operation& op);
  // The same over one window; the operation is not finished.
  void operate_window(WindowId id, Operation& op);
  bool frames_wanted() const;
  // Coroutines, futures and streams started by tasks and not yet ended.
  std::size_t tasks_in_flight() const { return in_flight_; }

 private:
  struct Sink {
    std::function<void(std::any)> out;
    std::vector<std::shared_ptr<AbortHandle::State>> aborts;
    bool aborted() const;
  };
  struct Running {
    RecipePtr recipe;
    Instant next_due{};
    std::shared_ptr<Emitter> emitter;
  };
  struct Delay {
    Instant due;
    std::function<void()> fire;
  };
  // A widget operation a task asked for, waiting for the views built from
  // the updates before it.
  struct Asked {
    WidgetCommand command;
    Sink sink;
    std::function<void()> done;
  };

  void execute(const TaskPtr& node, Sink sink, std::function<void()> done);
  void perform(const Action& action, const Sink& sink, std::function<void()> done);
  std::any window_command(const window::Command& c);
  void enqueue(std::any message);
  void process();
  void rebuild();
  // Moves the pointer again where it stands in the windows whose layers
  // came or went or whose layout moved what lies under it, so that hover
  // follows what now lies there; answers whether it moved one.
  bool move_pointers_again();
  // Runs the widget operations asked for so far, in order, on the windows
  // as they are now.
  void run_asked_operations();
  // Compares what the program would show now with what the windows keep,
  // after updates that said they changed nothing.
  void check_kept_views();
  void relayout(Window& w);
  void want_redraw(Window& w);
  // What a widget asked of the shell, applied to its window.
  void apply(Window& w, const Shell& shell, bool redraw_pass);
  // Takes the focus from every field of the window but the one that took it.
  void keep_focus_only(Window& w, operation::Focusable& taker);
  // Shows the cursor shape the widget under the pointer asks for.
  void update_cursor(Window& w);
  void refresh_subscriptions();
  void notify_listeners(WindowId id, const Event& e, Status status);
  std::shared_ptr<Emitter> make_emitter(Sink sink, std::function<void()> done);
  void reschedule();
  void fail(RunError error);

  Program program_;
  Backend& backend_;
  const Clock& clock_;
  std::map<WindowId, Window> windows_;
  std::vector<WindowId> order_;
  std::uint64_t next_window_ = 1;
  std::size_t in_flight_ = 0;
  std::deque<std::any> pending_;
  bool processing_ = false;
  std::unordered_map<std::uint64_t, Running> subscriptions_;
  std::vector<Delay> delays_;
  std::deque<Asked> asked_;
  std::optional<RunError> failure_;
  bool exited_ = false;
  std::function<void(const std::string&)> unchanged_check_;

 public:
  // Work handed to the UI thread from any thread. Shared with the emitters
  // of running tasks, which may outlive the runtime.
  struct PostQueue {
    std::mutex mutex;
    std::vector<std::function<void()>> items;
    Backend* backend = nullptr;  // cleared when the runtime goes
    void post(std::function<void()> f) {
      std::lock_guard lock(mutex);
      if (!backend) return;
      items.push_back(std::move(f));
      backend->wake();
    }
  };

 private:
  std::shared_ptr<PostQueue> posted_ = std::make_shared<PostQueue>();
};

}  // namespace tk::detail
