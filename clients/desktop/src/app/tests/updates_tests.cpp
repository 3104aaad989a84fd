/*
 * Tests the update flow: when a background apply is due, how update messages move the status, how
 * a finished apply ends the program, and which timers run. The fixture starts with all conditions
 * for a background apply met, so a test changes one thing and watches the outcome. Messages enter
 * through the app's update functions; the returned task is mostly just measured by its units,
 * where zero means no job was started. The last test instead runs the whole application in a
 * harness and inspects the messages it produces.
 */
#include <chrono>

#include <gtest/gtest.h>

#include "app/core.hpp"
#include "app/shell.hpp"
#include "app/updates.hpp"
#include "app_fixture.hpp"
#include "env.hpp"
#include "screens/chat/state.hpp"
#include "net/session_store/session_store.hpp"
#include "tk/testing.hpp"
#include "vault/vault.hpp"

namespace tegul::app {
namespace {

using namespace std::chrono_literals;

// Time stands still unless a test changes it. It starts ten hours in, so subtracting the 600 s of
// the fixture still gives an instant after zero.
struct FixedClock final : tk::Clock {
  tk::Instant at = tk::Instant{} + 10h;
  tk::Instant now() const override { return at; }
};

const update::UpdateStatus ready{update::UpdateState::ready, {1, 2, 3}};

// Hidden to the tray for ten minutes with an update ready: the background
// apply is due.
class Updates : public ::testing::Test {
 protected:
  // Declared before app and so destroyed after it, because app keeps a pointer to this clock.
  FixedClock clock;
  App app;

  void SetUp() override {
    app.clock = &clock;
    app.settings.tray.auto_update = true;
    app.update_status = ready;
    app.window_shown = false;
    // Exactly the limit: the age is compared with >=, so 600 s is the shortest hidden time that
    // passes.
    app.hidden_since = clock.at - 600s;
  }
  void on_chat_screen() { app.screen = screen::Chat{std::make_shared<chat::ChatState>()}; }
  chat::ChatState& chat() { return *chat_screen(app); }
};

TEST_F(Updates, TheBackgroundApplyWaitsForEveryCondition) {
  EXPECT_TRUE(background_apply_due(app));
  // The chat screen brings two more conditions, no call shown and an empty outbox; a fresh
  // ChatState meets both.
  on_chat_screen();
  EXPECT_TRUE(background_apply_due(app));

  struct Case {
    const char* what;
    void (*change)(App&, FixedClock&);
  };
  // Each case breaks a single condition. The age is cut to whole seconds, so 599.9 s counts as 599
  // and is not rounded up to 600. A start of hiding that lies after the clock's time counts as not
  // hidden long enough.
  const Case cases[] = {
      {"hidden 599 s", [](App& a, FixedClock& c) { a.hidden_since = c.at - 599s; }},
      {"hidden 599.9 s", [](App& a, FixedClock& c) { a.hidden_since = c.at - 599'900ms; }},
      {"hidden in the future", [](App& a, FixedClock& c) { a.hidden_since = c.at + 1s; }},
      {"shown", [](App& a, FixedClock&) { a.hidden_since.reset(); }},
      {"a call runs", [](App& a, FixedClock&) { a.call = calls::CallHandle{1}; }},
      {"automatic updates off", [](App& a, FixedClock&) { a.settings.tray.auto_update = false; }},
      {"nothing ready", [](App& a, FixedClock&) { a.update_status = {update::UpdateState::idle, {}}; }},
      {"a call shown", [](App& a, FixedClock&) { chat_screen(a)->call_ui = chat::CallUi{}; }},
      {"a message waits", [](App& a, FixedClock&) { chat_screen(a)->outbox.entries.emplace_back(); }},
  };
  for (const Case& c : cases) {
    // Each case gets its own App and its own ChatState. The state sits behind a shared_ptr, so
    // sharing it would carry the call or the outbox entry of one case into the next.
    App copy;
    copy.clock = &clock;
    copy.settings = app.settings;
    copy.update_status = app.update_status;
    copy.hidden_since = app.hidden_since;
    copy.screen = screen::Chat{std::make_shared<chat::ChatState>()};
    c.change(copy, clock);
    const update::UpdateStatus before = copy.update_status;
    EXPECT_FALSE(background_apply_due(copy)) << c.what;
    // The 60 s tick then leaves everything as it is.
    EXPECT_EQ(apply_tray_message(copy, 3, 0).units(), 0u) << c.what;
    EXPECT_EQ(copy.update_status, before) << c.what;
  }
}

TEST_F(Updates, TheBackgroundTickAppliesADueUpdate) {
  // Type 3 is the background tick. It feeds ApplyNow into the status merge, which turns ready into
  // installing and keeps the version.
  const tk::Task<AppMessage> task = app_update(app, tray_message(3, 0));
  EXPECT_EQ(app.update_status.state, update::UpdateState::installing);
  EXPECT_EQ(app.update_status.version, ready.version);
  EXPECT_GT(task.units(), 0u) << "the apply job starts";
}

TEST_F(Updates, UpdateMessagesGoThroughTheStatusMachine) {
  app.update_status = {};
  EXPECT_GT(app_update_match(app, update_message(update::event::CheckNow{})).units(), 0u);
  EXPECT_EQ(app.update_status.state, update::UpdateState::checking);
  // Only a CheckFinished event sets this time, so starting a check leaves it empty.
  EXPECT_FALSE(app.update_event_at.has_value());
  // A second check while one runs starts nothing.
  EXPECT_EQ(app_update_match(app, update_message(update::event::CheckNow{})).units(), 0u);

  const update::UpdateEvent found = update::event::CheckFinished{update::check::Ready{false, {9, 0, 0}}};
  EXPECT_EQ(app_update_match(app, update_message(found)).units(), 0u);
  EXPECT_EQ(app.update_status, (update::UpdateStatus{update::UpdateState::ready, {9, 0, 0}}));
  EXPECT_EQ(app.update_event_at, clock.at);

  // The tray menu's apply, then a failed apply job.
  EXPECT_GT(app_update_match(app, tray_message(0, 4)).units(), 0u);
  // The menu's entry sends ApplyNow without asking background_apply_due, so the conditions of the
  // background tick do not hold it back.
  EXPECT_EQ(app.update_status.state, update::UpdateState::installing);
  // An Applied event that carries an error goes on to the status merge; one without an error would
  // end the program instead.
  EXPECT_EQ(app_update_match(app, update_message(update::event::Applied{"sem espaço"})).units(), 0u);
  EXPECT_EQ(app.update_status.state, update::UpdateState::failed);
}

// Applied without an error returns through exit_program before the status merge, which is why the
// status still reads installing afterwards.
TEST_F(Updates, AnApplyTheUpdateToolTookOverEndsTheProgram) {
  app.update_status = {update::UpdateState::installing, {1, 2, 3}};
  on_chat_screen();
  chat().call_ui = chat::CallUi{};
  app.call = calls::CallHandle{0};
  // A service that is not there: the leave notice fails, and the end follows.
  app.api = net::api_client_new("http://127.0.0.1:1", std::make_shared<net::VaultSessionStore>(
                                                           std::make_shared<plat::vault::MemoryVault>()));
  const tk::Task<AppMessage> task = app_update(app, update_message(update::event::Applied{}));
  EXPECT_TRUE(::tegul::app::testing::ends_program(task, 3s)) << "at the latest once the leave notice's time is up";
  EXPECT_EQ(app.update_status.state, update::UpdateState::installing) << "the status is left alone";
  EXPECT_FALSE(chat().call_ui.has_value()) << "the call is left first";
  EXPECT_FALSE(app.call.has_value());
}

// Keeps the subscription order, so the comparisons below check the order of the timers as well as
// their periods.
std::vector<std::chrono::nanoseconds> timer_periods(const App& app) {
  std::vector<std::chrono::nanoseconds> periods;
  const tk::Subscription<AppMessage> subscriptions = app_subscriptions(app);
  for (const auto& recipe : subscriptions.recipes()) {
    if (recipe->kind == tk::detail::Recipe::Kind::Timer) periods.push_back(recipe->period);
  }
  return periods;
}

TEST_F(Updates, TimersFollowTheScreenAndTheHiddenWindow) {
  using Periods = std::vector<std::chrono::nanoseconds>;
  EXPECT_EQ(timer_periods(app), Periods{60s}) << "hidden: the background check";
  // The minute tick depends on hidden_since: window_shown is still false here, yet no timer is
  // left.
  app.hidden_since.reset();
  EXPECT_EQ(timer_periods(app), Periods{});
  on_chat_screen();
  EXPECT_EQ(timer_periods(app), (Periods{4h, 20s})) << "the periodic check and the idle check";
  app.screen = screen::Offline{};
  EXPECT_EQ(timer_periods(app), Periods{1s});
}

BootOptions hidden_start() {
  BootOptions o;
  o.main_window.size = {800, 600};
  o.main_window.visible = false;
  o.tray_available = true;
  o.session_store = std::make_shared<net::VaultSessionStore>(std::make_shared<plat::vault::MemoryVault>());
  return o;
}

TEST(UpdatesAtStart, TheStartUpCheckRunsAndAHiddenStartWithoutASessionShowsTheLogin) {
  tegul::testing::TempDir config;
  // Declared before the harness, so the temporary directory and the environment outlast the
  // application that uses them.
  tegul::testing::ScopedEnv env({{"TEGUL_CONFIG_DIR", config.path().string()}, {"TEGUL_UPDATE_URL", std::nullopt}});
  tk::testing::Harness h(application(hidden_start()));
  h.settle();
  // Without the installer's update tool the check finds nothing to install.
  auto first = h.take<AppMessage>();
  // Start-up yields other messages too; dropping them by name lets the size check count update
  // results alone.
  std::erase_if(first, [](const AppMessage& m) { return app_event_name(m) != "update"; });
  ASSERT_EQ(first.size(), 1u);
  const auto* finished = std::get_if<update::event::CheckFinished>(first[0].get<update::UpdateEvent>());
  ASSERT_NE(finished, nullptr);
  EXPECT_TRUE(std::holds_alternative<update::check::NotInstalled>(finished->result));

  // No stored session: the login screen is never left hidden in the tray,
  // so the hidden window's minute tick stops with it.
  EXPECT_TRUE(h.find_id("login-view").has_value());
  EXPECT_EQ(h.mode(h.main()), tk::window::Mode::Windowed);
  // One full period of the hidden window's tick. Were that timer still running, its type 3 message
  // would pass the filter below, which drops only type 4.
  h.advance(60s);
  // Only the taskbar badge's refreshes after the window was shown.
  auto later = h.take<AppMessage>();
  std::erase_if(later, [](const AppMessage& m) {
    const TwoBytes* tray = m.get<TwoBytes>();
    return m.kind == AppMessageKind::tray && tray && tray->first == 4;
  });
  EXPECT_TRUE(later.empty());
}

}  // namespace
}  // namespace tegul::app
