#pragma once
// Keeping the application and the chat screen in step with the desktop:
// window focus and size, the audio devices and the device test of the voice
// settings, the main window's screen spot and capture exclusion during a
// call, and the automatic away status.

#include <chrono>
#include <optional>

#include "app_message/message.hpp"
#include "app_message/results.hpp"
#include "app/state.hpp"
#include "tk/task.hpp"
#include "tray/window.hpp"

namespace tegul::app {

// A focus change of any window but the overlay reaches the chat screen.
tk::Task<AppMessage> on_window_focus(App& app, WindowFocus focus);
// The main window's size: below one pixel either way it counts as
// minimized; otherwise the call view takes its height and the chat screen
// learns whether a side panel fits beside the conversation. The overlay's
// and the pop-out window's sizes are not the main window's.
tk::Task<AppMessage> on_window_sized(App& app, WindowSized sized);
// Asks the main window for its size (`window_sized`), as a resize reports it.
tk::Task<AppMessage> main_window_size_task();
// The main window minimised or brought back.
tk::Task<AppMessage> on_window_minimized(App& app, WindowMinimized minimized);
// The voice settings' device lists, or the error that listing them gave.
tk::Task<AppMessage> on_audio_devices(App& app, AppMessage& message);
// Every 100 ms while the device test runs: its status is copied to the voice
// settings; the test engine goes once both tests have stopped, or at once
// when the voice settings are no longer shown.
tk::Task<AppMessage> on_audio_tick(App& app);
// The device test's engine goes; it stops once nobody else holds it.
void release_audio_test(App& app);

// The main window's display and minimized state, for the chat screen.
tk::Task<AppMessage> on_self_spot(App& app, tray::SelfSpot spot);
// A failed exclusion is logged; one that was switching it on marks hiding
// as unsupported for the rest of the call.
tk::Task<AppMessage> on_capture_hidden(App& app, CaptureHidden outcome);

// Idle for 300 s or more: an online user is set away, and marked as set by
// the program; back within 300 s, only that away status is undone. Do not
// disturb and invisible are never touched; an idle time that cannot be read
// changes nothing.
tk::Task<AppMessage> on_idle_check(App& app, std::optional<std::chrono::milliseconds> idle);

// The call key the call task has reported for the shown call: the call's
// generation once a state of it arrived.
std::optional<std::uint64_t> reported_call_key(const App& app);

// After every update: while the shown call has its key, the main window is
// kept out of screen captures when the voice settings ask for it and hiding
// has not failed in this call, and a new call asks where the window is; the
// window's spot and the failure are forgotten when the call goes.
tk::Task<AppMessage> capture_pass(App& app);

// After every update, unless the voice settings or the call's device menu
// are shown: the device test's engine goes, a running call hears once that
// no device view is shown any more, and tests still marked running are
// stopped.
void leaving_voice_settings_pass(App& app);

}  // namespace tegul::app
