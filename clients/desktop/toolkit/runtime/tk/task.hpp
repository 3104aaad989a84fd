#pragma once
// Tasks: streams of runtime actions. An action is either an output (which
// becomes a message) or a command for the runtime (window, widget, clipboard,
// image, delay, exit). Mapping a task maps its outputs and lets commands pass
// through unchanged; a command's answer is an output of the task.

#include <any>
#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <tl/expected.hpp>
#include <type_traits>
#include <utility>
#include <variant>
#include <vector>

#include "tk/element_key.hpp"
#include "tk/event.hpp"
#include "tk/image.hpp"

namespace tk {

class Operation;

// The output type of tasks that answer nothing. Such a task converts to a
// task of any message type.
struct Nothing {};

namespace window {
struct Command;
}

struct WidgetCommand {
  std::function<std::unique_ptr<Operation>()> make;
};
struct ClipboardCommand {
  enum class Kind : std::uint8_t { Write, Read, WriteImage } kind = Kind::Write;
  std::string text;
  std::optional<Image> image;
};
struct ExitCommand {};
struct DelayCommand {
  std::chrono::nanoseconds duration{};
};
struct AllocateCommand {
  Image image;
};

using Action = std::variant<std::shared_ptr<const window::Command>, WidgetCommand, ClipboardCommand,
                            ExitCommand, DelayCommand, AllocateCommand>;

// Where a running task delivers its outputs. Safe to use from any thread.
class Emitter {
 public:
  virtual ~Emitter() = default;
  virtual void deliver(std::any value) = 0;
  virtual void finish() = 0;
  virtual bool is_closed() const = 0;
  // Runs `f` once when the emitter closes (at once if it has), on the thread
  // that closes it. One that never closes never runs it.
  virtual void on_close(std::function<void()> f) { (void)f; }
};

class AbortHandle {
 public:
  struct State {
    bool aborted = false;
    std::vector<std::function<void()>> on_abort;
  };
  AbortHandle() : state_(std::make_shared<State>()) {}
  // Stops the task: no further outputs reach the program. Call on the UI thread.
  void abort() const;
  bool is_aborted() const { return state_->aborted; }
  const std::shared_ptr<State>& state() const { return state_; }

 private:
  std::shared_ptr<State> state_;
};

namespace detail {

struct TaskNode;
using TaskPtr = std::shared_ptr<const TaskNode>;
using Start = std::function<void(std::shared_ptr<Emitter>)>;

struct TaskNode {
  enum class Kind : std::uint8_t { None, Ready, Start, Effect, Batch, Chain, Map, Then, Abortable };
  Kind kind = Kind::None;
  std::size_t units = 0;
  std::any value;
  Start start;
  Action action;
  std::vector<TaskPtr> parts;
  std::function<std::any(std::any&&)> map;
  std::function<TaskPtr(std::any&&)> then;
  std::shared_ptr<AbortHandle::State> abort;
  // The update that gave this task left what the program shows as it was.
  bool unchanged = false;
};

TaskPtr none_node();
TaskPtr ready_node(std::any value);
TaskPtr start_node(Start start);
TaskPtr effect_node(Action action);
TaskPtr batch_node(std::vector<TaskPtr> parts);
TaskPtr chain_node(TaskPtr first, TaskPtr second);
TaskPtr map_node(TaskPtr inner, std::function<std::any(std::any&&)> fn);
TaskPtr then_node(TaskPtr inner, std::function<TaskPtr(std::any&&)> fn);
TaskPtr abortable_node(TaskPtr inner, std::shared_ptr<AbortHandle::State> state);
TaskPtr unchanged_node(TaskPtr task);

// The commands a task issues before any output: what a test can look at
// without running it.
std::vector<const Action*> visible_actions(const TaskPtr& task);

}  // namespace detail

template <class M>
class Sender {
 public:
  explicit Sender(std::shared_ptr<Emitter> e) : emitter_(std::move(e)) {}
  // False once the task was aborted or its subscription dropped.
  bool send(M value) const {
    if (emitter_->is_closed()) return false;
    emitter_->deliver(std::any(std::move(value)));
    return true;
  }
  void close() const { emitter_->finish(); }
  bool is_closed() const { return emitter_->is_closed(); }
  // For a stream that waits on something else: `f` runs once the task is
  // aborted or its subscription dropped, so it need not ask is_closed() by a timer.
  void on_close(std::function<void()> f) const { emitter_->on_close(std::move(f)); }

 private:
  std::shared_ptr<Emitter> emitter_;
};

template <class M>
class Task {
 public:
  using output_type = M;

  Task() : node_(detail::none_node()) {}
  explicit Task(detail::TaskPtr node) : node_(std::move(node)) {}
  template <class N>
    requires(std::is_same_v<N, Nothing> && !std::is_same_v<M, Nothing>)
  Task(const Task<N>& t) : node_(t.node()) {}

  static Task none() { return Task(); }
  static Task done(M value) { return Task(detail::ready_node(std::any(std::move(value)))); }
  // Runs the parts side by side; nested batches flatten.
  static Task batch(std::vector<Task> tasks) {
    std::vector<detail::TaskPtr> parts;
    parts.reserve(tasks.size());
    for (auto& t : tasks) parts.push_back(std::move(t.node_));
    return Task(detail::batch_node(std::move(parts)));
  }
  // A stream of many outputs: the builder runs on the UI thread and may hand
  // the sender to any thread.
  static Task run(std::function<void(Sender<M>)> builder) {
    return Task(detail::start_node(
        [b = std::move(builder)](std::shared_ptr<Emitter> e) { b(Sender<M>(std::move(e))); }));
  }

  // The next task starts once this one has ended. A task that answers
  // nothing can be followed by a task of any type.
  template <class N>
    requires(std::is_same_v<N, M> || std::is_same_v<M, Nothing>)
  Task<N> chain(Task<N> next) const {
    return Task<N>(detail::chain_node(node_, next.node()));
  }

  template <class F, class N = std::invoke_result_t<F, M>>
  Task<N> map(F f) const {
    return Task<N>(detail::map_node(node_, [f = std::move(f)](std::any&& v) -> std::any {
      return std::any(f(std::any_cast<M>(std::move(v))));
    }));
  }
  // Replaces every output by the task f returns, run in place.
  template <class F, class T = std::invoke_result_t<F, M>>
  T then(F f) const {
    return T(detail::then_node(node_, [f = std::move(f)](std::any&& v) -> detail::TaskPtr {
      return f(std::any_cast<M>(std::move(v))).node();
    }));
  }
  // Drops every output; commands still run.
  template <class N = Nothing>
  Task<N> discard() const {
    return Task<N>(detail::map_node(node_, [](std::any&&) { return std::any(); }));
  }
  std::pair<Task, AbortHandle> abortable() const {
    AbortHandle h;
    return {Task(detail::abortable_node(node_, h.state())), h};
  }

  // Says that the update returning this task left everything the program's
  // view, title, theme, style and subscription read as it was: the runtime
  // then keeps the windows' elements, layout and drawing and the
  // subscriptions as they stand (the task still runs). Only an update that
  // knows it changed nothing says so; in doubt, return the task unmarked.
  // Mapping and discarding keep the mark; a batch has it when all its parts do.
  Task unchanged() const { return Task(detail::unchanged_node(node_)); }
  bool is_unchanged() const { return node_->unchanged; }

  // How many units of work the task holds: batches and chains add up their
  // parts, mapping keeps the count, an empty task counts none.
  std::size_t units() const { return node_->units; }
  std::vector<const Action*> actions() const { return detail::visible_actions(node_); }
  const detail::TaskPtr& node() const { return node_; }

 private:
  template <class>
  friend class Task;
  detail::TaskPtr node_;
};

namespace time {
// Answers the instant once the duration has passed on the runtime's clock.
Task<Instant> delay(std::chrono::nanoseconds duration);
}  // namespace time

enum class ClipboardError : std::uint8_t { Undecodable };

namespace clipboard {
Task<Nothing> write(std::string text);
Task<std::optional<std::string>> read();
// Puts the picture on the clipboard in place of what was there; answers
// why not when it cannot be decoded (a light copy whose pixels are gone,
// damaged bytes).
Task<tl::expected<void, ClipboardError>> write_image(Image image);
}  // namespace clipboard

Task<Nothing> exit();

namespace widget {
// Runs an operation over every window's widgets; answers nothing.
Task<Nothing> operate(std::function<std::unique_ptr<Operation>()> make);
Task<Nothing> focus(std::string id);
Task<Nothing> select_all(std::string id);
Task<Nothing> move_cursor_to_end(std::string id);
Task<Nothing> snap_to(std::string id, float x, float y);
Task<Nothing> scroll_to(std::string id, float x, float y);
// Brings the row with the key of the virtual list with the id into view.
Task<Nothing> scroll_to_row(std::string id, ElementKey key, Alignment align = Alignment::Start);
// Scrolls the scrollable with the id by the least that shows its widget with
// the target id.
Task<Nothing> scroll_into_view(std::string id, std::string target);
// Runs a program's own operation and answers what its finish() returns.
template <class T>
Task<T> custom(std::function<std::unique_ptr<Operation>()> make) {
  return Task<T>(detail::effect_node(WidgetCommand{std::move(make)}));
}
}  // namespace widget

// Keeps the image decoded (and uploaded, with the rich renderer) while the
// allocation lives. Answers the allocation or why it failed.
Task<std::variant<Allocation, AllocationError>> allocate_image(Image image);

}  // namespace tk
