#pragma once
// The ways the program ends or starts itself again. Every one first writes
// the settings saves still waiting, and leaves a running call: the service
// is told, and the end waits for that at most 3 s.

#include "app_message/message.hpp"
#include "app/state.hpp"
#include "tk/task.hpp"

namespace tegul::app {

// Writes whatever settings save is still waiting, on this thread.
void drain_settings_saves();

// Ends the program: the waiting saves, the call left, then the run loop's end.
tk::Task<AppMessage> exit_program(App& app);

// Starts the program again and ends this copy; when the new copy does not
// start, this one keeps running (nothing but the log tells).
tk::Task<AppMessage> restart_program(App& app);

// The end of this copy once the service was told the call is left, or after
// 3 s at most; the end at once without a call.
tk::Task<AppMessage> exit_after(tk::Task<AppMessage> leave);

}  // namespace tegul::app
