// The runtime: tasks, subscriptions, windows, event routing and capture,
// state kept across rebuilds, widget operations and the custom-widget interface.

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include <QPromise>

#include "tk/future.hpp"
#include "tk/operation.hpp"
#include "tk/testing.hpp"
#include "tk/widgets.hpp"

namespace {

using namespace tk;
using namespace std::chrono_literals;
using Msg = std::string;

// The model shared by the test programs. `mode` and `key` are what a test's view and subscriptions
// read to decide what to show or listen to, so a message changes the window or the timers only by
// way of these fields. Boot makes a fresh one, so a harness starts with mode 0 and key "a".
struct State {
  int mode = 0;
  std::string key = "a";
  std::vector<Msg> seen;
};

// The parts of a program that a test wants to supply. A function left out stays empty, and
// `program` checks for that before each call. Designated initializers must keep the order of
// declaration, so tests name `on`, then `view`, then `subs`.
struct Spec {
  std::function<Task<Msg>(State&, const Msg&)> on;
  std::function<Element<Msg>(State&, WindowId)> view;
  std::function<Subscription<Msg>(const State&)> subs;
  bool open_window = true;
};

// Builds an application from a spec by copying each function into the closure that calls it, so
// the spec may die when this returns. Whatever a test's own lambdas capture by reference must
// still outlive the harness that holds the application.
Application<State, Msg> program(Spec spec) {
  Application<State, Msg> app;
  app.boot = [open = spec.open_window] {
    Task<Msg> t;
    // The window's id is discarded so that opening it adds no message to the lists that tests
    // compare. With `open_window` false the task stays empty, has 0 units and starts nothing.
    if (open) t = window::open({}).discard<Msg>();
    return std::pair{State{}, t};
  };
  app.update = [on = spec.on](State& s, Msg m) {
    // The message is logged before the handler runs, so a handler that looks at `seen` finds the
    // current message last in it.
    s.seen.push_back(m);
    return on ? on(s, m) : Task<Msg>();
  };
  app.view = [view = spec.view](State& s, WindowId id) {
    return view ? view(s, id) : Element<Msg>(text("empty"));
  };
  app.subscription = [subs = spec.subs](const State& s) { return subs ? subs(s) : Subscription<Msg>(); };
  return app;
}

// Sends a message into the program from outside, through a task.
struct Poke {
  // The delay answers with an instant, which is dropped for the message. Under the harness the
  // delay follows the harness's clock: after(50ms, "fast") arrives once `advance` has passed 50
  // ms.
  static Task<Msg> after(std::chrono::milliseconds d, Msg m) {
    return time::delay(d).map([m](Instant) { return m; });
  }
};

// ---- tasks ----

TEST(Tasks, UnitCountsAddUpAndSurviveMapping) {
  // An empty task counts 0 and a finished one 1. The batch below adds up to 1 + 0 + (1 + 1) = 3,
  // and chaining one more task gives 4. Mapping or discarding changes the answers, not the amount
  // of work, so the count stays 3.
  EXPECT_EQ(Task<Msg>().units(), 0u);
  EXPECT_EQ(Task<Msg>::done("a").units(), 1u);
  auto batch = Task<Msg>::batch({Task<Msg>::done("a"), Task<Msg>(),
                                 Task<Msg>::batch({Task<Msg>::done("b"), Task<Msg>::done("c")})});
  EXPECT_EQ(batch.units(), 3u);
  EXPECT_EQ(batch.chain(Task<Msg>::done("d")).units(), 4u);
  EXPECT_EQ(batch.map([](Msg m) { return m.size(); }).units(), 3u);
  EXPECT_EQ(batch.discard().units(), 3u);
  // The empty task leaves no part behind either: the three parts are a, b and c.
  EXPECT_EQ(batch.node()->parts.size(), 3u);  // nested batches flatten
}

// Looks at a mapped window query twice: first as a value, where the command must still be found
// inside the task although its answer is now a string, then in a running program, where the answer
// must come back through the mapping.
TEST(Tasks, MappingKeepsCommandsVisibleAndMapsTheirAnswers) {
  auto t = window::is_maximized(WindowId{1}).map([](bool b) { return Msg(b ? "max" : "normal"); });
  auto actions = t.actions();
  ASSERT_EQ(actions.size(), 1u);
  // The action is a variant, and get_if gives null for any other alternative, so the pointer has
  // to be checked before it is dereferenced twice below.
  auto* cmd = std::get_if<std::shared_ptr<const window::Command>>(actions[0]);
  ASSERT_TRUE(cmd);
  EXPECT_EQ((*cmd)->op, window::Command::Op::IsMaximized);

  tk::testing::Harness h2(program({.on = [](State&, const Msg& m) -> Task<Msg> {
                                 if (m == "go")
                                   return window::get_oldest().then([](std::optional<WindowId> id) {
                                     // The chain asks for the state only after the maximize is
                                     // done, which is why the answer is "max". The mapping covers
                                     // the whole chain, yet one message arrives, since maximizing
                                     // gives no answer of its own. The id can be dereferenced
                                     // because the click came from an open window.
                                     return window::maximize(*id, true).chain(window::is_maximized(*id)).map(
                                         [](bool b) { return Msg(b ? "max" : "normal"); });
                                   });
                                 return {};
                               },
                               .view = [](State&, WindowId) -> Element<Msg> {
                                 return button<Msg>(text("go")).on_press("go");
                               }}));
  ASSERT_TRUE(h2.click_text("go"));
  EXPECT_EQ(h2.take<Msg>(), (std::vector<Msg>{"go", "max"}));
  EXPECT_TRUE(h2.is_maximized(h2.main()));
}

TEST(Tasks, ChainWaitsBatchRunsSideBySideAbortStops) {
  // Declared before the harness because the update function captures it by reference, and locals
  // are destroyed in reverse order.
  AbortHandle abort;
  tk::testing::Harness h(program({.on = [&](State&, const Msg& m) -> Task<Msg> {
                                if (m == "start") {
                                  // Splits the work into a task for the runtime and a handle that
                                  // stays outside it. The handle is stored in the test's local so
                                  // that the abort can come after the update has returned.
                                  auto [aborted, handle] = Poke::after(30ms, "never").abortable();
                                  abort = handle;
                                  return Task<Msg>::batch({
                                      Poke::after(100ms, "slow").chain(Task<Msg>::done("after slow")),
                                      Poke::after(50ms, "fast"),
                                      aborted,
                                  });
                                }
                                return {};
                              },
                              .view = [](State&, WindowId) -> Element<Msg> {
                                return button<Msg>(text("start")).on_press("start");
                              }}));
  // Drops whatever was logged so far, so that the lists compared below begin with the click.
  h.take_messages();
  ASSERT_TRUE(h.click_text("start"));
  // No time has passed on the harness's clock yet, so the 30 ms delay is stopped while it is still
  // waiting.
  abort.abort();
  h.advance(49ms);
  // 49 ms is past the 30 ms of "never" and 1 ms short of "fast", so this checks both the abort and
  // the waiting. Taking the messages also empties the log, so the next list holds only newer ones.
  EXPECT_EQ(h.take<Msg>(), (std::vector<Msg>{"start"}));
  h.advance(60ms);
  // The clock now stands at 49 + 60 = 109 ms, past both 50 and 100. "after slow" has no delay of
  // its own and follows in the same advance, but only once "slow" is done.
  EXPECT_EQ(h.take<Msg>(), (std::vector<Msg>{"fast", "slow", "after slow"}));
}

TEST(Tasks, AbortingAStreamClosesItsSender) {
  // The sender exists only once the runtime starts the stream, so the slot is empty until then. It
  // is shared because the stream's function is copied into the task and has to fill the same slot
  // that the test reads.
  auto sender = std::make_shared<std::optional<Sender<Msg>>>();
  auto told = std::make_shared<int>(0);  // how often the stream heard it was closed
  AbortHandle handle;
  tk::testing::Harness h(program({.on = [&](State&, const Msg& m) -> Task<Msg> {
                                if (m == "go") {
                                  // The function returns at once but the stream stays open: a copy
                                  // of the sender is kept outside, and sending through it works
                                  // until the stream is aborted.
                                  auto [task, abort] = Task<Msg>::run([sender, told](Sender<Msg> tx) {
                                                         tx.send("first");
                                                         tx.on_close([told] { ++*told; });
                                                         *sender = tx;
                                                       }).abortable();
                                  handle = abort;
                                  return task;
                                }
                                if (m == "stop") handle.abort();
                                return {};
                              },
                              .view = [](State&, WindowId) -> Element<Msg> {
                                return row<Msg>({button<Msg>(text("go")).on_press("go"),
                                                 button<Msg>(text("stop")).on_press("stop")});
                              }}));
  h.take_messages();
  ASSERT_TRUE(h.click_text("go"));
  h.settle(std::chrono::milliseconds(0));
  ASSERT_TRUE(*sender);
  EXPECT_TRUE((*sender)->send("second"));
  h.settle(std::chrono::milliseconds(0));
  EXPECT_EQ(*told, 0);
  ASSERT_TRUE(h.click_text("stop"));
  // The click has run the update, and with it the abort, so the sender is already closed here with
  // no settling in between.
  EXPECT_TRUE((*sender)->is_closed());
  EXPECT_EQ(*told, 1) << "a stream waiting on something else hears of the abort at once";
  (*sender)->on_close([told] { *told += 10; });
  // The late callback adds 10 so that the total tells the two apart: 1 + 10 = 11, whereas a second
  // call of the first callback would have made it 12.
  EXPECT_EQ(*told, 11) << "one asked for after the close runs at once";
  EXPECT_FALSE((*sender)->send("third"));
  h.settle(std::chrono::milliseconds(0));
  EXPECT_EQ(h.take<Msg>(), (std::vector<Msg>{"go", "first", "second", "stop"}));
}

TEST(Tasks, StreamFromAnotherThreadArrivesInOrder) {
  tk::testing::Harness h(program({.on = [](State&, const Msg& m) -> Task<Msg> {
                                if (m != "go") return {};
                                return Task<Msg>::run([](Sender<Msg> tx) {
                                  // The thread holds its own copy of the sender, because the
                                  // function that was given it returns without waiting for the
                                  // thread.
                                  std::thread([tx] {
                                    for (int i = 0; i < 3; ++i) tx.send("item " + std::to_string(i));
                                    // Ends the stream explicitly; the return of the function above
                                    // does not, as the thread is still sending then.
                                    tx.close();
                                  }).detach();
                                });
                              },
                              .view = [](State&, WindowId) -> Element<Msg> {
                                return button<Msg>(text("go")).on_press("go");
                              }}));
  h.take_messages();
  ASSERT_TRUE(h.click_text("go"));
  // The items come from a real thread, so the harness is left to settle instead of having its
  // clock advanced.
  h.settle();
  EXPECT_EQ(h.take<Msg>(), (std::vector<Msg>{"go", "item 0", "item 1", "item 2"}));
}

// Answers n * 2 from a detached thread, so 21 gives 42 and 5 gives 10. The future must be taken
// before the promise is moved into the thread, since the local promise is empty afterwards.
QFuture<int> answer_on_a_worker(int n) {
  QPromise<int> promise;
  auto future = promise.future();
  // The lambda is mutable because starting, adding a result and finishing all change the promise
  // it owns. The result has to be added before `finish`, and a promise destroyed unfinished would
  // cancel its future.
  std::thread([p = std::move(promise), n]() mutable {
    p.start();
    p.addResult(n * 2);
    p.finish();
  }).detach();
  return future;
}

TEST(Tasks, FuturesAndLazyCoroutinesMapTheirResults) {
  std::atomic<int> started{0};
  tk::testing::Harness h(program({.on = [&](State&, const Msg& m) -> Task<Msg> {
                                if (m == "future")
                                  return perform(answer_on_a_worker(21), [](int v) { return "future " + std::to_string(v); });
                                if (m == "lazy") {
                                  // The task is given a function that makes the coroutine, not a
                                  // coroutine already made. That is what lets the check below find
                                  // `started` still at 0 inside the update that returns the task.
                                  auto t = perform_lazy<int>(
                                      std::function<QCoro::Task<int>()>([&]() -> QCoro::Task<int> {
                                        ++started;
                                        co_return co_await answer_on_a_worker(5);
                                      }),
                                      [](int v) { return "lazy " + std::to_string(v); });
                                  EXPECT_EQ(started, 0);  // nothing runs until the runtime starts the task
                                  return t;
                                }
                                return {};
                              },
                              .view = [](State&, WindowId) -> Element<Msg> {
                                return row<Msg>({button<Msg>(text("future")).on_press("future"),
                                                 button<Msg>(text("lazy")).on_press("lazy")});
                              }}));
  h.take_messages();
  ASSERT_TRUE(h.click_text("future"));
  ASSERT_TRUE(h.click_text("lazy"));
  h.settle();
  EXPECT_EQ(started, 1);
  auto got = h.take<Msg>();
  // Two workers race here, so the order in which their answers arrive is not fixed. Sorting makes
  // the comparison depend only on which messages came.
  std::sort(got.begin(), got.end());
  EXPECT_EQ(got, (std::vector<Msg>{"future", "future 42", "lazy", "lazy 10"}));
}

TEST(Tasks, ClipboardExitAndImageAllocation) {
  // Three bytes that decode to no picture, for the allocation that must fail. The one that must
  // succeed has 2 * 2 pixels of 4 bytes each, which is the 16 bytes it is given.
  std::vector<std::uint8_t> junk{1, 2, 3};
  tk::testing::Harness h(program({.on = [&](State&, const Msg& m) -> Task<Msg> {
                                if (m == "copy") return clipboard::write("copied text");
                                if (m == "alloc")
                                  return Task<Msg>::batch({
                                      allocate_image(Image::from_rgba(2, 2, std::vector<std::uint8_t>(16, 9)))
                                          .map([](auto r) { return Msg(r.index() == 0 ? "allocated" : "failed"); }),
                                      allocate_image(Image::from_bytes(junk)).map([](auto r) {
                                        // The answer is a variant with the success first, so index
                                        // 0 means the picture was allocated and any other index
                                        // means it was not.
                                        return Msg(r.index() == 0 ? "allocated" : "failed");
                                      }),
                                  });
                                if (m == "quit") return exit();
                                return {};
                              },
                              .view = [](State&, WindowId) -> Element<Msg> {
                                return row<Msg>({button<Msg>(text("copy")).on_press("copy"),
                                                 button<Msg>(text("alloc")).on_press("alloc"),
                                                 button<Msg>(text("quit")).on_press("quit")});
                              }}));
  ASSERT_TRUE(h.click_text("copy"));
  EXPECT_EQ(h.clipboard(), "copied text");
  h.take_messages();
  ASSERT_TRUE(h.click_text("alloc"));
  EXPECT_EQ(h.take<Msg>(), (std::vector<Msg>{"alloc", "allocated", "failed"}));
  EXPECT_FALSE(h.exited());
  ASSERT_TRUE(h.click_text("quit"));
  EXPECT_TRUE(h.exited());
}

// The undecodable picture is tried first, while the old text is still there, because only then can
// the test see that a refused write leaves the clipboard alone. The good picture then takes the
// text's place.
TEST(Tasks, APictureOnTheClipboardReplacesTheTextAndAnUndecodableOneIsRefused) {
  const Image picture = Image::from_rgba(2, 2, std::vector<std::uint8_t>(16, 200));
  const Image junk = Image::from_bytes({1, 2, 3});
  tk::testing::Harness h(program({.on = [&](State&, const Msg& m) -> Task<Msg> {
    auto told = [](tl::expected<void, ClipboardError> r) { return Msg(r ? "copied" : "refused"); };
    if (m == "picture") return clipboard::write_image(picture).map(told);
    if (m == "junk") return clipboard::write_image(junk).map(told);
    return {};
  }}));
  h.set_clipboard("old text");
  h.take_messages();
  // This program has no view of its own and so no button to click; the message is handed to it
  // directly.
  h.deliver(Msg("junk"));
  EXPECT_EQ(h.clipboard(), "old text");  // left as it was
  EXPECT_FALSE(h.clipboard_image());
  h.deliver(Msg("picture"));
  ASSERT_TRUE(h.clipboard_image());
  // Comparing ids shows that the clipboard holds the very picture that was written, not merely one
  // that looks the same.
  EXPECT_EQ(h.clipboard_image()->id(), picture.id());
  EXPECT_FALSE(h.clipboard());
  EXPECT_EQ(h.take<Msg>(), (std::vector<Msg>{"junk", "refused", "picture", "copied"}));
}

// ---- subscriptions ----

Msg tick_a(Instant) { return "a"; }
// Named functions give `map` the same pointer each time the subscriptions are worked out again.
// The pointer is part of what identifies a timer, so two timers of one second stay apart when one
// uses `tick_a` and the other `tick_b`.
Msg tick_b(Instant) { return "b"; }

// On the harness's clock: both timers tick at 1 s, b is dropped at 1.6 s, a ticks alone at 2 s, b
// is added again at that moment, and both tick at 3 s.
TEST(Subscriptions, TimersKeepTheirIdentityAcrossUpdates) {
  tk::testing::Harness h(program({.on = [](State& s, const Msg& m) -> Task<Msg> {
                                if (m == "toggle") s.mode ^= 1;
                                return {};
                              },
                              .view = [](State&, WindowId) -> Element<Msg> {
                                return button<Msg>(text("toggle")).on_press("toggle");
                              },
                              .subs = [](const State& s) {
                                // Two timers of one period, told apart by their mapping.
                                std::vector<Subscription<Msg>> v{time::every(1s).map(&tick_a)};
                                if (s.mode == 0) v.push_back(time::every(1s).map(&tick_b));
                                return Subscription<Msg>::batch(std::move(v));
                              }}));
  h.take_messages();
  h.advance(1s);
  auto first = h.take<Msg>();
  std::sort(first.begin(), first.end());
  EXPECT_EQ(first, (std::vector<Msg>{"a", "b"}));
  h.advance(600ms);
  ASSERT_TRUE(h.click_text("toggle"));  // drops b; a keeps running undisturbed
  h.advance(400ms);
  // 600 + 400 ms brings a to its second beat at 2 s. Had the update at 1.6 s restarted it, the
  // next tick would come at 2.6 s and be missing here.
  EXPECT_EQ(h.take<Msg>(), (std::vector<Msg>{"toggle", "a"}));
  ASSERT_TRUE(h.click_text("toggle"));  // b starts afresh: a full period from now
  h.advance(999ms);
  EXPECT_EQ(h.take<Msg>(), (std::vector<Msg>{"toggle"}));
  h.advance(1ms);
  auto both = h.take<Msg>();
  // Both ticks fall on the same instant, and the test does not depend on which of them is
  // delivered first.
  std::sort(both.begin(), both.end());
  EXPECT_EQ(both, (std::vector<Msg>{"a", "b"}));
}

TEST(Subscriptions, MissedTicksAreSkippedNotBurst) {
  tk::testing::Harness h(program({.subs = [](const State&) { return time::every(1s).map(&tick_a); }}));
  h.take_messages();
  // One leap over the beats at 1, 2 and 3 s must give a single tick. The next is due at 4 s, which
  // is 3500 + 499 + 1 ms. A timer that counted anew from the leap would wait until 4.5 s.
  h.jump(3500ms);
  EXPECT_EQ(h.take<Msg>().size(), 1u);
  h.advance(499ms);
  EXPECT_TRUE(h.take<Msg>().empty());
  h.advance(1ms);  // back on the original beat
  EXPECT_EQ(h.take<Msg>().size(), 1u);
}

// The stream's function below captures nothing and reports through these instead. They outlast a
// single run of the test, which is why it resets all three before it builds the program.
std::atomic<int> stream_starts{0};
std::atomic<int> stream_closings{0};
std::vector<std::shared_ptr<Sender<Msg>>> live_senders;

// The key is the stream's identity. "same" changes the state but not the key, so the stream goes
// on. "change" closes the stream of "a" and starts one for "b". "stop" empties the key, so there
// is no subscription left and the last stream closes.
TEST(Subscriptions, StreamsRestartOnlyWhenTheirKeyChanges) {
  stream_starts = 0;
  stream_closings = 0;
  live_senders.clear();
  tk::testing::Harness h(program({.on = [](State& s, const Msg& m) -> Task<Msg> {
                                if (m == "same") ++s.mode;
                                if (m == "change") s.key = "b";
                                if (m == "stop") s.key.clear();
                                return {};
                              },
                              .view = [](State&, WindowId) -> Element<Msg> {
                                return row<Msg>({button<Msg>(text("same")).on_press("same"),
                                                 button<Msg>(text("change")).on_press("change"),
                                                 button<Msg>(text("stop")).on_press("stop")});
                              },
                              .subs = [](const State& s) {
                                if (s.key.empty()) return Subscription<Msg>();
                                return Subscription<Msg>::run_with(s.key, [](const std::string& key, Sender<Msg> tx) {
                                  ++stream_starts;
                                  tx.on_close([] { ++stream_closings; });
                                  tx.send("hello " + key);
                                  // Senders are stored in the order the streams start, so index 0
                                  // belongs to key "a" and index 1 to key "b".
                                  live_senders.push_back(std::make_shared<Sender<Msg>>(tx));
                                });
                              }}));
  h.settle();
  EXPECT_EQ(stream_starts, 1);
  ASSERT_TRUE(h.click_text("same"));
  EXPECT_EQ(stream_starts, 1);
  ASSERT_TRUE(h.click_text("change"));
  h.settle();
  EXPECT_EQ(stream_starts, 2);
  EXPECT_TRUE(live_senders[0]->is_closed());  // the old stream was stopped
  EXPECT_EQ(stream_closings, 1);
  // Passes when `send` returned true, that is, when the stream for "b" is open and takes the
  // message.
  EXPECT_FALSE(live_senders[1]->send("late") == false);
  h.settle();
  ASSERT_TRUE(h.click_text("stop"));
  EXPECT_TRUE(live_senders[1]->is_closed());
  EXPECT_EQ(stream_closings, 2);
  EXPECT_FALSE(live_senders[1]->send("after stop"));
  // The log also holds the messages of the buttons, so each text is counted by itself instead of
  // comparing the whole list.
  auto seen = h.take<Msg>();
  EXPECT_EQ(std::count(seen.begin(), seen.end(), "hello a"), 1);
  EXPECT_EQ(std::count(seen.begin(), seen.end(), "hello b"), 1);
  EXPECT_EQ(std::count(seen.begin(), seen.end(), "late"), 1);
  EXPECT_EQ(std::count(seen.begin(), seen.end(), "after stop"), 0);
}

// Turns presses into messages and drops every other event by returning nothing. The status says
// whether a widget had captured the press by the time the listener was told, and the id says in
// which window it happened.
std::optional<Msg> listen_presses(const Event& e, Status s, WindowId id) {
  if (!mouse_event<ButtonPressed>(e)) return std::nullopt;
  return Msg(s == Status::Captured ? "captured" : "ignored") + " in " + std::to_string(id.value);
}

TEST(Subscriptions, ListenersSeeCaptureStatusAndWindow) {
  tk::testing::Harness h(program({.view = [](State&, WindowId) -> Element<Msg> {
                                return column<Msg>({button<Msg>(text("press")).on_press("pressed"), text("plain")});
                              },
                              .subs = [](const State&) { return event::listen_with(&listen_presses); }}));
  h.take_messages();
  ASSERT_TRUE(h.click_text("press"));
  ASSERT_TRUE(h.click_text("plain"));
  // The button captures the press and publishes on the release.
  EXPECT_EQ(h.take<Msg>(), (std::vector<Msg>{"captured in 1", "pressed", "ignored in 1"}));
}

// Maps the three file events and drops all other window events by returning nothing.
std::optional<Msg> file_events(WindowId, const WindowEvent& e) {
  if (auto* f = std::get_if<window_event::FileHovered>(&e)) return "hovered " + f->path;
  if (auto* f = std::get_if<window_event::FileDropped>(&e)) return "dropped " + f->path;
  if (std::holds_alternative<window_event::FilesHoveredLeft>(e)) return Msg("left");
  return std::nullopt;
}

TEST(Subscriptions, WindowEventFiltersPassOnlyWhatTheyMap) {
  tk::testing::Harness h(program({.subs = [](const State&) { return window::listen_with(&file_events); }}));
  h.take_messages();
  // Files dragged over and away, then dropped: one event per file.
  h.hover_files(h.main(), {"/tmp/a.png", "/tmp/b.txt"});
  h.leave_files(h.main());
  // A window event that the filter does not map; no message for it may show up in the list below.
  h.resize(h.main(), {300, 300});
  // The leave ended the first drag, so the drop begins with the hover events once more before the
  // files are reported as dropped.
  h.drop_files(h.main(), {"/tmp/a.png", "/tmp/b.txt"});
  EXPECT_EQ(h.take<Msg>(), (std::vector<Msg>{"hovered /tmp/a.png", "hovered /tmp/b.txt", "left", "hovered /tmp/a.png",
                                             "hovered /tmp/b.txt", "dropped /tmp/a.png", "dropped /tmp/b.txt"}));
}

// ---- routing and capture ----

TEST(Routing, TopLayerFirstChildrenBeforeParents) {
  tk::testing::Harness h(program({.view = [](State&, WindowId) -> Element<Msg> {
    auto base = mouse_area<Msg>(container<Msg>(column<Msg>({
                                                   button<Msg>(text("inner")).on_press("button"),
                                                   text("bare"),
                                               }))
                                    .width(Length::fill())
                                    .height(Length::fill()))
                    .on_press("base");
    auto top = mouse_area<Msg>(space(Length::fixed(50), Length::fixed(50))).on_press("top");
    // The stack lists its layers from the bottom up. The container on top fills the window only to
    // place the small area in the corner. It captures nothing itself, so clicks elsewhere pass
    // through to the base layer.
    return stack<Msg>({base, container<Msg>(top).width(Length::fill()).height(Length::fill())
                                 .align_x(Alignment::End).align_y(Alignment::End)});
  }}));
  h.take_messages();
  ASSERT_TRUE(h.click_text("inner"));   // the button captures; the area below sees nothing
  ASSERT_TRUE(h.click_text("bare"));    // nothing captured it: the area gets it
  Size s = h.size(h.main());
  // Ten pixels in from the bottom right corner is inside the 50 x 50 area and also over the base
  // area, which fills the window. Both could take the press, and only "top" may be published.
  h.click({s.width - 10, s.height - 10});  // the top layer captures before the base
  EXPECT_EQ(h.take<Msg>(), (std::vector<Msg>{"button", "base", "top"}));
}

TEST(Routing, ACoveringLayerHidesTheCursorFromLayersBelow) {
  auto statuses = std::make_shared<std::vector<ButtonStatus>>();
  tk::testing::Harness h(program({.on = [](State& s, const Msg& m) -> Task<Msg> {
                                if (m == "under") s.mode = 1;
                                return {};
                              },
                              .view = [statuses](State& s, WindowId) -> Element<Msg> {
                                auto under = button<Msg>(space(Length::fixed(100), Length::fixed(100)))
                                                 .on_press("under")
                                                 .style([statuses](const Theme& t, ButtonStatus st) {
                                                   // The style function is told the button's status
                                                   // when it is asked for a look, so recording that
                                                   // status shows how the button was last drawn.
                                                   statuses->push_back(st);
                                                   return style::primary_button(t, st);
                                                 });
                                // The first click changes the mode and thereby puts the cover over
                                // the button. The pointer does not move, so a change of look can
                                // come only from the new layer.
                                if (s.mode == 0) return under;
                                auto cover =
                                    mouse_area<Msg>(space(Length::fixed(100), Length::fixed(100))).on_press("cover");
                                return stack<Msg>({under, cover});
                              }}));
  h.move_to({50, 50});
  h.frame();
  EXPECT_EQ(statuses->back(), ButtonStatus::Hovered);
  h.click({50, 50});  // now covered
  h.take_messages();
  // The style is asked for again only when something is drawn, so a frame is needed before the
  // last recorded status says anything about the covered button.
  h.frame();
  EXPECT_EQ(statuses->back(), ButtonStatus::Active);  // no hover look under the cover
  h.click({50, 50});
  EXPECT_EQ(h.take<Msg>(), std::vector<Msg>{"cover"});
}

TEST(Routing, MouseAreaEnterExitMoveDoubleClickAndScroll) {
  tk::testing::Harness h(program({.view = [](State&, WindowId) -> Element<Msg> {
    // The padding puts the area from 10 to 110 on both axes. Positions given to `on_move` count
    // from the area's own corner, so the pointer at x = 20 reports 10 and at x = 21 reports 11.
    // There is no handler for single presses, so those leave no message.
    return container<Msg>(mouse_area<Msg>(space(Length::fixed(100), Length::fixed(100)))
                              .on_enter("enter")
                              .on_exit("exit")
                              .on_double_click("double")
                              .on_move([](Point p) { return "move " + std::to_string(int(p.x)); })
                              .on_scroll([](ScrollDelta d) { return "scroll " + std::to_string(int(d.y)); })
                              .interaction(Interaction::Grab))
        .padding(10);
  }}));
  h.take_messages();
  h.move_to({20, 20});
  EXPECT_EQ(h.cursor_shape(h.main()), Interaction::Grab);
  h.click({20, 20});
  h.advance(300ms);
  h.click({21, 20});  // second press within the interval: a double click
  h.advance(500ms);
  h.click({21, 20});  // too late: a single click
  h.scroll({21, 20}, {ScrollDelta::Unit::Lines, 0, -3});
  h.advance(500ms);
  h.press(MouseButton::Left);
  // (200, 200) lies outside the area, so this move is reported as an exit and not as a move.
  h.move_to({200, 200});  // leaving with the button held still reports the exit
  EXPECT_EQ(h.take<Msg>(), (std::vector<Msg>{"enter", "move 10", "move 11", "double", "scroll -3", "exit"}));
  EXPECT_EQ(h.cursor_shape(h.main()), Interaction::None);
}

// ---- state, operations and the custom-widget interface ----

// A focusable probe, as programs write their own: keeps a focus flag (and
// says so to the runtime) and counts redraws it saw.
class Probe final : public Widget {
 public:
  // Lives in the widget tree and not in the widget, because the view makes new widget objects at
  // each rebuild. Being focusable is what lets the focus operation set the flag without knowing
  // this type.
  struct ProbeState final : operation::Focusable {
    bool focused = false;
    int redraws = 0;
    bool is_focused() const override { return focused; }
    void focus() override { focused = true; }
    void unfocus() override { focused = false; }
  };
  explicit Probe(std::string id) : id_(std::move(id)) {}
  Lengths size() const override { return {Length::fixed(40), Length::fixed(20)}; }
  Size layout(Tree&, const Limits& l, const LayoutContext&) const override {
    return l.resolve(size().width, size().height, {});
  }
  void draw(const Tree& tree, Painter& p, const Theme&, const InheritedStyle&, Layout layout, Cursor,
            const Rect&) const override {
    Color c = tree.state<ProbeState>().focused ? Color{0, 1, 0, 1} : Color{1, 0, 0, 1};
    p.fill_quad(Quad{layout.bounds()}, c);
  }
  // The tag, the initial state and each `tree.state<ProbeState>()` must name the same type.
  // `state` gives only the starting value; after that the tree keeps the changed one across
  // rebuilds.
  Tag tag() const override { return Tag::of<ProbeState>(); }
  std::any state() const override { return ProbeState{}; }
  // Points into the widget, so it is valid only while the widget lives. The id is what ties the
  // probe to its kept state when its place among its siblings changes.
  const std::string* id() const override { return &id_; }
  // Offers the probe to an operation twice, as something focusable and as raw state for operations
  // the program defines. The interest is set last because the operation may just have changed the
  // focus flag, and keys are routed by it.
  void operate(Tree& tree, Layout layout, Operation& op) const override {
    op.container(&id_, layout.bounds(), [&](Operation& o) {
      o.focusable(tree.state<ProbeState>(), &id_);
      o.custom(tree.raw_state(), &id_);
    });
    // Keys come down the path to the focused widget only.
    tree.set_interest(Tree::Interest::Focus, tree.state<ProbeState>().focused);
  }
  // Counts a redraw and still reports it as ignored. A key is captured only while the probe has
  // focus. The method is const, yet it can change the focus and count because they belong to the
  // tree.
  Status update(Tree& tree, const Event& e, Layout, Cursor, Shell& shell, const Rect&) const override {
    if (window_event_as<window_event::RedrawRequested>(e)) ++tree.state<ProbeState>().redraws;
    if (auto* k = keyboard_event<KeyPressed>(e); k && tree.state<ProbeState>().focused) {
      // The shell takes messages of any type, so the text is made a `Msg` first: a std::any gives
      // its value back only as the exact type that was put in.
      shell.publish(std::any(Msg("key for " + id_)));
      shell.capture_event();
      return Status::Captured;
    }
    return Status::Ignored;
  }

 private:
  std::string id_;
};

Element<Msg> probe(std::string id) { return Element<Msg>(std::make_shared<Probe>(std::move(id))); }

// A program-defined operation: answers how many redraws the probe saw.
class CountRedraws final : public Operation {
 public:
  explicit CountRedraws(std::string id) : id_(std::move(id)) {}
  void custom(std::any& state, const std::string* id) override {
    // The id is compared before the cast because other widgets may offer state of other types, and
    // the cast by reference throws on a mismatch. The id pointer may be null, hence the first
    // check.
    if (id && *id == id_) found_ = std::any_cast<Probe::ProbeState&>(state).redraws;
  }
  // The int matches the type asked for with `widget::custom<int>`. -1 means that no widget with
  // this id was met, which a count cannot be mistaken for.
  std::any finish() override { return found_.value_or(-1); }

 private:
  std::string id_;
  std::optional<int> found_;
};

TEST(Widgets, StateFollowsIdsAcrossRebuildsAndOperationsFindIt) {
  tk::testing::Harness h(program({.on = [](State& s, const Msg& m) -> Task<Msg> {
                                if (m == "focus b") return widget::focus("b");
                                if (m == "insert") s.mode = 1;
                                if (m == "count")
                                  return widget::custom<int>([] { return std::make_unique<CountRedraws>("b"); })
                                      .map([](int n) { return "redraws " + std::to_string(n); });
                                return {};
                              },
                              .view = [](State& s, WindowId) -> Element<Msg> {
                                std::vector<Element<Msg>> items;
                                // Goes in front so that both probes shift by one place. If state
                                // were matched by place, "a" would now take over the state of "b",
                                // and the next key would be answered with "key for a".
                                if (s.mode == 1) items.push_back(probe("new"));
                                items.push_back(probe("a"));
                                items.push_back(probe("b"));
                                items.push_back(button<Msg>(text("focus b")).on_press("focus b"));
                                items.push_back(button<Msg>(text("insert")).on_press("insert"));
                                items.push_back(button<Msg>(text("count")).on_press("count"));
                                return column<Msg>(items);
                              }}));
  h.take_messages();
  ASSERT_TRUE(h.click_text("focus b"));
  h.press_key(Key::character("x"), {}, "x");
  ASSERT_TRUE(h.click_text("insert"));  // a new sibling before both probes
  EXPECT_EQ(h.press_key(Key::character("y"), {}, "y"), Status::Captured);
  // These two frames are the redraws that the count of 2 stands for. They come after the rebuild,
  // so the operation has to find the state that "b" carried over.
  h.frame();
  h.frame();
  ASSERT_TRUE(h.click_text("count"));
  EXPECT_EQ(h.take<Msg>(),
            (std::vector<Msg>{"focus b", "key for b", "insert", "key for b", "count", "redraws 2"}));
  auto b = h.find_id("b");
  ASSERT_TRUE(b);
  // Each probe is 20 high and the column has no spacing: "new" takes 0 to 20 and "a" takes 20 to
  // 40, so "b" starts at 40 where it used to start at 20.
  EXPECT_EQ(b->y, 40);  // moved down by the new probe, focus and count kept
}

TEST(Widgets, MappedElementsPublishThroughTheirMapping) {
  tk::testing::Harness h(program({.view = [](State&, WindowId) -> Element<Msg> {
    // The child publishes ints and knows nothing of the parent's message type. Mapping it turns
    // the 7 into "child said 7" and lets it sit beside elements that publish strings.
    Element<int> child = button<int>(text("child")).on_press(7);
    return column<Msg>({child.map([](int n) { return "child said " + std::to_string(n); }),
                        button<Msg>(text("parent")).on_press("parent")});
  }}));
  h.take_messages();
  ASSERT_TRUE(h.click_text("child"));
  ASSERT_TRUE(h.click_text("parent"));
  EXPECT_EQ(h.take<Msg>(), (std::vector<Msg>{"child said 7", "parent"}));
}

// ---- windows ----

TEST(Windows, OperationsQueriesAndEvents) {
  // Filled in from inside the running program, and declared before the harness because the update
  // function refers to it.
  std::optional<window::NativeHandle> handle;
  tk::testing::Harness h(program({.on = [&](State& s, const Msg& m) -> Task<Msg> {
                                // Window ids count up from 1 in the order of opening: the window
                                // opened at boot is 1, and the one opened by this batch answers
                                // "opened 2".
                                WindowId main{1};
                                if (m == "ops")
                                  return Task<Msg>::batch({
                                      window::open({.size = {300, 200}, .decorations = false})
                                          .map([](WindowId id) { return "opened " + std::to_string(id.value); }),
                                      window::toggle_maximize(main),
                                      window::set_mode(main, window::Mode::Fullscreen),
                                      window::resize(main, {640, 480}),
                                      window::gain_focus(main),
                                      window::run_with_handle(main, [&](const window::NativeHandle& h) {
                                        // Copied out so that the test can look at the handle after
                                        // the task is done; the message only shows that the
                                        // callback ran.
                                        handle = h;
                                        return Msg("native");
                                      }),
                                  });
                                if (m == "query")
                                  return Task<Msg>::batch({
                                      window::get_latest().map(
                                          [](std::optional<WindowId> id) { return "latest " + std::to_string(id->value); }),
                                      window::get_mode(main).map([](window::Mode mode) {
                                        return Msg(mode == window::Mode::Fullscreen ? "fullscreen" : "other");
                                      }),
                                      window::is_minimized(main).map(
                                          [](std::optional<bool> b) { return Msg(b && !*b ? "not minimized" : "?"); }),
                                  });
                                return {};
                              },
                              .view = [](State&, WindowId) -> Element<Msg> {
                                return row<Msg>({button<Msg>(text("ops")).on_press("ops"),
                                                 button<Msg>(text("query")).on_press("query")});
                              },
                              .subs = [](const State&) {
                                return window::resize_events().map([](std::pair<WindowId, Size> e) {
                                  return "resized " + std::to_string(int(e.second.width));
                                });
                              }}));
  h.take_messages();
  ASSERT_TRUE(h.click_text("ops"));
  WindowId main = h.main();
  // The batch also made the window fullscreen. Being maximized is kept apart from the mode, so
  // both checks hold: this one, and "fullscreen" in the answers to the query.
  EXPECT_TRUE(h.is_maximized(main));
  EXPECT_TRUE(h.is_focused(main));
  EXPECT_EQ(h.size(main), (Size{640, 480}));
  EXPECT_FALSE(h.settings(WindowId{2}).decorations);
  ASSERT_TRUE(handle);
  EXPECT_EQ(handle->platform, "headless");
  ASSERT_TRUE(h.click_text("query"));
  // Only this resize, made from outside the program, is reported as an event. The resize to 640 x
  // 480 that the program itself asked for adds no message to the list. "latest 2" goes by opening,
  // although the first window has the focus.
  h.resize(main, {700, 500});
  EXPECT_EQ(h.take<Msg>(), (std::vector<Msg>{"ops", "opened 2", "native", "query", "latest 2", "fullscreen",
                                             "not minimized", "resized 700"}));
}

}  // namespace
