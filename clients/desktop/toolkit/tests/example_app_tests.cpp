// An example program with two windows, driven entirely through the harness.

#include <QImage>
#include <QPromise>
#include <gtest/gtest.h>

#include <thread>
#include <variant>

#include "tk/future.hpp"
#include "tk/testing.hpp"
#include "tk/widgets.hpp"

namespace {

using namespace std::chrono_literals;

// A small program is built from boot, update, view, title and subscription functions around one
// State, and the tests act on it as a user would and read back what it shows. Clicks, typed keys,
// timer ticks, worker results and close requests all arrive as Msg values; update folds them into
// State or returns a task, and view writes State out as text the tests look for. Boot's two Opened
// messages bring in the window ids, and view, title and the close handling tell the second window
// by comparing against them.
struct Opened {
  int which;
  tk::WindowId id;
};
struct Add {};
struct Typed {
  std::string text;
};
struct Tick {};
struct Fetch {};
struct Fetched {
  std::string text;
};
struct CloseAsked {
  tk::WindowId id;
};
using Msg = std::variant<Opened, Add, Typed, Tick, Fetch, Fetched, CloseAsked>;

struct State {
  tk::WindowId main, second;
  int clicks = 0, ticks = 0;
  std::string typed, fetched = "nothing yet";
  std::vector<tk::WindowId> close_requests;
};

// The coroutine suspends on the future until the worker finishes the promise. The detached thread
// owns the promise outright, so it refers to none of the coroutine's locals.
QCoro::Task<std::string> fetch_from_worker() {
  QPromise<std::string> promise;
  // Taken before the promise moves into the thread; afterwards the local one is no longer the one
  // the worker fulfils.
  QFuture<std::string> future = promise.future();
  std::thread([p = std::move(promise)]() mutable {
    p.start();
    // Must come before finish(), as a finished future takes no more results.
    p.addResult(std::string("hello from a worker"));
    p.finish();
  }).detach();
  co_return co_await future;
}

tk::Application<State, Msg> example() {
  tk::Application<State, Msg> app;
  app.boot = [] {
    tk::window::Settings main;
    main.size = {480, 320};
    tk::window::Settings second;
    second.size = {240, 120};
    second.level = tk::window::Level::AlwaysOnTop;
    // Chained, so the main window opens first; the 0 or 1 in each Opened tells update which id it
    // carries.
    auto task = tk::window::open(main)
                    .map([](tk::WindowId id) { return Msg{Opened{0, id}}; })
                    .chain(tk::window::open(second).map([](tk::WindowId id) { return Msg{Opened{1, id}}; }));
    return std::pair{State{}, task};
  };
  app.update = [](State& s, Msg m) -> tk::Task<Msg> {
    // The constexpr tests compile each branch only for its own message type, so msg.text and
    // msg.id are named only where they exist.
    return std::visit(
        [&](auto& msg) -> tk::Task<Msg> {
          using T = std::decay_t<decltype(msg)>;
          if constexpr (std::is_same_v<T, Opened>) (msg.which == 0 ? s.main : s.second) = msg.id;
          if constexpr (std::is_same_v<T, Add>) ++s.clicks;
          if constexpr (std::is_same_v<T, Typed>) s.typed += msg.text;
          if constexpr (std::is_same_v<T, Tick>) ++s.ticks;
          if constexpr (std::is_same_v<T, Fetched>) s.fetched = msg.text;
          // State stays as it is here; the text changes only when Fetched comes back.
          if constexpr (std::is_same_v<T, Fetch>)
            return tk::perform(fetch_from_worker(), [](std::string t) { return Msg{Fetched{std::move(t)}}; });
          if constexpr (std::is_same_v<T, CloseAsked>) {
            // Recorded for either window, before deciding whether to close it.
            s.close_requests.push_back(msg.id);
            // The second window closes on request; the main one stays.
            if (msg.id == s.second) return tk::window::close(msg.id);
          }
          return {};
        },
        m);
  };
  app.view = [](State& s, tk::WindowId id) -> tk::Element<Msg> {
    using namespace tk;
    if (id == s.second)
      return container<Msg>(text("Second window: clicks " + std::to_string(s.clicks)))
          .width(Length::fill())
          .height(Length::fill())
          .center();
    return container<Msg>(column<Msg>({
                                          text("Clicks: " + std::to_string(s.clicks)).size(20),
                                          button<Msg>(text("Add")).on_press(Add{}),
                                          text("Typed: " + s.typed),
                                          text("Ticks: " + std::to_string(s.ticks)),
                                          button<Msg>(text("Fetch")).on_press(Fetch{}),
                                          text("Fetched: " + s.fetched),
                                      })
                               .spacing(10))
        .padding(20);
  };
  app.title = [](const State& s, tk::WindowId id) {
    return id == s.second ? std::string("Second") : std::string("Example");
  };
  app.subscription = [](const State&) {
    return tk::Subscription<Msg>::batch({
        tk::time::every(1s).map([](tk::Instant) { return Msg{Tick{}}; }),
        tk::event::listen_with([](const tk::Event& e, tk::Status status, tk::WindowId) -> std::optional<Msg> {
          auto* key = tk::keyboard_event<tk::KeyPressed>(e);
          // Keys a widget has already used, and keys that produce no text, publish nothing.
          if (!key || status == tk::Status::Captured || !key->text) return std::nullopt;
          return Msg{Typed{*key->text}};
        }),
        tk::window::close_requests().map([](tk::WindowId id) { return Msg{CloseAsked{id}}; }),
    });
  };
  return app;
}

class ExampleApp : public ::testing::Test {
 protected:
  // Built anew for each test, with both windows already open when the test body starts.
  tk::testing::Harness h{example()};
};

TEST_F(ExampleApp, BootOpensBothWindowsInOrder) {
  auto ids = h.windows();
  ASSERT_EQ(ids.size(), 2u);
  EXPECT_EQ(h.title(ids[0]), "Example");
  EXPECT_EQ(h.title(ids[1]), "Second");
  EXPECT_EQ(h.size(ids[1]), (tk::Size{240, 120}));
  EXPECT_EQ(h.settings(ids[1]).level, tk::window::Level::AlwaysOnTop);
  auto msgs = h.take<Msg>();
  ASSERT_EQ(msgs.size(), 2u);
  EXPECT_EQ(std::get<Opened>(msgs[0]).which, 0);
  EXPECT_EQ(std::get<Opened>(msgs[1]).which, 1);
}

TEST_F(ExampleApp, ClicksUpdateBothWindows) {
  // Drops the two Opened messages from boot, so the count below is of the Add clicks alone.
  h.take_messages();
  ASSERT_TRUE(h.click_text("Add"));
  ASSERT_TRUE(h.click_text("Add"));
  EXPECT_EQ(h.take<Msg>().size(), 2u);
  EXPECT_TRUE(h.find_text("Clicks: 2"));
  EXPECT_TRUE(h.find_text("Second window: clicks 2", h.windows()[1]));
  // A click on plain text publishes nothing.
  ASSERT_TRUE(h.click_text("Clicks: 2"));
  EXPECT_TRUE(h.take_messages().empty());
}

TEST_F(ExampleApp, TypedTextReachesTheListener) {
  h.type_text("hé!");
  EXPECT_TRUE(h.find_text("Typed: hé!"));
}

// The clock adds up across calls: 999 + 1 = 1000 ms gives the first tick, and 1500 ms more makes
// 2500 ms, so two ticks with half a period left over.
TEST_F(ExampleApp, TimerTicksOncePerPeriodAfterAFullPeriod) {
  h.advance(999ms);
  EXPECT_TRUE(h.find_text("Ticks: 0"));
  h.advance(1ms);
  EXPECT_TRUE(h.find_text("Ticks: 1"));
  h.advance(1500ms);
  EXPECT_TRUE(h.find_text("Ticks: 2"));
}

TEST_F(ExampleApp, FutureResultComesBackAsAMessage) {
  ASSERT_TRUE(h.click_text("Fetch"));
  // The answer comes from a real thread, so the test has to wait for it before looking at the
  // text.
  h.settle();
  EXPECT_TRUE(h.find_text("Fetched: hello from a worker"));
}

TEST_F(ExampleApp, CloseRequestsAreDeliveredNotActedOn) {
  auto ids = h.windows();
  h.request_close(ids[0]);
  EXPECT_TRUE(h.is_open(ids[0]));  // the program chose to keep it
  h.request_close(ids[1]);
  EXPECT_FALSE(h.is_open(ids[1]));  // the program closed it
  EXPECT_EQ(h.windows(), std::vector<tk::WindowId>{ids[0]});
}

TEST_F(ExampleApp, RendersToPng) {
  ASSERT_TRUE(h.click_text("Add"));
  h.move_to({470, 310});  // off the button, so it is not drawn hovered
  auto path = tk::testing::output_path("example_main.png");
  ASSERT_TRUE(h.save_png(h.main(), path));
  QImage img(QString::fromStdString(path));
  ASSERT_EQ(img.size(), QSize(480, 320));
  // The button shows the theme's primary colour; the window its background.
  auto add = h.find_text("Add");
  ASSERT_TRUE(add);
  tk::Color primary = tk::Theme::dark().palette().primary;
  tk::Color at = h.pixel(h.main(), {add->x - 4, add->y + 1});
  // Channels run from 0 to 1, so 0.02 allows about 5 steps of 255 for rounding.
  EXPECT_NEAR(at.r, primary.r, 0.02);
  EXPECT_NEAR(at.b, primary.b, 0.02);
  // Inside the 20 px padding, since the content ends at 460 by 300, so only the background is
  // drawn here.
  tk::Color bg = h.pixel(h.main(), {470, 310});
  EXPECT_NEAR(bg.r, tk::Theme::dark().palette().background.r, 0.02);
  ASSERT_TRUE(h.save_png(h.windows()[1], tk::testing::output_path("example_second.png")));
}

}  // namespace
