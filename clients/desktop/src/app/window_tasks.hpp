#pragma once
// Window work on the main window, the oldest open one: nothing happens when
// the toolkit reports no window.

#include <string>
#include <utility>

#include <tl/expected.hpp>

#include "app_message/message.hpp"
#include "app/state.hpp"
#include "tk/task.hpp"
#include "tk/window.hpp"

namespace tegul::app {

// Runs `work(id)` with the main window's id, once the toolkit has told it.
template <class F>
tk::Task<AppMessage> on_main_window(F work) {
  return tk::window::get_oldest().then([work = std::move(work)](std::optional<tk::WindowId> id) -> tk::Task<AppMessage> {
    if (!id) return {};
    return work(*id);
  });
}

// The `window` message: 0 drag, 1 minimize, 2 maximize or restore, 3 close
// (the close rules of the tray host), 4 resize from an edge (the argument is
// the direction: 0 north, 1 south, 2 east, 3 west, 4 north-east, 5
// north-west, 6 south-east, 7 south-west), 5 show the window, or with the
// argument set ask whether it is maximized.
tk::Task<AppMessage> on_window_message(App& app, std::uint8_t operation, std::uint8_t argument);

// Operation 5 of the `window` message on a window: with `query`, asks
// whether it is maximized (`window_was_maximized`); otherwise shows it
// windowed, maximized again when `maximize` is set.
tk::Task<AppMessage> app_window_task(tk::WindowId id, bool query, bool maximize);

// Full screen on: notes whether the main window was maximized, then
// un-maximizes it and makes it full screen. Off: windowed again, maximized
// when it was before.
tk::Task<AppMessage> fullscreen_window_task(App& app, bool on);

// Keeps a window out of screen captures, or lets them see it again. Where
// the system offers no such thing the request is logged and counts as done;
// "janela não encontrada" when the window has no native handle.
tl::expected<void, std::string> set_window_capture_excluded(const tk::window::NativeHandle& window, bool exclude);
// The same on a window by its id, its outcome dropped.
tk::Task<AppMessage> capture_exclusion_task(tk::WindowId id, bool exclude);
// The same, its outcome reported as `capture_hidden`.
tk::Task<AppMessage> capture_exclusion_reported_task(tk::WindowId id, bool exclude);

// Where the main window is (`self_spot`): the index of its display and
// whether it is minimized; nothing without a main window.
tk::Task<AppMessage> self_spot_task();

// Shows the main window from the tray: a waiting invitation opens, the
// window comes back in its windowed mode, un-minimized and focused.
tk::Task<AppMessage> show_main_window(App& app);

}  // namespace tegul::app
