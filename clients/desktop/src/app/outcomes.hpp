#pragma once
// The results of requests and background jobs applied to the chat state:
// each follows the service result rule (an expired session signs out on any
// screen, another error goes to the chat screen's alert line, a value
// applies only on the chat screen), except where a dialog of its own takes
// the error.

#include <optional>

#include "app/message.hpp"
#include "app/state.hpp"
#include "tk/task.hpp"

namespace tegul::app {

// The handling of a request result message; none when the message is not one.
std::optional<tk::Task<AppMessage>> apply_request_result(App& app, AppMessage& message);

}  // namespace tegul::app
