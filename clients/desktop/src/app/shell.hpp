#pragma once
// The shell around the screens: the main window's view and the toolkit
// application made of the core's functions.

#include "app/core.hpp"
#include "app/message.hpp"
#include "app/state.hpp"
#include "tk/application.hpp"

namespace tegul::app {

// The loading view, for every screen that has no view of its own yet.
tk::Element<AppMessage> app_view(App& app, tk::WindowId window);

// The toolkit application made of the functions above.
tk::Application<App, AppMessage> application(BootOptions options);

}  // namespace tegul::app
