/*
 * Moves the program between the loading, login, offline and chat screens as session results
 * arrive. A restore that fails for lack of a connection leads to a probe, whose answer opens or
 * updates the offline screen; the ticks there count down to the next restore, which closes the
 * circle. Login form messages go through login_update, and the command that comes back becomes a
 * task.
 */
#include "app/login.hpp"

#include <algorithm>
#include <chrono>
#include <limits>
#include <utility>

#include "app/requests.hpp"
#include "app/runtime_task.hpp"
#include "app/session.hpp"
#include "net/api/endpoints.hpp"
#include "net/api/service_error.hpp"
#include "tasks/sign_in.hpp"

namespace tegul::app {

namespace {

constexpr auto username_pause = std::chrono::milliseconds(350);

using Kind = net::ServiceError::Kind;

// Starts an attempt to restore the session from the offline screen.
tk::Task<AppMessage> offline_attempt(App& app, screen::Offline& offline) {
  // Set before the restore starts, so ticks and clicks in the meantime do not start a second one.
  // on_offline_probed clears it.
  offline.probing = true;
  return session_restore(app);
}

}  // namespace

tk::Task<AppMessage> on_booted(App& app, SessionResult result) {
  if (result) return enter_chat_screen(app, *result);
  const net::ServiceError& error = result.error();
  switch (error.kind) {
    case Kind::SessionExpired: app.screen = screen::Login{login::login_state_fresh()}; return {};
    // The screen stays as it is until the probe answers, because that answer decides which offline
    // text is shown.
    case Kind::Network: return probe_service(app);
    // The service did answer here, so the offline screen would be wrong: the login form opens with
    // the error text.
    case Kind::Server:
    case Kind::RateLimited: break;
  }
  app.screen = screen::Login{login::login_state_fresh(net::api_error_text(error))};
  return {};
}

tk::Task<AppMessage> on_authed(App& app, SessionResult result) {
  if (result) return enter_chat_screen(app, *result);
  login::LoginState* form = login_screen(app);
  if (!form) return {};
  // Cleared on failure so that the form can be used again.
  form->busy = false;
  form->error = net::api_error_text(result.error());
  return login_command_task(app, recheck_username(*form));
}

tk::Task<AppMessage> on_login_message(App& app, login::LoginMessage message) {
  login::LoginState* form = login_screen(app);
  if (!form) return {};
  if (app.config_error) {
    form->busy = false;
    form->error = app.config_error;
    return {};
  }
  return login_command_task(app, login::login_update(*form, std::move(message)));
}

login::LoginCommand recheck_username(login::LoginState& form) {
  if (!form.register_ || form.username.value.empty()) return {};
  form.username_edited = true;
  // A copy, so that the text handed over is not a reference into the field that is passed beside
  // it.
  const std::string typed = form.username.value;
  auto name = username::username_input_changed(form.username, typed);
  if (!name) return {};
  return login::command::CheckNow{std::move(*name)};
}

tk::Task<AppMessage> login_command_task(App& app, login::LoginCommand command) {
  if (app.config_error) return {};
  if (auto* later = std::get_if<login::command::CheckLater>(&command)) {
    // The message carries the name as it was when the pause began, not as it stands on the form
    // when the pause ends.
    return tk::time::delay(username_pause).map([name = std::move(later->name)](tk::Instant) {
      return login_message(login::message::UsernameCheckDue{name});
    });
  }
  if (auto* now = std::get_if<login::command::CheckNow>(&command)) {
    // Without a bearer token: the name is checked before any session exists.
    return from_runtime(net::check_username(app.api, now->name),
                        [name = now->name](net::ApiResult<records::UsernameCheck> answer) {
                          // Only a starting value; both branches below replace it.
                          login::UsernameCheckResult result = tl::unexpected(std::string());
                          if (answer) {
                            result = std::move(*answer);
                          } else {
                            result = tl::unexpected(net::api_error_text(answer.error()));
                          }
                          return login_message(login::message::UsernameChecked{name, std::move(result)});
                        });
  }
  if (auto* submit = std::get_if<login::command::Submit>(&command)) {
    login::LoginSubmission& s = submit->submission;
    return tasks::auth_task(app.api, tasks::SignInForm{std::move(s.email), std::move(s.password), std::move(s.username),
                                                       std::move(s.display_name), s.register_, s.keep_signed_in});
  }
  return {};
}

tk::Task<AppMessage> on_offline_probed(App& app, bool reached) {
  if (std::holds_alternative<screen::Loading>(app.screen)) {
    app.screen = screen::Offline{1, 4, reached, false};
    return {};
  }
  auto* offline = std::get_if<screen::Offline>(&app.screen);
  if (!offline) return {};
  offline->server_down = reached;
  // Attempt 1 gives 2^3 = 8 s, then 16 and 32; from attempt 4 on it is 64, cut to 60 below.
  const std::uint32_t power = std::min<std::uint32_t>(offline->attempt, 4) + 2;  // at most 6
  offline->retry_in = std::min<std::uint32_t>(1u << power, 60);
  // Stops at the largest value instead of wrapping to 0, which would shorten the waits again.
  if (offline->attempt != std::numeric_limits<std::uint32_t>::max()) ++offline->attempt;
  offline->probing = false;
  return {};
}

tk::Task<AppMessage> on_offline_tick(App& app) {
  auto* offline = std::get_if<screen::Offline>(&app.screen);
  if (!offline || offline->probing) return {};
  // The value before the decrement decides. From 4, three ticks leave 1, and the fourth takes it
  // to 0 and starts the attempt; a wait already at 0 starts one too.
  const std::uint32_t was = offline->retry_in;
  if (offline->retry_in > 0) --offline->retry_in;
  if (was > 1) return {};
  return offline_attempt(app, *offline);
}

tk::Task<AppMessage> on_offline_retry(App& app) {
  auto* offline = std::get_if<screen::Offline>(&app.screen);
  if (!offline || offline->probing) return {};
  return offline_attempt(app, *offline);
}

}  // namespace tegul::app
