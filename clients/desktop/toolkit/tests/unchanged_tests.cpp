// Updates that change nothing: the runtime keeps the windows' elements,
// layout and drawing and the subscriptions, draws no frame for them, and the
// harness fails a test whose update said so but changed what is shown.

#include <gtest/gtest.h>
#include <gtest/gtest-spi.h>

#include "runtime.hpp"
#include "tk/quiet_backend.hpp"
#include "tk/testing.hpp"
#include "tk/widgets.hpp"

namespace {

using namespace tk;
using namespace std::chrono_literals;
using Msg = std::string;

struct Counts {
  int views = 0, subscriptions = 0, draws = 0, redraw_passes = 0, requests = 0, presents = 0;
};

// A widget that counts how often it is drawn and sees a redraw pass.
class Probe final : public Widget {
 public:
  explicit Probe(std::shared_ptr<Counts> counts) : counts_(std::move(counts)) {}
  Lengths size() const override { return {Length::fixed(20), Length::fixed(20)}; }
  Size layout(Tree&, const Limits& limits, const LayoutContext&) const override {
    return limits.resolve(Length::fixed(20), Length::fixed(20), {20, 20});
  }
  void draw(const Tree&, Painter&, const Theme&, const InheritedStyle&, Layout, Cursor, const Rect&) const override {
    ++counts_->draws;
  }
  Status update(Tree&, const Event& e, Layout, Cursor, Shell&, const Rect&) const override {
    if (window_event_as<window_event::RedrawRequested>(e)) ++counts_->redraw_passes;
    return Status::Ignored;
  }

 private:
  std::shared_ptr<Counts> counts_;
};

struct State {
  int shown = 0;    // what the view shows
  int hidden = 0;   // what nothing reads
  bool ticking = false;
};

// "tick" changes nothing and says so; "hide" changes what nothing reads and
// says so; "lie" changes what is shown but says it did not; "show" changes
// what is shown; "both" says it changed nothing and answers "tick" and "show".
Application<State, Msg> program(std::shared_ptr<Counts> counts) {
  Application<State, Msg> app;
  app.boot = [] { return std::pair{State{}, window::open({}).discard<Msg>()}; };
  app.update = [](State& s, const Msg& m) -> Task<Msg> {
    const Task<Msg> kept = Task<Msg>().unchanged();
    if (m == "tick") return kept;
    if (m == "hide") {
      ++s.hidden;
      return kept;
    }
    if (m == "lie") {
      ++s.shown;
      return kept;
    }
    if (m == "both") return Task<Msg>::batch({Task<Msg>::done("tick"), Task<Msg>::done("show")}).unchanged();
    if (m == "show") ++s.shown;
    if (m == "start ticking") s.ticking = true;
    return {};
  };
  app.view = [counts](State& s, WindowId) -> Element<Msg> {
    ++counts->views;
    return column<Msg>({text("shown " + std::to_string(s.shown)).into<Msg>(),
                        Element<Msg>(std::make_shared<Probe>(counts))});
  };
  app.subscription = [counts](const State& s) {
    ++counts->subscriptions;
    return s.ticking ? time::every(1s).map([](Instant) { return Msg("tick"); }) : Subscription<Msg>();
  };
  return app;
}

// The runtime over a backend that only counts.
class Counting final : public tk::testing::QuietBackend {
 public:
  explicit Counting(std::shared_ptr<Counts> counts) : counts_(std::move(counts)) {}
  void request_redraw(WindowId) override { ++counts_->requests; }
  void present(WindowId, const DisplayList&, const Damage&, const Appearance&) override { ++counts_->presents; }

 private:
  std::shared_ptr<Counts> counts_;
};

struct Running {
  std::shared_ptr<Counts> counts = std::make_shared<Counts>();
  Counting backend{counts};
  tk::testing::ManualClock clock;
  detail::Runtime runtime{program(counts).erase(), backend, clock};
  WindowId id{1};
  Running() {
    runtime.start();
    runtime.expose(id);
  }
  // Delivers the message and draws the frame the window would be asked for.
  Counts step(const Msg& m) {
    const Counts before = *counts;
    runtime.deliver(std::any(m));
    runtime.redraw(id);
    Counts d = *counts;
    d.views -= before.views;
    d.subscriptions -= before.subscriptions;
    d.draws -= before.draws;
    d.redraw_passes -= before.redraw_passes;
    d.requests -= before.requests;
    d.presents -= before.presents;
    return d;
  }
};

TEST(UnchangedUpdates, TheMarkSurvivesMappingAndABatchHasItWhenAllItsPartsDo) {
  const Task<Msg> kept = Task<Msg>().unchanged();
  const Task<Msg> work = Task<Msg>::done("x");
  EXPECT_TRUE(kept.is_unchanged());
  EXPECT_FALSE(Task<Msg>().is_unchanged());
  EXPECT_FALSE(work.is_unchanged());
  EXPECT_TRUE(work.unchanged().is_unchanged());
  EXPECT_EQ(work.unchanged().units(), 1u) << "the work stays";
  EXPECT_TRUE(work.unchanged().map([](Msg m) { return m.size(); }).is_unchanged());
  EXPECT_TRUE(work.unchanged().discard().is_unchanged());
  EXPECT_TRUE(Task<Msg>::batch({kept, work.unchanged()}).is_unchanged());
  EXPECT_FALSE(Task<Msg>::batch({kept, Task<Msg>()}).is_unchanged()) << "an unmarked part may change anything";
  EXPECT_FALSE(Task<Msg>::batch({}).is_unchanged());
  EXPECT_FALSE(work.unchanged().chain(work).is_unchanged());
}

TEST(UnchangedUpdates, AnUpdateThatChangedNothingCostsNoViewLayoutOrFrame) {
  Running r;
  r.runtime.redraw(r.id);
  struct Case {
    Msg message;
    int views, draws, redraw_passes;
  };
  // Each frame of the probe draws it once and gives it one redraw pass.
  for (const Case& c : {Case{"tick", 0, 0, 0}, Case{"hide", 0, 0, 0}, Case{"show", 1, 1, 1},
                        Case{"tick", 0, 0, 0}, Case{"both", 1, 1, 1}, Case{"show", 1, 1, 1}}) {
    SCOPED_TRACE(c.message);
    const Counts d = r.step(c.message);
    EXPECT_EQ(d.views, c.views);
    EXPECT_EQ(d.subscriptions, c.views) << "subscriptions are made again with the views";
    EXPECT_EQ(d.draws, c.draws);
    EXPECT_EQ(d.redraw_passes, c.redraw_passes);
    if (c.views == 0) {
      EXPECT_EQ(d.requests, 0) << "no frame is asked for";
      EXPECT_EQ(d.presents, 0);
    }
  }
  EXPECT_EQ(r.runtime.window(r.id)->tree.children().size(), 2u);
}

TEST(UnchangedUpdates, AWindowWhosePixelsWereLostOrThatSawAnEventIsDrawnAgain) {
  Running r;
  r.runtime.redraw(r.id);
  Counts before = *r.counts;
  r.runtime.redraw(r.id);
  EXPECT_EQ(r.counts->draws, before.draws) << "nothing happened since the last frame";
  r.runtime.expose(r.id);
  EXPECT_EQ(r.counts->draws, before.draws + 1);
  EXPECT_EQ(r.counts->presents, before.presents + 1) << "lost pixels are drawn whatever changed";
  r.runtime.dispatch(r.id, KeyboardEvent{KeyPressed{Key::character("a"), {}, "a"}});
  r.runtime.redraw(r.id);
  EXPECT_EQ(r.counts->draws, before.draws + 2) << "an event may have changed a widget";
  r.runtime.refresh(r.id);
  EXPECT_EQ(r.counts->draws, before.draws + 3) << "a refresh draws anyway";
}

TEST(UnchangedUpdates, TimersKeepTickingThroughUnchangedUpdates) {
  Running r;
  r.runtime.deliver(std::any(Msg("start ticking")));
  const int subscriptions = r.counts->subscriptions;
  for (int i = 0; i < 3; ++i) {
    r.clock.advance(1s);
    r.runtime.fire_timers();
  }
  EXPECT_EQ(r.counts->subscriptions, subscriptions) << "the timer was kept, not made again";
  const Counts d = r.step("show");
  EXPECT_EQ(d.views, 1);
  r.clock.advance(1s);
  const int views = r.counts->views;
  r.runtime.fire_timers();
  EXPECT_EQ(r.counts->views, views) << "the timer still ticks, and its ticks change nothing";
}

// The harness makes the views afresh after updates that say they changed
// nothing and fails the test when they differ from those kept.
TEST(UnchangedUpdates, TheHarnessFailsATestWhoseUpdateSaidUnchangedButChangedWhatIsShown) {
  for (const Msg m : {Msg("tick"), Msg("hide"), Msg("lie")}) {
    SCOPED_TRACE(m);
    ::testing::TestPartResultArray failures;
    std::vector<std::string> found;
    {
      ::testing::ScopedFakeTestPartResultReporter catcher(
          ::testing::ScopedFakeTestPartResultReporter::INTERCEPT_ONLY_CURRENT_THREAD, &failures);
      tk::testing::Harness h(program(std::make_shared<Counts>()));
      h.deliver(m);
      found = h.memo_differences();
    }
    if (m != "lie") {
      EXPECT_EQ(failures.size(), 0);
      EXPECT_TRUE(found.empty());
      continue;
    }
    ASSERT_EQ(failures.size(), 1) << "one stale view, one failure";
    const std::string what = failures.GetTestPartResult(0).message();
    EXPECT_NE(what.find("an update said it changed nothing"), std::string::npos) << what;
    EXPECT_EQ(found.size(), 1u);
  }
}

}  // namespace
