// The screens before the chat: the session restore's outcome, the login
// form's messages and answers, and the offline screen's retries.
#include <gtest/gtest.h>

#include "app/login.hpp"
#include "app_fixture.hpp"
#include "screens/chat/state.hpp"

namespace tegul::app {
namespace {

using namespace testing;
using net::ServiceError;

// Puts the app on one of the screens before the chat and hands it messages one at a time. The
// accessors assume their screen is showing: form() dereferences the login pointer and offline()
// throws on another screen, so the tests assert the screen first where it may have changed.
class Entry : public AppTest {
 protected:
  login::LoginState& form() { return *login_screen(app); }
  void on_login(login::LoginState state = login::login_state_fresh()) { app.screen = screen::Login{std::move(state)}; }
  screen::Offline& offline() { return std::get<screen::Offline>(app.screen); }
};

TEST_F(Entry, TheRestoredSessionDecidesTheFirstScreen) {
  struct Case {
    const char* what;
    ServiceError error;
    std::optional<std::string> login_error;
  };
  // The expected error is optional: a missing session leads to a login form with no error, while
  // the other two put their text on it.
  const Case cases[] = {
      {"no stored session", ServiceError::session_expired(), std::nullopt},
      {"rate limited", ServiceError::rate_limited(7), "Muitas requisições. Tente de novo em 7 s."},
      {"refused", ServiceError::server("Conta suspensa.", 403), "Conta suspensa."},
  };
  for (const Case& c : cases) {
    // The previous case left the login screen up, so the state is set back before the next outcome
    // arrives.
    app.screen = screen::Loading{};
    deliver(with_payload(AppMessageKind::booted, SessionResult(tl::unexpected(c.error))));
    ASSERT_NE(login_screen(app), nullptr) << c.what;
    EXPECT_EQ(form().error, c.login_error) << c.what;
    EXPECT_TRUE(form().keep_signed_in) << c.what;
  }

  // No connection: the loading screen stays until the probe answers.
  app.screen = screen::Loading{};
  // A network error doesn't settle which screen comes first. The app stays on loading and returns
  // work, the probe whose answer comes back as offline_probed.
  const auto probe = deliver(with_payload(AppMessageKind::booted, SessionResult(tl::unexpected(ServiceError::network("x")))));
  EXPECT_TRUE(std::holds_alternative<screen::Loading>(app.screen));
  EXPECT_GT(probe.units(), 0u);

  const std::uint64_t before = app.chat_generation;
  deliver(with_payload(AppMessageKind::booted, SessionResult(session_for(1))));
  ASSERT_NE(chat_screen(app), nullptr);
  EXPECT_EQ(chat().own_user.id, id(1));
  // Entering the chat raises the generation by one, which is what lets messages boxed for an
  // earlier chat be told apart.
  EXPECT_EQ(app.chat_generation, before + 1);
}

TEST_F(Entry, TheFirstScreenAfterLoadingIsToldOnce) {
  // Through the whole update: the passes after it tell.
  struct Case {
    const char* what;
    SessionResult outcome;
  };
  const Case cases[] = {
      {"no stored session", tl::unexpected(ServiceError::session_expired())},
      {"restored", session_for(1)},
  };
  for (const Case& c : cases) {
    app.screen = screen::Loading{};
    int told = 0;
    // Set anew for each case, because the callback holds a reference to that round's counter.
    app.on_first_screen = [&told] { ++told; };
    // Goes through app_update and not deliver, as the callback is run by the passes that follow
    // the message.
    app_update(app, with_payload(AppMessageKind::booted, c.outcome));
    EXPECT_EQ(told, 1) << c.what;
    // The same outcome a second time finds the loading screen already left, so the count stays at
    // 1.
    app_update(app, with_payload(AppMessageKind::booted, c.outcome));
    EXPECT_EQ(told, 1) << c.what;
  }

  // No connection: still loading until the probe answers.
  app.screen = screen::Loading{};
  int told = 0;
  app.on_first_screen = [&told] { ++told; };
  app_update(app, with_payload(AppMessageKind::booted, SessionResult(tl::unexpected(ServiceError::network("x")))));
  EXPECT_EQ(told, 0);
  // The probe's answer replaces loading with the offline screen, which counts as a first screen
  // too.
  app_update(app, AppMessage{AppMessageKind::offline_probed, true});
  ASSERT_TRUE(std::holds_alternative<screen::Offline>(app.screen));
  EXPECT_EQ(told, 1);
}

TEST_F(Entry, AFailedSignInShowsItsErrorAndChecksAChosenNameAgain) {
  login::LoginState registering = login::login_state_fresh();
  registering.register_ = true;
  registering.busy = true;
  // Registering with a name that was free when last checked: the failed attempt may mean it has
  // been taken since, so its status goes back to Checking.
  registering.username.value = "ana";
  registering.username.status = login::UsernameStatus::Free;
  on_login(registering);
  deliver(with_payload(AppMessageKind::authed, SessionResult(tl::unexpected(ServiceError::server("Nome em uso.")))));
  EXPECT_FALSE(form().busy);
  EXPECT_EQ(form().error, "Nome em uso.");
  EXPECT_EQ(form().username.status, login::UsernameStatus::Checking) << "asked again at once";
  EXPECT_TRUE(form().username_edited);

  login::LoginState signing_in = login::login_state_fresh();
  signing_in.busy = true;
  signing_in.username.value = "ana";
  signing_in.username.status = login::UsernameStatus::Free;
  // The same name and status without register_ set, so the only difference from the case above,
  // apart from the error, is the mode.
  on_login(signing_in);
  deliver(with_payload(AppMessageKind::authed, SessionResult(tl::unexpected(ServiceError::network("x")))));
  EXPECT_EQ(form().error, "Sem conexão com o servidor. Confira sua internet e tente de novo.");
  EXPECT_EQ(form().username.status, login::UsernameStatus::Free) << "signing in checks no name";

  // An answer for a login screen that is gone changes nothing.
  sign_in();
  // The chat is showing now, so the late answer finds no form to write to and returns no work.
  EXPECT_EQ(deliver(with_payload(AppMessageKind::authed, SessionResult(tl::unexpected(ServiceError::server("x"))))).units(), 0u);
  EXPECT_NE(chat_screen(app), nullptr);
}

TEST_F(Entry, ARefusedServerConfigurationBlocksTheForm) {
  // A configuration error is kept on the app and not on the form, so it holds for whichever login
  // form is showing.
  app.config_error = "TEGUL_API_URL precisa usar http ou https.";
  login::LoginState typed = login::login_state_fresh();
  typed.email = "ana@exemplo.com";
  typed.password = "segredo";
  typed.busy = true;
  on_login(typed);
  const auto task = deliver(login_message(login::message::Submit{}));
  EXPECT_EQ(task.units(), 0u) << "nothing is sent anywhere";
  // The form was busy before the submit; the refusal clears that so it can be edited again.
  EXPECT_FALSE(form().busy);
  EXPECT_EQ(form().error, app.config_error);
  // The command is also refused when it is run directly, without passing through the Submit
  // message.
  EXPECT_EQ(login_command_task(app, login::command::Submit{}).units(), 0u);
}

TEST_F(Entry, TypingAUsernameWaitsBeforeTheCheck) {
  on_login();
  form().register_ = true;
  const auto task = deliver(login_message(login::message::UsernameChanged{"ana"}));
  // The single action is a delay, so typing more letters within 350 ms need not send a check for
  // each.
  ASSERT_EQ(task.actions().size(), 1u);
  const auto* delay = std::get_if<tk::DelayCommand>(task.actions()[0]);
  ASSERT_NE(delay, nullptr);
  EXPECT_EQ(delay->duration, std::chrono::milliseconds(350));
  // Messages for a screen that is gone are dropped.
  sign_in();
  EXPECT_EQ(deliver(login_message(login::message::UsernameChanged{"bia"})).units(), 0u);
}

TEST_F(Entry, TheOfflineScreenRetriesOnAGrowingSchedule) {
  app.screen = screen::Loading{};
  // The first failed probe opens the offline screen at attempt 1 with a pause of 4 seconds. The
  // flag it carries ends up in server_down.
  deliver(AppMessage{AppMessageKind::offline_probed, false});
  ASSERT_TRUE(std::holds_alternative<screen::Offline>(app.screen));
  EXPECT_EQ(offline().attempt, 1u);
  EXPECT_EQ(offline().retry_in, 4u);
  EXPECT_FALSE(offline().server_down);

  // The fourth tick starts the first attempt; ticks during it are ignored.
  for (std::uint32_t left : {3u, 2u, 1u}) {
    deliver(plain(AppMessageKind::offline_tick));
    EXPECT_EQ(offline().retry_in, left);
    EXPECT_FALSE(offline().probing);
  }
  deliver(plain(AppMessageKind::offline_tick));
  EXPECT_TRUE(offline().probing);
  EXPECT_EQ(offline().retry_in, 0u);
  // While a probe is running, neither a tick nor a manual retry may change the countdown; a tick
  // taken at 0 would otherwise wrap the unsigned value.
  deliver(plain(AppMessageKind::offline_tick));
  deliver(plain(AppMessageKind::offline_retry));
  EXPECT_EQ(offline().retry_in, 0u);

  // Each failed attempt sets the next pause from the attempt number.
  const std::pair<std::uint32_t, std::uint32_t> schedule[] = {{2, 8}, {3, 16}, {4, 32}, {5, 60}, {6, 60}, {7, 60}};
  for (const auto& [attempt, pause] : schedule) {
    // A failed probe ends the running attempt, raises the number and sets the new pause, so
    // another attempt can start.
    deliver(AppMessage{AppMessageKind::offline_probed, true});
    EXPECT_EQ(offline().attempt, attempt);
    EXPECT_EQ(offline().retry_in, pause);
    EXPECT_TRUE(offline().server_down);
    EXPECT_FALSE(offline().probing);
    deliver(plain(AppMessageKind::offline_retry));  // at once, the pause left as it was
    EXPECT_TRUE(offline().probing);
    // A manual retry starts the probe without touching the countdown; the next failure overwrites
    // the pause anyway.
    EXPECT_EQ(offline().retry_in, pause);
  }

  // The attempt that works ends the offline screen; a late probe changes nothing.
  deliver(with_payload(AppMessageKind::booted, SessionResult(session_for(1))));
  ASSERT_NE(chat_screen(app), nullptr);
  deliver(AppMessage{AppMessageKind::offline_probed, false});
  EXPECT_NE(chat_screen(app), nullptr);
}

TEST_F(Entry, TheAttemptCounterStopsAtItsLargestValue) {
  // Starts at the largest 32-bit count, where adding one would wrap to 0 and lose the place in the
  // schedule. The count stays put and the pause remains at its cap of 60.
  app.screen = screen::Offline{UINT32_MAX, 0, false, true};
  deliver(AppMessage{AppMessageKind::offline_probed, false});
  EXPECT_EQ(offline().attempt, UINT32_MAX);
  EXPECT_EQ(offline().retry_in, 60u);
}

}  // namespace
}  // namespace tegul::app
