// The tray host and the ways out: closing to the tray with its one notice,
// the tray icon and menu, the end of the program after a running call was
// left, a restart that does not start, and the window operations.
#include <algorithm>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "app/actions.hpp"
#include "app/desktop_services.hpp"
#include "app/exits.hpp"
#include "app/updates.hpp"
#include "app/window_tasks.hpp"
#include "app_fixture.hpp"
#include "env.hpp"
#include "fake_service.hpp"
#include "settings/file.hpp"
#include "tk/testing.hpp"

namespace tegul::app {
namespace {

using namespace testing;
using tegul::testing::FakeResponse;
using tegul::testing::FakeService;

// Says only that a task works on the main window, not whether it shows or hides it. The tests read
// that from window_shown.
bool asks_for_main_window(const tk::Task<AppMessage>& task) {
  // Window work runs once the main window is known: its first step asks for it.
  const std::vector<tk::window::Command::Op> ops = window_ops(task);
  return std::find(ops.begin(), ops.end(), tk::window::Command::Op::GetOldest) != ops.end();
}

// An application with a tray icon, closing to the tray turned on and a signed-in chat, connected
// to a fake service. Restarts, toasts and badges are recorded instead of reaching the desktop.
class Tray : public AppTest {
 protected:
  void SetUp() override {
    AppTest::SetUp();
    tk::testing::ensure_application();
    // Connected before the sign-in, so the session already belongs to the service whose requests
    // the tests count.
    connect(service.base_url());
    app.tray_available = true;
    app.settings.tray.close_to_tray = true;
    sign_in(1);
    DesktopServices desktop;
    // Counts the attempt and answers with relaunch_starts as it is at that moment, so a test can
    // change the outcome after the set-up.
    desktop.relaunch = [this] { return ++relaunches, relaunch_starts; };
    // Has to come before the services are handed over on the next line, as they are moved away
    // there.
    desktop_shown.record_into(desktop);
    set_desktop_services(std::move(desktop));
  }
  // A call shown on conversation 10, known to the service as call 90.
  void in_call() {
    chat().call_ui = chat::CallUi{};
    chat().call_ui->channel = id(10);
    records::CallSession call;
    call.id = id(90);
    call.channel_id = id(10);
    call.state = "active";
    chat().call_ui->call = call;
    app.call = calls::CallHandle{app.call_generation};
  }

  FakeService service;
  int relaunches = 0;
  bool relaunch_starts = false;
};

// Closes the window twice. The first time hides it, shows the notice and saves that it was shown.
// The second only hides it.
TEST_F(Tray, TheFirstCloseHidesToTheTrayWithItsNoticeOnce) {
  tegul::testing::TempDir config;
  // Points the settings at a temporary folder before the first close, which writes them. Both are
  // removed when the test ends.
  tegul::testing::ScopedEnv env{{"TEGUL_CONFIG_DIR", config.path().string()}};
  const auto first = apply_tray_message(app, 1, 0);
  EXPECT_FALSE(app.window_shown);
  // Taken from the test's own clock, which makes an exact comparison possible.
  EXPECT_EQ(app.hidden_since, clock.at);
  EXPECT_TRUE(asks_for_main_window(first));
  EXPECT_TRUE(app.settings.tray.notice_shown);
  EXPECT_TRUE(chat().prefs.tray.notice_shown) << "saved with the chat screen's settings";
  EXPECT_FALSE(ends_program(first));
  ASSERT_EQ(desktop_shown.toasts().size(), 1u);
  EXPECT_EQ(desktop_shown.toasts()[0].body, "O Tegul continua em segundo plano");
  EXPECT_TRUE(settings::settings_load().tray.notice_shown) << "saved, so it is not shown again";

  // The second close: hidden again, nothing more to say or save.
  std::filesystem::remove(config.path() / "settings.json");
  app.window_shown = true;
  const auto second = apply_tray_message(app, 1, 0);
  EXPECT_FALSE(app.window_shown);
  EXPECT_TRUE(asks_for_main_window(second));
  EXPECT_FALSE(ends_program(second));
  EXPECT_EQ(desktop_shown.toasts().size(), 1u) << "the notice is shown once";
  // The file was removed before the second close, so its absence shows that nothing was saved
  // again.
  EXPECT_FALSE(std::filesystem::exists(config.path() / "settings.json"));
}

// Takes away one condition for closing to the tray at a time. Each alone must be enough to end the
// program.
TEST_F(Tray, ClosingEndsTheProgramWithoutTheTrayOrOffTheChatScreen) {
  struct Case {
    const char* what;
    void (*change)(App&);
  };
  const Case cases[] = {
      {"close to tray off", [](App& a) { a.settings.tray.close_to_tray = false; }},
      {"no tray icon", [](App& a) { a.tray_available = false; }},
      {"login screen", [](App& a) { a.screen = screen::Login{}; }},
  };
  for (const Case& c : cases) {
    // A new application for each case, so that one case's change doesn't carry over and hide the
    // effect of the next.
    App before_each;
    before_each.api = app.api;
    before_each.clock = &clock;
    before_each.tray_available = true;
    before_each.settings.tray.close_to_tray = true;
    before_each.screen = screen::Chat{std::make_shared<chat::ChatState>(chat())};
    c.change(before_each);
    EXPECT_TRUE(ends_program(apply_tray_message(before_each, 1, 0))) << c.what;
    // The program ends instead of hiding, so the window must not have been marked as hidden on the
    // way.
    EXPECT_TRUE(before_each.window_shown) << c.what;
  }
}

TEST_F(Tray, QuittingDuringACallTellsTheServiceBeforeTheEnd) {
  in_call();
  const std::string leave = "/api/calls/" + id(90).to_string() + "/leave";
  // The answer is set up before quitting, because the notice to the service goes out as part of
  // that.
  service.on("POST", leave, FakeResponse::json(200, "{}"));
  const auto quit = apply_tray_message(app, 0, 2);
  // Gone before the task has been looked at: the user's side of the call doesn't wait for the
  // service.
  EXPECT_FALSE(chat().call_ui) << "the call ends here at once";
  EXPECT_FALSE(app.call);
  EXPECT_TRUE(ends_program(quit));
  EXPECT_EQ(service.requests_to("POST", leave).size(), 1u);
}

TEST_F(Tray, ALeaveNoticeWithoutAnAnswerHoldsTheEndForThreeSecondsAtMost) {
  // A notice that never ends, on the program's own clock.
  const auto silent = tk::time::delay(std::chrono::hours(1)).map([](tk::Instant) { return tray_message(4, 0); });
  // The notice would take an hour, so only the limit can bring the end: not yet at 2900 ms, but
  // there at 3000.
  EXPECT_FALSE(ends_program(exit_after(silent), std::chrono::milliseconds(2900)));
  EXPECT_TRUE(ends_program(exit_after(silent), std::chrono::milliseconds(3000)));
  EXPECT_TRUE(ends_program(exit_after({}))) << "without a call the end comes at once";
}

TEST_F(Tray, ALeaveNoticeThatFailsAtTheEndPutsNothingOnTheAlertLine) {
  // Without the service's record of the call, the conversation's call is left.
  const std::string call = "/api/channels/" + id(10).to_string() + "/call";
  in_call();
  // With no record there is no call id to leave by, so the request names the conversation instead:
  // a DELETE on its call rather than a POST to the call's leave address.
  chat().call_ui->call.reset();
  run(leave_call_on_exit(app));
  EXPECT_EQ(service.requests_to("DELETE", call).size(), 1u);

  // A service that is not there: only the log hears of it, as the program
  // goes on when its restart did not start.
  connect("http://127.0.0.1:1");
  // Set up again, because the first half has already left the call.
  in_call();
  // relaunch_starts is still false, so the program goes on and what the task gives back reaches
  // the application. A failed leave among those messages must not turn into a notice.
  for (AppMessage& m : run(restart_program(app))) deliver(std::move(m));
  EXPECT_FALSE(chat().notice);
  EXPECT_FALSE(chat().call_ui);
}

TEST_F(Tray, ARestartThatDoesNotStartKeepsTheProgramRunningWithoutTheCall) {
  in_call();
  const auto restart = restart_program(app);
  // Already 1 before the task is run: the new copy is asked for inside restart_program itself, and
  // the call is gone by then too.
  EXPECT_EQ(relaunches, 1);
  EXPECT_FALSE(chat().call_ui);
  // Five seconds is well past the three that a leave notice may hold the end, so an end that was
  // only delayed would show up here.
  EXPECT_FALSE(ends_program(restart, std::chrono::milliseconds(5000)));

  relaunch_starts = true;
  EXPECT_TRUE(ends_program(restart_program(app)));
  EXPECT_EQ(relaunches, 2);
}

// The same two outcomes as for restart_program, reached through the action of the chat screen, the
// first time without a call.
TEST_F(Tray, RestartingNowLeavesTheCallAndStartsTheProgramAgain) {
  // "Reiniciar agora" on the settings page.
  const auto restart = perform_action(app, chat::ChatAction{chat::ActionTag::restart_program, {}});
  EXPECT_EQ(relaunches, 1);
  EXPECT_FALSE(ends_program(restart, std::chrono::milliseconds(5000))) << "no new copy: this one goes on";

  in_call();
  relaunch_starts = true;
  EXPECT_TRUE(ends_program(perform_action(app, chat::ChatAction{chat::ActionTag::restart_program, {}})));
  EXPECT_EQ(relaunches, 2);
  EXPECT_FALSE(chat().call_ui);
}

// The menu's mute entry has to change both copies of the setting, the application's and the chat
// screen's. The icon works in two steps, a question and its answer, and the answer's argument says
// whether the window is minimized.
TEST_F(Tray, TheMenuMutesNotificationsAndTheIconTogglesTheWindow) {
  apply_tray_message(app, 0, 3);
  EXPECT_TRUE(app.settings.tray.mute_notifications);
  EXPECT_TRUE(chat().prefs.tray.mute_notifications);
  apply_tray_message(app, 0, 3);
  EXPECT_FALSE(app.settings.tray.mute_notifications);
  EXPECT_FALSE(chat().prefs.tray.mute_notifications);

  // A single click asks whether the window is minimized; the answer decides.
  const auto click = apply_tray_message(app, 0, 1);
  EXPECT_TRUE(asks_for_main_window(click));
  EXPECT_TRUE(app.window_shown) << "nothing changes before the answer";
  apply_tray_message(app, 2, 0);
  EXPECT_FALSE(app.window_shown) << "a visible window hides";
  apply_tray_message(app, 2, 0);
  EXPECT_TRUE(app.window_shown) << "a hidden one comes back";
  // The window already counts as shown here, so a plain toggle would hide it. Being minimized is
  // what makes the click bring it forward instead.
  apply_tray_message(app, 2, 1);
  EXPECT_TRUE(app.window_shown) << "a minimized one comes back";
  EXPECT_FALSE(app.hidden_since);
}

TEST_F(Tray, ShowingTheWindowPutsTheBadgeBackTwice) {
  app.window_shown = false;
  const auto show = show_main_window(app);
  std::vector<std::chrono::nanoseconds> delays;
  // Reads the waits from the task without running it, so the test takes no real time.
  for (const tk::Action* a : show.actions()) {
    if (const auto* d = std::get_if<tk::DelayCommand>(a)) delays.push_back(d->duration);
  }
  std::sort(delays.begin(), delays.end());
  EXPECT_EQ(delays, (std::vector<std::chrono::nanoseconds>{std::chrono::milliseconds(300), std::chrono::milliseconds(1500)}));
  run(apply_tray_message(app, 4, 0));
  EXPECT_TRUE(desktop_shown.badges().empty()) << "no badge shown yet: nothing to put back";
  // A count of 3 and a flag: what the application remembers having shown. Putting the badge back
  // repeats exactly this pair, once for each message.
  app.badge_shown = std::pair{3u, true};
  run(apply_tray_message(app, 4, 0));
  EXPECT_EQ(desktop_shown.badges(), (std::vector<std::pair<std::uint32_t, bool>>{{3u, true}}));
}

// Runs each operation with both arguments, leaving out 3, the close. The last two checks cover
// values out of range, which must give an empty task and not fall back to some other operation.
TEST_F(Tray, EveryWindowOperationButCloseActsOnTheMainWindow) {
  // Close goes through the close rules; the others find the main window first.
  for (std::uint8_t operation : {0, 1, 2, 4, 5}) {
    for (std::uint8_t argument : {0, 1}) {
      EXPECT_TRUE(asks_for_main_window(on_window_message(app, operation, argument)))
          << int(operation) << " with " << int(argument);
    }
  }
  EXPECT_EQ(on_window_message(app, 4, 8).units(), 0u) << "no such edge";
  EXPECT_EQ(on_window_message(app, 6, 0).units(), 0u) << "no such operation";
}

TEST_F(Tray, CaptureExclusionIsALoggedNoOpWhereTheSystemHasNone) {
  EXPECT_TRUE(set_window_capture_excluded({42, "xcb"}, true).has_value());
  EXPECT_TRUE(set_window_capture_excluded({42, "xcb"}, false).has_value());
  // A window handle of 0 is an error, not a quiet success, so the caller can tell "nothing to do
  // here" from "there is no window".
  const auto gone = set_window_capture_excluded({0, "headless"}, true);
  ASSERT_FALSE(gone.has_value());
  EXPECT_EQ(gone.error(), "janela não encontrada");
}

}  // namespace
}  // namespace tegul::app
