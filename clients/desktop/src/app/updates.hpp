#pragma once
// The application's end of self-updating: every update event goes through
// the status machine, whose next step becomes the check or the apply task;
// and the background apply while the program sits hidden in the tray.

#include "app_message/message.hpp"
#include "app/state.hpp"
#include "tk/task.hpp"

namespace tegul::app {

// Merges the event into `update_status` and starts the next step. When the
// update tool reports that it has taken over, the program ends instead.
tk::Task<AppMessage> apply_update_message(App& app, update::UpdateEvent event);

// The step the status machine asked for, with the REST base and whether the
// main window is hidden now (the restart after an apply starts hidden then);
// its outcome comes back as an update message.
tk::Task<AppMessage> update_step_task(const App& app, update::UpdateAction action);

// Whether a downloaded update may be applied now, unseen: automatic updates
// on, the main window hidden for at least 600 s, no call, on the chat screen
// no call shown and an empty send queue, and an update ready.
bool background_apply_due(const App& app);

// Ends a call shown on the chat screen on this side before the program goes
// away, and gives the task that tells the service; nothing without a call.
tk::Task<AppMessage> leave_call_on_exit(App& app);

// What a tray message asks for: a close request of the main window (types 1
// and 5), the window state after a click on the icon (type 2), the
// background update check (type 3), the taskbar badge again (type 4), and
// from the tray icon and menu (type 0) opening or toggling the window,
// quitting, muting notifications and applying the downloaded update.
tk::Task<AppMessage> apply_tray_message(App& app, std::uint8_t type, std::uint8_t kind);

// A window asked to close: the main window's request goes to the tray host;
// any other window closes by itself, and never the program.
tk::Task<AppMessage> on_close_request(tk::WindowId window);

// The settings as they stand (the chat screen's, else the application's),
// saved through the action dispatcher.
tk::Task<AppMessage> save_settings_now(App& app);

// Closing the main window hides it to the tray on the chat screen when the
// tray icon exists and close-to-tray is on; otherwise the program ends.
tk::Task<AppMessage> request_close(App& app);

// Hides the main window to the tray; the first time ever, says that the
// program goes on in the background.
tk::Task<AppMessage> hide_to_tray(App& app);

}  // namespace tegul::app
