#pragma once
// The results of requests and background jobs applied to the chat state:
// each follows the service result rule (an expired session signs out on any
// screen, another error goes to the chat screen's alert line, a value
// applies only on the chat screen), except where a dialog of its own takes
// the error.

#include <optional>

#include "app_message/message.hpp"
#include "json/uuid.hpp"
#include "app/state.hpp"
#include "tk/task.hpp"

namespace tegul::app {

// The handling of a request result message; none when the message is not one.
std::optional<tk::Task<AppMessage>> apply_request_result(App& app, AppMessage& message);

// The voice rooms of a server, asked for again; answered by `voice_loaded`
// under the chat generation of now.
tk::Task<AppMessage> start_voice_state_fetch(App& app, const json::Uuid& server);
// The user's current calls, asked for again; answered by `calls_recovered`.
tk::Task<AppMessage> start_active_calls_fetch(App& app);

}  // namespace tegul::app
