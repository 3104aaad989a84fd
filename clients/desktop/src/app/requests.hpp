#pragma once
// The requests the core starts by itself, outside the action dispatcher: the
// session restore at start and from the offline screen, and the probe that
// tells a missing connection from a service that does not answer.

#include "app_message/message.hpp"
#include "app/state.hpp"
#include "tk/task.hpp"

namespace tegul::app {

// Restores the stored session; ends in `booted`.
tk::Task<AppMessage> session_restore(const App& app);

// Asks the service's web site for any answer; ends in `offline_probed`.
tk::Task<AppMessage> probe_service(const App& app);

}  // namespace tegul::app
