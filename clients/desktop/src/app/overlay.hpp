#pragma once
// The in-game overlay window: a small always-on-top window in a corner of
// the screen that lists the call's people while a game or another program
// fills the screen. It opens when the overlay preferences and the call want
// it, follows their size, corner and capture choice, and closes when it is
// no longer wanted. Clicks go through it to the program below, and it never
// takes the focus.

#include <cstdint>
#include <optional>
#include <string>

#include "app_message/message.hpp"
#include "app_message/results.hpp"
#include "app/state.hpp"
#include "settings/tray.hpp"
#include "tk/event.hpp"
#include "tk/task.hpp"

namespace tegul::chat {
struct ChatState;
}

namespace tegul::app {

// The overlay wanted now: the preferences and the window's size.
struct OverlayPlacement {
  settings::OverlayPrefs prefs;
  float width = 0.0f;
  float height = 0.0f;
};

// Whether the window in front fills the screen, as the desktop tells it;
// none when it cannot tell.
std::optional<bool> fullscreen_program_running();

// None off the chat screen, without a shown call, unless the call is
// connected, the overlay is on, the main window is minimized or unfocused,
// and a full-screen program runs (a desktop that cannot tell counts as one)
// or the overlay shows over any program.
std::optional<OverlayPlacement> overlay_placement(const App& app);
// The same with the desktop's answer given.
std::optional<OverlayPlacement> overlay_placement(const App& app, std::optional<bool> fullscreen_program);

// The window's top left corner in a corner of the screen (0 top left, 1 top
// right, 2 bottom left, 3 bottom right), 16 px from its edges, never off
// its top or left edge.
tk::Point overlay_position(std::uint8_t corner, float width, float height, float screen_width, float screen_height);

// Opens the overlay window at the corner, at the wanted size; nothing when
// no overlay is wanted.
tk::Task<AppMessage> open_overlay_window(App& app, std::uint8_t corner);

// The overlay window of the current opening is ready: it is shown, lets
// clicks through and keeps out of the focus and the taskbar. A window of an
// opening no longer wanted is closed.
tk::Task<AppMessage> on_overlay_ready(App& app, OverlayOpened opened);

// After every update: opens, closes, moves to another corner, resizes and
// keeps out of captures the overlay window as `overlay_placement` wants.
// Nothing changes while the window is still opening.
tk::Task<AppMessage> overlay_pass(App& app);

// Whether the window is the overlay's.
bool is_overlay_window(const App& app, tk::WindowId window);
// The window title of the overlay.
std::string overlay_window_title();

}  // namespace tegul::app
