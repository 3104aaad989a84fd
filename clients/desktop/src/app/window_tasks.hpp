#pragma once
// Window work on the main window, the oldest open one: nothing happens when
// the toolkit reports no window.

#include <utility>

#include "app/message.hpp"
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

// Shows the main window from the tray: a waiting invitation opens, the
// window comes back in its windowed mode, un-minimized and focused.
tk::Task<AppMessage> show_main_window(App& app);

}  // namespace tegul::app
