#include "runtime.hpp"

#include <atomic>
#include <cmath>
#include <mutex>
#include <set>
#include <utility>

#include "tk/window.hpp"

namespace tk {

namespace {
class SystemClock final : public Clock {
 public:
  Instant now() const override { return std::chrono::steady_clock::now(); }
};
}  // namespace

Clock& system_clock() {
  static SystemClock c;
  return c;
}

}  // namespace tk

namespace tk::detail {

namespace {

constexpr auto double_click_interval = std::chrono::milliseconds(400);

// Hands a running task's outputs to the UI thread.
class PostingEmitter final : public Emitter, public std::enable_shared_from_this<PostingEmitter> {
 public:
  PostingEmitter(std::shared_ptr<Runtime::PostQueue> queue, std::function<void(std::any)> out,
                 std::function<void()> done)
      : queue_(std::move(queue)), out_(std::move(out)), done_(std::move(done)) {}

  void deliver(std::any value) override {
    if (closed_) return;
    auto self = shared_from_this();
    post([self, v = std::move(value)]() mutable {
      if (!self->stopped_) self->out_(std::move(v));
    });
  }
  void finish() override {
    if (closed_.exchange(true)) return;
    run_closers();
    auto self = shared_from_this();
    post([self] { self->complete(); });
  }
  bool is_closed() const override { return closed_; }
  void on_close(std::function<void()> f) override {
    {
      std::lock_guard guard(closers_lock_);
      if (!closed_) {
        closers_.push_back(std::move(f));
        return;
      }
    }
    f();
  }
  // Called on the UI thread when the task is aborted or its subscription dropped.
  void stop() {
    stopped_ = true;
    closed_ = true;
    run_closers();
    complete();
  }

 private:
  void post(std::function<void()> f) { queue_->post(std::move(f)); }
  // closed_ is set before the lock is taken, so a closer added meanwhile
  // either lands here or runs at once.
  void run_closers() {
    std::vector<std::function<void()>> closers;
    {
      std::lock_guard guard(closers_lock_);
      closers.swap(closers_);
    }
    for (auto& f : closers) f();
  }
  void complete() {
    if (completed_) return;
    completed_ = true;
    if (done_) done_();
  }
  std::shared_ptr<Runtime::PostQueue> queue_;
  std::function<void(std::any)> out_;
  std::function<void()> done_;
  std::atomic<bool> closed_{false};
  std::atomic<bool> stopped_{false};
  std::mutex closers_lock_;
  std::vector<std::function<void()>> closers_;
  bool completed_ = false;
};

}  // namespace

namespace {

// Trees that began to show overlays of their own or to take redraws since
// the window's interests were last gathered (made while laid out, say) are
// gathered into their ancestors before the overlays are looked for and
// before an event is routed.
void settle_marks(Runtime::Window& w) {
  if (w.marks_gathered == Tree::trees_marked()) return;
  // Only trees made or laid out since the last time can hold new marks.
  w.tree.gather_touched(w.touched_since);
  w.touched_since = Tree::advance_touches();
  w.marks_gathered = Tree::trees_marked();
}

// The overlays of a window, lowest first: the root's, then any overlay each
// of them opens in turn. Gathered once per event and once per frame.
// Only subtrees that want Interest::Overlay are walked: the window's tree
// must hold every tree made or diffed into showing an overlay of its own
// (settle_marks).
struct Overlays {
  std::vector<std::unique_ptr<Overlay>> items;

  explicit Overlays(Runtime::Window& w) : Overlays((settle_marks(w), w.root), w.tree, w.theme, w.size) {}
  Overlays(const ElementBase& root, Tree& tree, const Theme& theme, Size size) {
    if (!root || !tree.wants(Tree::Interest::Overlay)) return;
    LayoutContext ctx{theme};
    auto next = root.widget().overlay(tree, Layout(tree), Rect{0, 0, size.width, size.height});
    while (next && items.size() < 8) {
      next->layout(ctx, size);
      auto nested = next->overlay();
      items.push_back(std::move(next));
      next = std::move(nested);
    }
  }
  // The cursor as the layers under overlay i see it (i = size() for the base).
  Cursor cursor_below(std::size_t i, std::optional<Point> at) const {
    for (std::size_t k = i; k < items.size(); ++k)
      if (at && items[k]->is_over(*at)) return Cursor::unavailable();
    return Cursor{at};
  }
};

// Lays a window's root out in its size; the root always spans the window.
void lay_out(const ElementBase& root, Tree& tree, const Theme& theme, Size size) {
  if (!root) return;
  const Size s = layout_child(root, tree, Limits{{0, 0}, size}, LayoutContext{theme});
  tree.set_size({std::max(s.width, size.width), std::max(s.height, size.height)});
}

// Records a window's frame: the root, what floats over it, and its overlays.
void record(DisplayList& frame, const ElementBase& root, Tree& tree, const Theme& theme, const Appearance& appearance,
            Size size, std::optional<Point> cursor) {
  frame.clear();
  frame.note(appearance.background);
  if (!root) return;
  Rect viewport{0, 0, size.width, size.height};
  InheritedStyle style{appearance.text_color};
  Overlays overlays(root, tree, theme, size);  // the caller settled the tree's overlays
  root.widget().draw(tree, frame, theme, style, Layout(tree), overlays.cursor_below(0, cursor), viewport);
  frame.flush_deferred();  // floating content, under the overlays
  for (std::size_t i = 0; i < overlays.items.size(); ++i) {
    overlays.items[i]->draw(frame, theme, style, overlays.cursor_below(i + 1, cursor));
    frame.flush_deferred();
  }
}

// Where two recordings of a window part.
std::string first_difference(const DisplayList& kept, const DisplayList& fresh) {
  const auto& a = kept.extents();
  const auto& b = fresh.extents();
  std::size_t i = 0;
  while (i < a.size() && i < b.size() && a[i].hash == b[i].hash) ++i;
  auto at = [](const draw::Extent& e) {
    return "(" + std::to_string(int(e.drawn.x)) + ", " + std::to_string(int(e.drawn.y)) + ", " +
           std::to_string(int(e.drawn.width)) + " × " + std::to_string(int(e.drawn.height)) + ")";
  };
  if (i < a.size() && i < b.size())
    return "drawing command " + std::to_string(i) + " differs: kept at " + at(a[i]) + ", fresh at " + at(b[i]);
  if (a.size() != b.size())
    return "the kept drawing has " + std::to_string(a.size()) + " commands, a fresh one " + std::to_string(b.size());
  return "the background differs";
}

}  // namespace

Runtime::Runtime(Program program, Backend& backend, const Clock& clock)
    : program_(std::move(program)), backend_(backend), clock_(clock) {
  posted_->backend = &backend;
}

Runtime::~Runtime() {
  for (auto& [id, r] : subscriptions_)
    if (r.emitter) static_cast<PostingEmitter&>(*r.emitter).stop();
  std::lock_guard lock(posted_->mutex);
  posted_->backend = nullptr;
  posted_->items.clear();
}

void Runtime::fail(RunError error) {
  if (!failure_) failure_ = std::move(error);
  backend_.exit();
}

void Runtime::start() {
  TaskPtr boot = program_.boot();
  execute(boot, Sink{[this](std::any m) { enqueue(std::move(m)); }, {}}, [] {});
  refresh_subscriptions();
  process();
}

// ---- messages, views and subscriptions ----

void Runtime::enqueue(std::any message) { pending_.push_back(std::move(message)); }

void Runtime::deliver(std::any message) {
  enqueue(std::move(message));
  process();
}

void Runtime::process() {
  if (processing_) return;
  processing_ = true;
  // The pointer is moved again once: a layer that comes or goes with that
  // move waits for the next event (hover never chases itself).
  bool moved_again = false;
  // Every pending message first (and those their tasks answer at once),
  // then one rebuild, one layout and one redraw request per window, then
  // the widget operations the updates asked for: an update that shows a
  // field and focuses it finds the field there.
  while ((!pending_.empty() || !asked_.empty()) && !exited_) {
    // Updates that all say they changed nothing leave the windows and the
    // subscriptions as they are.
    bool updated = false, changed = false;
    while (!pending_.empty() && !exited_) {
      std::any m = std::move(pending_.front());
      pending_.pop_front();
      TaskPtr task = program_.update(std::move(m));
      updated = true;
      changed = changed || !task->unchanged;
      execute(task, Sink{[this](std::any out) { enqueue(std::move(out)); }, {}}, [] {});
    }
    if (exited_) break;
    if (changed) {
      rebuild();
      // Listeners that subscriptions add or drop may enqueue more.
      refresh_subscriptions();
    } else if (updated && unchanged_check_) {
      check_kept_views();
    }
    run_asked_operations();
    if (!moved_again) moved_again = move_pointers_again();
  }
  processing_ = false;
  reschedule();
}

void Runtime::rebuild() {
  for (WindowId id : order_) {
    auto it = windows_.find(id);
    if (it == windows_.end()) continue;
    Window& w = it->second;
    // Menus and drop-downs shown over the window, as layers are.
    const std::size_t overlays = w.cursor ? Overlays(w).items.size() : 0;
    w.root = program_.view(id);
    const std::uint64_t layers = Tree::layers_moved();
    w.tree.diff(w.root);
    std::string title = program_.title(id);
    if (title != w.title) {
      w.title = title;
      backend_.set_title(id, title);
    }
    w.theme = program_.theme(id);
    Appearance look = program_.style(w.theme);
    // A new background lies under everything.
    if (!(look.background == w.appearance.background)) w.lost = true;
    w.appearance = look;
    relayout(w);
    if (w.cursor && (Tree::layers_moved() != layers || Overlays(w).items.size() != overlays)) w.hover_stale = true;
    // The cursor shape is looked for under the pointer anyway: what lies
    // there says at once whether the layout moved it under the pointer or
    // away, which costs no walk of its own.
    const std::uint64_t moved = Tree::hovers_moved(), kept = Tree::hovers_kept();
    update_cursor(w);
    if (w.cursor && (Tree::hovers_moved() != moved || Tree::hovers_kept() - kept < w.hovers_kept)) w.hover_stale = true;
    want_redraw(w);
  }
}

bool Runtime::move_pointers_again() {
  bool moved = false;
  for (WindowId id : std::vector<WindowId>(order_)) {
    auto it = windows_.find(id);
    if (it == windows_.end() || !std::exchange(it->second.hover_stale, false) || !it->second.cursor) continue;
    // What the moves publish is handled by the processing under way.
    dispatch(id, MouseEvent{CursorMoved{*it->second.cursor}});
    moved = true;
  }
  return moved;
}

void Runtime::check_unchanged_updates(std::function<void(const std::string&)> report) {
  unchanged_check_ = std::move(report);
}

void Runtime::check_kept_views() {
  for (WindowId id : order_) {
    auto it = windows_.find(id);
    if (it == windows_.end()) continue;
    Window& w = it->second;
    std::string what;
    if (const std::string title = program_.title(id); title != w.title)
      what += "the title is \"" + w.title + "\", a fresh one \"" + title + "\"; ";
    const Theme theme = program_.theme(id);
    const Appearance look = program_.style(theme);
    if (!(look.background == w.appearance.background) || !(look.text_color == w.appearance.text_color))
      what += "the window's style differs; ";
    // A fresh view in a copy of the kept tree (the same hover, focus and
    // scroll offsets), laid out and drawn beside the kept one.
    const ElementBase fresh = program_.view(id);
    Tree copy = w.tree;
    copy.diff(fresh);
    lay_out(fresh, copy, theme, w.size);
    copy.gather();
    settle_marks(w);
    DisplayList kept, now;
    record(kept, w.root, w.tree, w.theme, w.appearance, w.size, w.cursor);
    record(now, fresh, copy, theme, look, w.size, w.cursor);
    if (kept.fingerprint() != now.fingerprint()) what += first_difference(kept, now);
    if (!what.empty())
      unchanged_check_("an update said it changed nothing, but window " + std::to_string(id.value) +
                       " would show otherwise: " + what);
  }
  std::set<std::uint64_t> wanted, running;
  for (const RecipePtr& r : program_.subscription()) wanted.insert(r->identity);
  for (const auto& [identity, r] : subscriptions_) running.insert(identity);
  if (wanted != running) unchanged_check_("an update said it changed nothing, but its subscriptions differ");
}

void Runtime::update_cursor(Window& w) {
  if (!w.root) return;
  Overlays overlays(w);
  Interaction it = Interaction::None;
  for (std::size_t i = overlays.items.size(); i-- > 0 && it == Interaction::None;)
    it = overlays.items[i]->mouse_interaction(overlays.cursor_below(i + 1, w.cursor));
  if (it == Interaction::None)
    it = w.root.widget().mouse_interaction(w.tree, Layout(w.tree), overlays.cursor_below(0, w.cursor),
                                           Rect{0, 0, w.size.width, w.size.height});
  if (it != w.interaction) {
    w.interaction = it;
    backend_.set_cursor(w.id, it);
  }
}

void Runtime::relayout(Window& w) { lay_out(w.root, w.tree, w.theme, w.size); }

void Runtime::want_redraw(Window& w) {
  w.changed();
  backend_.request_redraw(w.id);
}

void Runtime::apply(Window& w, const Shell& shell, bool redraw_pass) {
  if (shell.layout_invalidated()) {
    relayout(w);
    w.changed();
  }
  if (shell.redraw_requested()) want_redraw(w);
  if (auto at = shell.redraw_requested_at()) {
    if (!w.redraw_at || *at < *w.redraw_at) w.redraw_at = at;
  }
  // The input method follows what the focused field said at the last redraw.
  if (redraw_pass && shell.input_method() != w.input_method) {
    w.input_method = shell.input_method();
    backend_.set_input_method(w.id, w.input_method);
  }
}

void Runtime::refresh_subscriptions() {
  std::vector<RecipePtr> recipes = program_.subscription();
  std::unordered_map<std::uint64_t, Running> next;
  Instant now = clock_.now();
  for (auto& r : recipes) {
    if (next.count(r->identity)) continue;
    auto old = subscriptions_.find(r->identity);
    if (old != subscriptions_.end()) {
      Running keep = std::move(old->second);
      subscriptions_.erase(old);
      keep.recipe = r;
      next.emplace(r->identity, std::move(keep));
      continue;
    }
    Running run{r, now + r->period, nullptr};
    if (r->kind == Recipe::Kind::Stream) {
      auto map = r->map;
      run.emitter = make_emitter(Sink{[this, map](std::any v) {
                                        if (map) v = map(std::move(v));
                                        if (v.has_value()) enqueue(std::move(v));
                                        process();
                                      },
                                      {}},
                                 nullptr);
      r->start(run.emitter);
    }
    next.emplace(r->identity, std::move(run));
  }
  for (auto& [id, gone] : subscriptions_)
    if (gone.emitter) static_cast<PostingEmitter&>(*gone.emitter).stop();
  subscriptions_ = std::move(next);
  if (frames_wanted())
    for (auto& [id, w] : windows_) want_redraw(w);
}

bool Runtime::frames_wanted() const {
  for (auto& [id, r] : subscriptions_)
    if (r.recipe->kind == Recipe::Kind::Frames) return true;
  return false;
}

void Runtime::notify_listeners(WindowId id, const Event& e, Status status) {
  std::vector<RecipePtr> listeners;
  for (auto& [key, r] : subscriptions_)
    if (r.recipe->kind == Recipe::Kind::Listener) listeners.push_back(r.recipe);
  for (auto& r : listeners) {
    std::any v = r->listen(e, status, id);
    if (v.has_value() && r->map) v = r->map(std::move(v));
    if (v.has_value()) enqueue(std::move(v));
  }
}

// ---- tasks ----

bool Runtime::Sink::aborted() const {
  for (auto& a : aborts)
    if (a->aborted) return true;
  return false;
}

std::shared_ptr<Emitter> Runtime::make_emitter(Sink sink, std::function<void()> done) {
  auto e = std::make_shared<PostingEmitter>(
      posted_,
      [sink](std::any v) {
        if (!sink.aborted()) sink.out(std::move(v));
      },
      std::move(done));
  for (auto& a : sink.aborts) a->on_abort.push_back([w = std::weak_ptr<PostingEmitter>(e)] {
    if (auto e = w.lock()) e->stop();
  });
  return e;
}

void Runtime::execute(const TaskPtr& node, Sink sink, std::function<void()> done) {
  if (sink.aborted()) return done();
  using K = TaskNode::Kind;
  switch (node->kind) {
    case K::None: return done();
    case K::Ready:
      sink.out(node->value);
      return done();
    case K::Effect: return perform(node->action, sink, std::move(done));
    case K::Start: {
      ++in_flight_;
      auto e = make_emitter(sink, [this, done = std::move(done)] {
        --in_flight_;
        done();
        process();
      });
      node->start(e);
      return;
    }
    case K::Batch: {
      if (node->parts.empty()) return done();
      auto left = std::make_shared<std::size_t>(node->parts.size());
      auto finish = [left, done] {
        if (--*left == 0) done();
      };
      for (auto& p : node->parts) execute(p, sink, finish);
      return;
    }
    case K::Chain: {
      TaskPtr second = node->parts[1];
      return execute(node->parts[0], sink, [this, second, sink, done] { execute(second, sink, done); });
    }
    case K::Map: {
      Sink mapped{[out = sink.out, fn = node->map](std::any v) {
                    std::any r = fn(std::move(v));
                    if (r.has_value()) out(std::move(r));
                  },
                  sink.aborts};
      return execute(node->parts[0], std::move(mapped), std::move(done));
    }
    case K::Then: {
      auto left = std::make_shared<std::size_t>(1);
      auto finish = [left, done] {
        if (--*left == 0) done();
      };
      Sink spawning{[this, sink, fn = node->then, left, finish](std::any v) {
                      ++*left;
                      execute(fn(std::move(v)), sink, finish);
                    },
                    sink.aborts};
      return execute(node->parts[0], std::move(spawning), finish);
    }
    case K::Abortable: {
      Sink guarded = sink;
      guarded.aborts.push_back(node->abort);
      return execute(node->parts[0], std::move(guarded), std::move(done));
    }
  }
}

void Runtime::perform(const Action& action, const Sink& sink, std::function<void()> done) {
  auto answer = [&](std::any v) {
    if (v.has_value() && !sink.aborted()) sink.out(std::move(v));
  };
  if (auto* w = std::get_if<std::shared_ptr<const window::Command>>(&action)) {
    answer(window_command(**w));
  } else if (auto* op = std::get_if<WidgetCommand>(&action)) {
    // Run once the views show what the updates so far made (every caller
    // of a task's execution processes afterwards).
    asked_.push_back({*op, sink, std::move(done)});
    return;
  } else if (auto* c = std::get_if<ClipboardCommand>(&action)) {
    using Written = tl::expected<void, ClipboardError>;
    switch (c->kind) {
      case ClipboardCommand::Kind::Write: backend_.clipboard_write(c->text); break;
      case ClipboardCommand::Kind::Read: answer(std::any(backend_.clipboard_read())); break;
      case ClipboardCommand::Kind::WriteImage:
        answer(std::any(backend_.clipboard_write_image(*c->image)
                            ? Written()
                            : Written(tl::make_unexpected(ClipboardError::Undecodable))));
        break;
    }
  } else if (std::get_if<ExitCommand>(&action)) {
    exited_ = true;
    backend_.exit();
  } else if (auto* d = std::get_if<DelayCommand>(&action)) {
    delays_.push_back({clock_.now() + d->duration, [this, sink, done] {
                         if (!sink.aborted()) sink.out(std::any(clock_.now()));
                         done();
                       }});
    reschedule();
    return;
  } else if (auto* a = std::get_if<AllocateCommand>(&action)) {
    auto pin = backend_.allocate(a->image);
    if (pin) {
      answer(std::any(std::variant<Allocation, AllocationError>(
          Allocation(std::move(pin), a->image.id(), a->image.dimensions().value_or(Size{})))));
    } else {
      answer(std::any(std::variant<Allocation, AllocationError>(AllocationError::Undecodable)));
    }
  }
  done();
}

std::any Runtime::window_command(const window::Command& c) {
  using Op = window::Command::Op;
  switch (c.op) {
    case Op::Open: {
      WindowId id{next_window_++};
      if (auto error = backend_.open(id, c.settings)) {
        fail({RunError::Kind::Graphics, *error});
        return {};
      }
      Window& w = windows_[id];
      w.id = id;
      w.size = c.settings.size;
      order_.push_back(id);
      rebuild();
      notify_listeners(id, WindowEvent{window_event::Opened{c.settings.position.at, c.settings.size}},
                       Status::Ignored);
      return std::any(id);
    }
    case Op::Close: {
      if (!windows_.count(c.id)) return {};
      backend_.close(c.id);
      windows_.erase(c.id);
      std::erase(order_, c.id);
      notify_listeners(c.id, WindowEvent{window_event::Closed{}}, Status::Ignored);
      return {};
    }
    case Op::GetOldest:
      return std::any(order_.empty() ? std::optional<WindowId>() : std::optional<WindowId>(order_.front()));
    case Op::GetLatest:
      return std::any(order_.empty() ? std::optional<WindowId>() : std::optional<WindowId>(order_.back()));
    default:
      if (!windows_.count(c.id)) return {};
      return backend_.command(c.id, c);
  }
}

void Runtime::operate_window(WindowId id, Operation& op) {
  auto it = windows_.find(id);
  if (it == windows_.end() || !it->second.root) return;
  Window& w = it->second;
  w.root.widget().operate(w.tree, Layout(w.tree), op);
  {
    Overlays overlays(w);
    for (auto& o : overlays.items) o->operate(op);
  }
  // Operations move the focus.
  w.tree.gather();
  // Operations move scroll offsets and carets: lay out again (cheap where
  // nothing changed) and draw.
  relayout(w);
  want_redraw(w);
}

void Runtime::run_asked_operations() {
  // Operations that these answer or chain on wait for the next round.
  std::deque<Asked> now = std::exchange(asked_, {});
  for (Asked& a : now) {
    if (exited_) return;
    if (!a.sink.aborted()) {
      auto operation = a.command.make();
      std::any v = operate(*operation);
      if (v.has_value() && !a.sink.aborted()) a.sink.out(std::move(v));
    }
    a.done();
  }
}

void Runtime::keep_focus_only(Window& w, operation::Focusable& taker) {
  // Fields before the one pressed never saw the press (it stopped there).
  class Others final : public Operation {
   public:
    explicit Others(const operation::Focusable& keep) : keep_(keep) {}
    void focusable(operation::Focusable& state, const std::string*) override {
      if (&state != &keep_ && state.is_focused()) state.unfocus();
    }

   private:
    const operation::Focusable& keep_;
  } others(taker);
  w.root.widget().operate(w.tree, Layout(w.tree), others);
  Overlays overlays(w);
  for (auto& o : overlays.items) o->operate(others);
  w.tree.gather();
}

std::any Runtime::operate(Operation& op) {
  for (WindowId id : order_) operate_window(id, op);
  return op.finish();
}

// ---- events ----

Status Runtime::dispatch(WindowId id, Event event) {
  auto it = windows_.find(id);
  if (it == windows_.end()) return Status::Ignored;
  Window& w = it->second;
  Instant now = clock_.now();

  if (auto* moved = mouse_event<CursorMoved>(event)) w.cursor = moved->position;
  if (mouse_event<CursorLeft>(event)) w.cursor.reset();
  if (auto* press = std::get_if<MouseEvent>(&event); press && std::holds_alternative<ButtonPressed>(*press)) {
    auto& b = std::get<ButtonPressed>(*press);
    Point at = w.cursor.value_or(Point{});
    bool near = std::abs(at.x - w.last_press_at.x) < 4 && std::abs(at.y - w.last_press_at.y) < 4;
    bool second = b.button == MouseButton::Left && !w.last_was_double && near &&
                  w.last_press != Instant{} && now - w.last_press <= double_click_interval;
    if (b.button == MouseButton::Left) {
      w.last_press = now;
      w.last_press_at = at;
      w.last_was_double = second;
    }
    b.clicks = second ? 2 : 1;
  }
  if (auto* k = std::get_if<KeyboardEvent>(&event)) {
    std::visit([&](const auto& e) { w.modifiers = e.modifiers; }, *k);
  }
  if (auto* resized = window_event_as<window_event::Resized>(event)) {
    w.size = resized->size;
    w.lost = true;
    relayout(w);
    want_redraw(w);
  }
  const bool redraw_pass = window_event_as<window_event::RedrawRequested>(event) != nullptr;
  if (redraw_pass) w.redraw_at.reset();
  // Any other event may change what a widget shows.
  else w.changed();

  std::size_t overlays_shown = 0;
  std::vector<std::any> published;
  Shell shell([&](std::any m) { published.push_back(std::move(m)); }, now);
  shell.read_clipboard = [this] { return backend_.clipboard_read(); };
  shell.write_clipboard = [this](std::string t) { backend_.clipboard_write(t); };
  Status status = Status::Ignored;
  if (w.root) {
    Rect viewport{0, 0, w.size.width, w.size.height};
    // The top overlay first, down to the content; a captured event stops.
    Overlays overlays(w);
    overlays_shown = overlays.items.size();
    for (std::size_t i = overlays.items.size(); i-- > 0 && status == Status::Ignored && !shell.is_event_captured();)
      status = overlays.items[i]->update(event, overlays.cursor_below(i + 1, w.cursor), shell);
    if (status == Status::Ignored && !shell.is_event_captured())
      status = w.root.widget().update(w.tree, event, Layout(w.tree), overlays.cursor_below(0, w.cursor), shell,
                                      viewport);
    status = merge(status, shell.event_status());
    // A field that took the focus is the only one with it.
    if (operation::Focusable* taker = shell.focus_taker()) keep_focus_only(w, *taker);
    // An overlay's content lives in the tree of the widget that shows it,
    // which routing may have kept the event from.
    if (shell.interests_changed()) {
      if (overlays.items.empty()) w.tree.gather_routed();
      else w.tree.gather();
    }
    apply(w, shell, redraw_pass);
    const bool mouse = std::holds_alternative<MouseEvent>(event);
    if (mouse) want_redraw(w);
    const std::uint64_t kept = Tree::hovers_kept();
    if (mouse || shell.layout_invalidated()) update_cursor(w);
    // What the pointer hovers where it now stands, for the layouts to come.
    if (mouse_event<CursorMoved>(event) || mouse_event<CursorLeft>(event)) w.hovers_kept = Tree::hovers_kept() - kept;
  }
  for (auto& m : published) enqueue(std::move(m));
  notify_listeners(id, event, status);
  // A drop-down's options or a menu that the event closed under the cursor
  // uncover what lies beneath it.
  const bool uncovered = overlays_shown > 0 && w.cursor && !mouse_event<CursorMoved>(event) &&
                         Overlays(w).items.size() < overlays_shown;
  if (uncovered) w.hover_stale = true;
  process();
  if (uncovered && !processing_) move_pointers_again();
  // What lies under a cursor that stayed put changed with the scroll: hover
  // follows, and a hovered row scrolled out of view sees the cursor leave.
  if (mouse_event<WheelScrolled>(event) && status == Status::Captured) {
    auto again = windows_.find(id);
    if (again != windows_.end() && again->second.cursor) dispatch(id, MouseEvent{CursorMoved{*again->second.cursor}});
  }
  return status;
}

// ---- drawing ----

// How long a frame waits for its pictures (Backend::ready) at most: a
// copy that comes later than a few frames is not worth a window that
// stands still, as while a picture is zoomed by many wheel turns.
constexpr auto longest_hold = std::chrono::milliseconds(100);

void Runtime::redraw(WindowId id) {
  auto it = windows_.find(id);
  if (it == windows_.end()) return;
  // Nothing changed since the last frame and nothing asked for one: the
  // window shows what it should.
  {
    Window& w = it->second;
    if (!w.lost && !w.redraw_wanted && !w.redraw_at && !frames_wanted()) return;
    w.redraw_wanted = false;
  }
  Instant now = clock_.now();
  // Widgets in view (and those that asked for this frame) get the redraw
  // first; programs get the frame's instant.
  dispatch(id, WindowEvent{window_event::RedrawRequested{now}});
  for (auto& [key, r] : subscriptions_)
    if (r.recipe->kind == Recipe::Kind::Frames) {
      std::any v(now);
      if (r.recipe->map) v = r.recipe->map(std::move(v));
      if (v.has_value()) enqueue(std::move(v));
    }
  process();

  it = windows_.find(id);
  if (it == windows_.end()) return;
  Window& w = it->second;
  DisplayList& frame = w.drawing;
  settle_marks(w);
  // A frame that waited for its pictures, with nothing changed since but
  // them, is shown as it was recorded: recording it again and comparing it
  // with the frame shown would give the same.
  const bool as_held = w.held_since && w.held_unchanged && !w.lost && !w.redraw_at;
  w.held_unchanged = false;
  if (!as_held) record(frame, w.root, w.tree, w.theme, w.appearance, w.size, w.cursor);
  if (w.lost || frame.fingerprint() != w.presented) {
    // Only what changed since the frame shown is drawn again.
    Damage damage = as_held                                        ? std::move(w.held_damage)
                    : w.lost || w.list.commands().empty() ? damage_everything(frame, w.size)
                                                          : damage_between(w.list, frame, w.size);
    // A frame whose pictures are still being made at their shown size waits
    // for them a while, the window showing the frame before; past that
    // while it is drawn, making them then.
    if (!damage.full && (!w.held_since || now - *w.held_since < longest_hold) && !backend_.ready(id, frame, damage)) {
      if (!w.held_since) w.held_since = now;
      w.held_damage = std::move(damage);
      w.held_unchanged = true;
      trim_text_cache();
      if (frames_wanted()) want_redraw(w);
      reschedule();
      return;
    }
    w.held_since.reset();
    w.damage = std::move(damage);
    w.presented = frame.fingerprint();
    w.lost = false;
    std::swap(w.list, frame);
    backend_.present(id, w.list, w.damage, w.appearance);
  }
  trim_text_cache();
  if (frames_wanted()) want_redraw(w);
  reschedule();
}

void Runtime::refresh(WindowId id) {
  if (auto it = windows_.find(id); it != windows_.end()) it->second.changed();
  redraw(id);
}

std::vector<WindowId> Runtime::redraws_due() const {
  std::vector<WindowId> out;
  Instant now = clock_.now();
  for (WindowId id : order_) {
    auto& w = windows_.at(id);
    if (w.redraw_at && *w.redraw_at <= now) out.push_back(id);
  }
  return out;
}

void Runtime::repaint_all() {
  for (auto& [id, w] : windows_) {
    w.lost = true;
    want_redraw(w);
  }
}

void Runtime::pictures_made() {
  // Only the pictures changed: a frame held for them stays as recorded.
  for (auto& [id, w] : windows_)
    if (w.held_since) {
      w.redraw_wanted = true;
      backend_.request_redraw(w.id);
    }
}

void Runtime::expose(WindowId id) {
  auto it = windows_.find(id);
  if (it == windows_.end()) return;
  it->second.lost = true;
  redraw(id);
}

// ---- timers and posted work ----

void Runtime::fire_timers() {
  Instant now = clock_.now();
  std::vector<Delay> due;
  for (auto it = delays_.begin(); it != delays_.end();) {
    if (it->due <= now) {
      due.push_back(std::move(*it));
      it = delays_.erase(it);
    } else {
      ++it;
    }
  }
  for (auto& d : due) d.fire();
  for (WindowId id : redraws_due()) {
    Window& w = windows_.at(id);
    w.redraw_at.reset();
    want_redraw(w);
  }
  for (auto& [key, r] : subscriptions_) {
    if (r.recipe->kind != Recipe::Kind::Timer || r.next_due > now) continue;
    // One tick, however many periods have passed: missed ticks are skipped.
    auto behind = (now - r.next_due) / r.recipe->period;
    r.next_due += r.recipe->period * (behind + 1);
    std::any v(now);
    if (r.recipe->map) v = r.recipe->map(std::move(v));
    if (v.has_value()) enqueue(std::move(v));
  }
  process();
}

void Runtime::reschedule() {
  std::optional<Instant> next;
  for (auto& d : delays_)
    if (!next || d.due < *next) next = d.due;
  for (auto& [key, r] : subscriptions_)
    if (r.recipe->kind == Recipe::Kind::Timer && (!next || r.next_due < *next)) next = r.next_due;
  for (auto& [id, w] : windows_)
    if (w.redraw_at && (!next || *w.redraw_at < *next)) next = w.redraw_at;
  backend_.schedule(next);
}

void Runtime::post(std::function<void()> f) { posted_->post(std::move(f)); }

void Runtime::drain_posted() {
  for (;;) {
    std::vector<std::function<void()>> batch;
    {
      std::lock_guard lock(posted_->mutex);
      batch.swap(posted_->items);
    }
    if (batch.empty()) break;
    for (auto& f : batch) f();
  }
  process();
}

const Runtime::Window* Runtime::window(WindowId id) const {
  auto it = windows_.find(id);
  return it == windows_.end() ? nullptr : &it->second;
}

std::vector<WindowId> Runtime::window_ids() const { return order_; }

}  // namespace tk::detail
