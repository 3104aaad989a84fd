#pragma once
// The program's first application: it opens the main window and shows the
// loading view. The application core takes its place; until then this is
// what the toolkit runs.

#include <optional>
#include <utility>
#include <variant>

#include "tk/application.hpp"
#include "tk/window.hpp"

namespace tegul::app {

// What start-up fixes for boot.
struct BootOptions {
  tk::window::Settings main_window;
  // Ends the run once the main window has shown its first frame (used when
  // the program is started by tests).
  bool quit_after_first_frame = false;
};

enum class Screen : std::uint8_t { loading };

struct App {
  Screen screen = Screen::loading;
  std::optional<tk::WindowId> main_window;
  bool quit_after_first_frame = false;
};

// The main window is open.
struct Booted {
  tk::WindowId window;
};
// The first frame had time to show.
struct FirstFrame {};
using AppMessage = std::variant<Booted, FirstFrame>;

std::pair<App, tk::Task<AppMessage>> app_boot(const BootOptions& options);
tk::Task<AppMessage> app_update(App& app, AppMessage message);
tk::Element<AppMessage> app_view(App& app, tk::WindowId window);

// The toolkit application made of the functions above.
tk::Application<App, AppMessage> application(BootOptions options);

}  // namespace tegul::app
