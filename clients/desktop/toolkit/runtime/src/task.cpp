// Task trees, subscriptions' recipes and the commands that build on them.

#include "tk/task.hpp"

#include "tk/operation.hpp"
#include "tk/subscription.hpp"
#include "tk/window.hpp"

namespace tk {

// Sets the flag before any callback runs, so a callback that calls abort again returns at the
// first check. The list is moved out first: each callback runs at most once, and one that adds to
// on_abort does not disturb the loop.
void AbortHandle::abort() const {
  if (state_->aborted) return;
  state_->aborted = true;
  auto callbacks = std::move(state_->on_abort);
  for (auto& f : callbacks) f();
}

namespace detail {

namespace {
// Base of the builders below. units counts the Ready, Start and Effect leaves under a node, 1 for
// each and 0 for None; a builder that wraps other tasks must pass on their sum.
std::shared_ptr<TaskNode> node(TaskNode::Kind kind, std::size_t units) {
  auto n = std::make_shared<TaskNode>();
  n->kind = kind;
  n->units = units;
  return n;
}
}  // namespace

// Every caller gets the same node, so it must not be altered through the pointer; unchanged_node
// keeps a separate marked one for this reason.
TaskPtr none_node() {
  static const TaskPtr none = node(TaskNode::Kind::None, 0);
  return none;
}

TaskPtr ready_node(std::any value) {
  auto n = node(TaskNode::Kind::Ready, 1);
  n->value = std::move(value);
  return n;
}

TaskPtr start_node(Start start) {
  auto n = node(TaskNode::Kind::Start, 1);
  n->start = std::move(start);
  return n;
}

TaskPtr effect_node(Action action) {
  auto n = node(TaskNode::Kind::Effect, 1);
  n->action = std::move(action);
  return n;
}

// Nested batches are spliced in and None parts left out. One level of splicing is enough, as a
// batch built here is already flat. Given None, a Ready and a batch of two Effects, the result has
// units 0 + 1 + 2 = 3 and three parts. An empty list gives a batch with no parts and no units.
TaskPtr batch_node(std::vector<TaskPtr> parts) {
  std::vector<TaskPtr> flat;
  std::size_t units = 0;
  // An empty batch does not count as unchanged. Otherwise every part must carry the mark, dropped
  // None parts included, so one plain none_node() among marked tasks clears it.
  bool unchanged = !parts.empty();
  for (auto& p : parts) {
    units += p->units;
    unchanged = unchanged && p->unchanged;
    if (p->kind == TaskNode::Kind::Batch) {
      flat.insert(flat.end(), p->parts.begin(), p->parts.end());
    } else if (p->kind != TaskNode::Kind::None) {
      flat.push_back(std::move(p));
    }
  }
  auto n = node(TaskNode::Kind::Batch, units);
  n->parts = std::move(flat);
  n->unchanged = unchanged;
  return n;
}

// The unchanged mark is not taken over from the two halves: a chain of marked tasks is unmarked
// until unchanged_node is applied to the chain itself.
TaskPtr chain_node(TaskPtr first, TaskPtr second) {
  auto n = node(TaskNode::Kind::Chain, first->units + second->units);
  n->parts = {std::move(first), std::move(second)};
  return n;
}

TaskPtr map_node(TaskPtr inner, std::function<std::any(std::any&&)> fn) {
  auto n = node(TaskNode::Kind::Map, inner->units);
  // Read before the next line moves inner away. Mapping the output does not alter whether the
  // update changed anything, so the mark passes through.
  n->unchanged = inner->unchanged;
  n->parts = {std::move(inner)};
  n->map = std::move(fn);
  return n;
}

// Counts only the units of inner, because the task that fn returns does not exist until inner has
// given a value. The unchanged mark is not carried over either.
TaskPtr then_node(TaskPtr inner, std::function<TaskPtr(std::any&&)> fn) {
  auto n = node(TaskNode::Kind::Then, inner->units);
  n->parts = {std::move(inner)};
  n->then = std::move(fn);
  return n;
}

// The node shares its state with the AbortHandle, so an abort through the handle is seen by
// whoever holds the node.
TaskPtr abortable_node(TaskPtr inner, std::shared_ptr<AbortHandle::State> state) {
  auto n = node(TaskNode::Kind::Abortable, inner->units);
  n->parts = {std::move(inner)};
  n->abort = std::move(state);
  return n;
}

// Marks a task without touching the node passed in, which others may hold: a marked task comes
// back as it is, None becomes one shared marked node, and anything else is copied. The copy is
// shallow, so its parts are shared with the original and keep their own marks.
TaskPtr unchanged_node(TaskPtr task) {
  if (task->unchanged) return task;
  if (task->kind == TaskNode::Kind::None) {
    static const TaskPtr kept = [] {
      auto n = node(TaskNode::Kind::None, 0);
      n->unchanged = true;
      return n;
    }();
    return kept;
  }
  auto n = std::make_shared<TaskNode>(*task);
  n->unchanged = true;
  return n;
}

// Lists the actions that can be read off the tree without running it. The second half of a chain
// and whatever a Then will produce are left out, and Ready and Start nodes add nothing. The
// pointers lead into the nodes, so they hold only while the task lives.
std::vector<const Action*> visible_actions(const TaskPtr& task) {
  std::vector<const Action*> out;
  // A lambda cannot name itself, so it is handed to itself as self in order to recurse.
  auto walk = [&](auto&& self, const TaskNode& n) -> void {
    switch (n.kind) {
      case TaskNode::Kind::Effect: out.push_back(&n.action); break;
      case TaskNode::Kind::Chain: self(self, *n.parts.front()); break;
      case TaskNode::Kind::Batch:
      case TaskNode::Kind::Map:
      case TaskNode::Kind::Then:
      case TaskNode::Kind::Abortable:
        for (auto& p : n.parts) self(self, *p);
        break;
      default: break;
    }
  };
  walk(walk, *task);
  return out;
}

// Folds one value into an identity; the arithmetic wraps at 64 bits. For a given seed, different
// values always give different results, since adding, xor and multiplying by an odd number can
// each be undone. The order of mixing matters: mapping by a then b is not the same identity as b
// then a.
std::uint64_t mix_identity(std::uint64_t seed, std::uint64_t value) {
  seed ^= value + 0x9e3779b97f4a7c15ull + (seed << 12) + (seed >> 4);
  return seed * 0xff51afd7ed558ccdull;
}

// Works on a copy, so the recipe given keeps its own identity and map. Mapping by a and then b
// gives the identity mix(mix(id, a), b) and a function that applies a first.
RecipePtr with_map(const RecipePtr& r, std::uint64_t map_identity, std::function<std::any(std::any&&)> fn) {
  auto out = std::make_shared<Recipe>(*r);
  out->identity = mix_identity(r->identity, map_identity);
  if (r->map) {
    out->map = [first = r->map, second = std::move(fn)](std::any&& v) -> std::any {
      std::any mid = first(std::move(v));
      // An item the first map dropped must stop here: second would try to cast an empty any to its
      // message type and throw.
      return mid.has_value() ? second(std::move(mid)) : std::any();
    };
  } else {
    out->map = std::move(fn);
  }
  return out;
}

namespace {
std::shared_ptr<Recipe> listener_recipe(std::uint64_t identity,
                                        std::function<std::any(const Event&, Status, WindowId)> f) {
  auto r = std::make_shared<Recipe>();
  r->kind = Recipe::Kind::Listener;
  r->identity = identity;
  r->listen = std::move(f);
  return r;
}
}  // namespace

// The 1 here and the 2 in listener keep the two apart: the same filter function given to
// window::listen_with and event::listen_with would otherwise have one identity and pass for a
// single subscription. The element type is nominal, as listen_with takes only the recipes and
// wraps them as its own result type.
Subscription<std::pair<WindowId, WindowEvent>> window_events_with(
    std::uint64_t identity, std::function<std::any(const Event&, Status, WindowId)> listen) {
  return Subscription<std::pair<WindowId, WindowEvent>>({listener_recipe(mix_identity(identity, 1), std::move(listen))});
}

Subscription<Event> listener(std::uint64_t identity, std::function<std::any(const Event&, Status, WindowId)> listen) {
  return Subscription<Event>({listener_recipe(mix_identity(identity, 2), std::move(listen))});
}

}  // namespace detail

namespace time {
Task<Instant> delay(std::chrono::nanoseconds duration) {
  return Task<Instant>(detail::effect_node(DelayCommand{duration}));
}
// The identity comes from the period in nanoseconds, so every(1s) and every(1000ms) both count
// 1,000,000,000 and are the same timer. Mapping them with different functions tells them apart.
Subscription<Instant> every(std::chrono::nanoseconds period) {
  auto r = std::make_shared<detail::Recipe>();
  r->kind = detail::Recipe::Kind::Timer;
  r->period = period;
  r->identity = detail::mix_identity(0x7117e5, static_cast<std::uint64_t>(period.count()));
  return Subscription<Instant>({std::move(r)});
}
}  // namespace time

namespace clipboard {
Task<Nothing> write(std::string text) {
  return Task<Nothing>(detail::effect_node(ClipboardCommand{ClipboardCommand::Kind::Write, std::move(text), std::nullopt}));
}
Task<std::optional<std::string>> read() {
  return Task<std::optional<std::string>>(detail::effect_node(ClipboardCommand{ClipboardCommand::Kind::Read, {}, std::nullopt}));
}
Task<tl::expected<void, ClipboardError>> write_image(Image image) {
  return Task<tl::expected<void, ClipboardError>>(
      detail::effect_node(ClipboardCommand{ClipboardCommand::Kind::WriteImage, {}, std::move(image)}));
}
}  // namespace clipboard

Task<Nothing> exit() { return Task<Nothing>(detail::effect_node(ExitCommand{})); }

namespace widget {
// Takes a maker and not an operation, because an Operation has a single owner while the command
// can be copied. The maker runs later than this call, so the helpers below capture their ids and
// arguments by value.
Task<Nothing> operate(std::function<std::unique_ptr<Operation>()> make) {
  return Task<Nothing>(detail::effect_node(WidgetCommand{std::move(make)}));
}
Task<Nothing> focus(std::string id) {
  return operate([id = std::move(id)] { return operation::focus(id); });
}
Task<Nothing> select_all(std::string id) {
  return operate([id = std::move(id)] { return operation::select_all(id); });
}
Task<Nothing> move_cursor_to_end(std::string id) {
  return operate([id = std::move(id)] { return operation::move_cursor_to_end(id); });
}
Task<Nothing> snap_to(std::string id, float x, float y) {
  return operate([id = std::move(id), x, y] { return operation::snap_to(id, {x, y}); });
}
Task<Nothing> scroll_to(std::string id, float x, float y) {
  return operate([id = std::move(id), x, y] { return operation::scroll_to(id, {x, y}); });
}
Task<Nothing> scroll_to_row(std::string id, ElementKey key, Alignment align) {
  return operate([id = std::move(id), key, align] { return operation::scroll_to_row(id, key, align); });
}
Task<Nothing> scroll_into_view(std::string id, std::string target) {
  return operate([id = std::move(id), target = std::move(target)] { return operation::scroll_into_view(id, target); });
}
}  // namespace widget

Task<std::variant<Allocation, AllocationError>> allocate_image(Image image) {
  return Task<std::variant<Allocation, AllocationError>>(detail::effect_node(AllocateCommand{std::move(image)}));
}

namespace window {

namespace {
using Op = Command::Op;
// Issues a window command; set fills in its arguments.
template <class T, class F = void (*)(Command&)>
Task<T> issue(Op op, WindowId id, F set = [](Command&) {}) {
  // Filled in while still mutable, then shared as const, so copies of the action refer to one
  // command. T only labels the output: nothing here checks it against op, so pairs such as GetSize
  // with Size must match what the code answering the command puts in its any.
  auto c = std::make_shared<Command>();
  c->op = op;
  c->id = id;
  set(*c);
  return Task<T>(tk::detail::effect_node(std::shared_ptr<const Command>(std::move(c))));
}
// The identity is used as given, so each source below needs a number of its own; two with the same
// number would be taken for one subscription.
std::shared_ptr<detail::Recipe> window_recipe(std::uint64_t id, std::function<std::any(const Event&, Status, WindowId)> f) {
  auto r = std::make_shared<detail::Recipe>();
  r->kind = detail::Recipe::Kind::Listener;
  r->identity = id;
  r->listen = std::move(f);
  return r;
}
}  // namespace

std::optional<Icon> Icon::from_rgba(std::vector<std::uint8_t> rgba, std::uint32_t width, std::uint32_t height) {
  // A zero side is refused explicitly, as an empty vector would pass the size test. Widening comes
  // before the multiplication: in 32 bits 65536 x 65536 would wrap to 0. A 16 x 16 icon needs
  // exactly 1024 bytes.
  if (width == 0 || height == 0 || rgba.size() != std::size_t(width) * height * 4) return std::nullopt;
  return Icon{width, height, std::make_shared<const std::vector<std::uint8_t>>(std::move(rgba))};
}

// No window exists yet, so the command carries a default id and the new one arrives as the task's
// output. Capturing by reference works here and in the setters below because issue calls the
// lambda before it returns.
Task<WindowId> open(Settings settings) {
  return issue<WindowId>(Op::Open, {}, [&](Command& c) { c.settings = std::move(settings); });
}
Task<Nothing> close(WindowId id) { return issue<Nothing>(Op::Close, id); }
Task<Nothing> set_mode(WindowId id, Mode mode) {
  return issue<Nothing>(Op::SetMode, id, [&](Command& c) { c.mode = mode; });
}
Task<Mode> get_mode(WindowId id) { return issue<Mode>(Op::GetMode, id); }
Task<Nothing> maximize(WindowId id, bool maximized) {
  return issue<Nothing>(Op::Maximize, id, [&](Command& c) { c.flag = maximized; });
}
Task<Nothing> toggle_maximize(WindowId id) { return issue<Nothing>(Op::ToggleMaximize, id); }
Task<bool> is_maximized(WindowId id) { return issue<bool>(Op::IsMaximized, id); }
Task<Nothing> minimize(WindowId id, bool minimized) {
  return issue<Nothing>(Op::Minimize, id, [&](Command& c) { c.flag = minimized; });
}
Task<std::optional<bool>> is_minimized(WindowId id) { return issue<std::optional<bool>>(Op::IsMinimized, id); }
Task<Nothing> drag(WindowId id) { return issue<Nothing>(Op::Drag, id); }
Task<Nothing> drag_resize(WindowId id, Direction direction) {
  return issue<Nothing>(Op::DragResize, id, [&](Command& c) { c.direction = direction; });
}
Task<Nothing> resize(WindowId id, Size size) {
  return issue<Nothing>(Op::Resize, id, [&](Command& c) { c.size = size; });
}
Task<Nothing> move_to(WindowId id, Point position) {
  return issue<Nothing>(Op::Move, id, [&](Command& c) { c.point = position; });
}
Task<Size> get_size(WindowId id) { return issue<Size>(Op::GetSize, id); }
Task<Point> get_position(WindowId id) { return issue<Point>(Op::GetPosition, id); }
Task<Nothing> gain_focus(WindowId id) { return issue<Nothing>(Op::GainFocus, id); }
Task<Nothing> set_level(WindowId id, Level level) {
  return issue<Nothing>(Op::SetLevel, id, [&](Command& c) { c.level = level; });
}
Task<Nothing> set_icon(WindowId id, Icon icon) {
  return issue<Nothing>(Op::SetIcon, id, [&](Command& c) { c.icon = std::move(icon); });
}
Task<Nothing> enable_mouse_passthrough(WindowId id) {
  return issue<Nothing>(Op::MousePassthrough, id, [](Command& c) { c.flag = true; });
}
// Sends the same op as enabling but leaves flag untouched, so it relies on Command starting with
// flag false.
Task<Nothing> disable_mouse_passthrough(WindowId id) { return issue<Nothing>(Op::MousePassthrough, id); }
Task<std::optional<WindowId>> get_oldest() { return issue<std::optional<WindowId>>(Op::GetOldest, {}); }
Task<std::optional<WindowId>> get_latest() { return issue<std::optional<WindowId>>(Op::GetLatest, {}); }

// The identity is fixed, so all unmapped uses are one subscription; map mixes in its function and
// makes a distinct one.
Subscription<Instant> frames() {
  auto r = std::make_shared<detail::Recipe>();
  r->kind = detail::Recipe::Kind::Frames;
  r->identity = 0xf7a3e5;
  return Subscription<Instant>({std::move(r)});
}

// Listeners are offered every event; the empty any returned for the others drops them before they
// become messages. The next two work alike.
Subscription<WindowId> close_requests() {
  return Subscription<WindowId>({window_recipe(0xc105e1, [](const Event& e, Status, WindowId id) -> std::any {
    return window_event_as<window_event::CloseRequested>(e) ? std::any(id) : std::any();
  })});
}
Subscription<WindowId> close_events() {
  return Subscription<WindowId>({window_recipe(0xc105e2, [](const Event& e, Status, WindowId id) -> std::any {
    return window_event_as<window_event::Closed>(e) ? std::any(id) : std::any();
  })});
}
Subscription<std::pair<WindowId, Size>> resize_events() {
  return Subscription<std::pair<WindowId, Size>>(
      {window_recipe(0x5123e1, [](const Event& e, Status, WindowId id) -> std::any {
        auto* r = window_event_as<window_event::Resized>(e);
        return r ? std::any(std::pair{id, r->size}) : std::any();
      })});
}
Subscription<std::pair<WindowId, WindowEvent>> events() {
  return Subscription<std::pair<WindowId, WindowEvent>>(
      {window_recipe(0xe7e175, [](const Event& e, Status, WindowId id) -> std::any {
        auto* w = std::get_if<WindowEvent>(&e);
        // Redraw requests are held back because each would become a message, and the update it
        // causes may ask for another redraw. window::listen_with has no such check of its own.
        if (!w || std::holds_alternative<window_event::RedrawRequested>(*w)) return {};
        return std::any(std::pair{id, *w});
      })});
}

}  // namespace window

}  // namespace tk
