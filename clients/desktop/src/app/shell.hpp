#pragma once
// The shell around the screens: the root view of every window, its title and
// style, and the toolkit application made of the core's functions.

#include <string>

#include "app_message/message.hpp"
#include "app/state.hpp"
#include "tk/application.hpp"

namespace tegul::app {

// The main window shows the current screen; the loading and offline screens
// are the core's own.
tk::Element<AppMessage> app_shell_view(App& app, tk::WindowId window);
std::string app_window_title(const App& app, tk::WindowId window);
// The window's background and text colour from the palette in force.
tk::Appearance app_window_style(const App& app, const tk::Theme& theme);

// The toolkit application made of the functions above.
tk::Application<App, AppMessage> application(BootOptions options);

}  // namespace tegul::app
