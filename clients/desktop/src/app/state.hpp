#pragma once
// The application state: the one record the toolkit's run loop owns for the
// whole process. It is touched only on the user-interface thread, inside the
// update functions of this area; views read it.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <variant>

#include "calls/records.hpp"
#include "settings/settings.hpp"
#include "tk/application.hpp"
#include "tk/window.hpp"
#include "update/status.hpp"

namespace tegul::chat {
struct ChatState;
}
namespace tegul::plugins {
struct PluginHost;
}

namespace tegul::app {

struct AppMessage;

// What the main window shows.
namespace screen {
// At start, while the session is restored.
struct Loading {};
// No session, a sign-out or an invalid server configuration; the notice can
// carry the configuration error.
struct Login {
  std::optional<std::string> notice;
};
// After sign-in or a session restore.
struct Chat {
  std::shared_ptr<chat::ChatState> state;  // never empty
};
// No internet, or the server does not answer, with a retry countdown.
struct Offline {
  std::uint32_t attempt = 0;
  std::uint32_t seconds_left = 0;
  std::uint8_t kind = 0;  // 0 no internet, 1 the server does not answer
  bool retrying = false;
};
}  // namespace screen
using Screen = std::variant<screen::Loading, screen::Login, screen::Chat, screen::Offline>;

struct App {
  Screen screen;
  settings::Settings settings;
  std::string api_url;
  std::string gateway_url;
  std::optional<std::string> config_error;  // the first failed URL scheme check
  update::UpdateStatus update_status;
  std::optional<tk::Instant> update_event_at;  // when the last check outcome arrived
  std::shared_ptr<plugins::PluginHost> plugins;  // none without a configuration folder
  std::uint64_t chat_generation = 0;
  std::optional<calls::CallHandle> call;
  std::uint64_t call_generation = 0;
  bool window_shown = true;
  std::optional<tk::Instant> hidden_since;  // when the main window was hidden to the tray
  bool tray_available = false;
  // The clock of "now" in the update functions.
  const tk::Clock* clock = &tk::system_clock();

  tk::Instant now() const { return clock->now(); }
};

// The chat screen's state, when the chat screen is shown.
chat::ChatState* chat_screen(App& app);
const chat::ChatState* chat_screen(const App& app);

// What start-up fixes for boot.
struct BootOptions {
  tk::window::Settings main_window;  // an invisible window means a hidden start
  bool tray_available = false;       // the tray icon exists
  // Ends the run once the main window has shown its first frame (used when
  // the program is started by tests).
  bool quit_after_first_frame = false;
  const tk::Clock* clock = nullptr;  // none: the system clock
};

}  // namespace tegul::app
