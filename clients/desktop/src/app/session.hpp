#pragma once
// The signed-in session on this machine: the chat screen built after a
// sign-in or a restored session, and the one way back out, whatever ended
// it. Also the rule every request result is judged by.

#include <optional>
#include <string>

#include "app_message/message.hpp"
#include "app/state.hpp"
#include "net/api/service_error.hpp"
#include "net/records/account.hpp"
#include "tk/task.hpp"

namespace tegul::app {

// Builds a new chat screen for the signed-in user and starts what it needs
// first: the pending invitation, the server list and the plug-in lists.
tk::Task<AppMessage> enter_chat_screen(App& app, const records::AuthResponse& session);

// Ends the session: the call ends here, the chat generation rises (so every
// chat task still running is ignored), the image caches empty and a fresh
// login screen shows `notice` in its error line. The tokens are forgotten and
// the stored refresh token deleted by the task this gives.
tk::Task<AppMessage> sign_out(App& app, std::optional<std::string> notice);
// The same with "Sessão expirada. Entre novamente.", keeping the messages
// the session had not sent for the same user's next sign-in.
tk::Task<AppMessage> sign_out_expired(App& app);

// The service result rule for an error: an expired session signs out on any
// screen; any other error goes to the chat screen's alert line, and is
// dropped elsewhere. Gives the sign-out's work, or nothing.
tk::Task<AppMessage> on_service_error(App& app, const net::ServiceError& error);

}  // namespace tegul::app
