#pragma once
// The screens before the chat: the outcome of the session restore at start,
// the login form's messages and the outcome of signing in or registering,
// and the offline screen's retries.

#include <optional>

#include "app_message/message.hpp"
#include "app_message/results.hpp"
#include "app/state.hpp"
#include "screens/login/login.hpp"
#include "tk/task.hpp"

namespace tegul::app {

// `booted`: the chat screen, the login screen, or (no connection) the probe
// that decides the offline screen.
tk::Task<AppMessage> on_booted(App& app, SessionResult result);
// `authed`: the chat screen, or the error on the login form.
tk::Task<AppMessage> on_authed(App& app, SessionResult result);
// `login`: the form's update and the work it asks for; while the server
// configuration is refused, only its error again.
tk::Task<AppMessage> on_login_message(App& app, login::LoginMessage message);
// The work a form command asks for; nothing while the configuration is refused.
tk::Task<AppMessage> login_command_task(App& app, login::LoginCommand command);
// After a failed registration, the chosen username is checked again at once.
login::LoginCommand recheck_username(login::LoginState& form);

// The offline screen: the probe's answer, the one-second tick and "Tentar agora".
tk::Task<AppMessage> on_offline_probed(App& app, bool reached);
tk::Task<AppMessage> on_offline_tick(App& app);
tk::Task<AppMessage> on_offline_retry(App& app);

}  // namespace tegul::app
