/*
 * Builds the App's starting state and first tasks, opens the main window, and offers small helpers
 * that look into the App later. app_boot calls app_new and chains the tasks it returns behind the
 * opening of the window. app_new resolves the server addresses early, since the API client is
 * built from them and their check decides between the login form and restoring a session.
 */
#include <chrono>
#include <memory>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include <spdlog/spdlog.h>

#include "app/core.hpp"
#include "app/overlay.hpp"
#include "app/requests.hpp"
#include "app/updates.hpp"
#include "autostart/autostart.hpp"
#include "config/server.hpp"
#include "net/session_store/session_store.hpp"
#include "perf/log.hpp"
#include "plugins/host.hpp"
#include "screens/chat/looks/prefs.hpp"
#include "screens/chat/state.hpp"
#include "settings/file.hpp"
#include "themes/boot.hpp"
#include "ui/toolkit_theme.hpp"
#include "vault/vault.hpp"

namespace tegul::app {

namespace {

// Long enough for the window system to show the first frame.
constexpr auto first_frame_wait = std::chrono::milliseconds(300);

std::shared_ptr<net::SessionStore> system_session_store() {
  return std::make_shared<net::VaultSessionStore>(std::shared_ptr<plat::vault::Vault>(plat::vault::make_system_vault()));
}

}  // namespace

// The product is taken before the exclusive or, so one random draw is spread over the 64 bits and
// a second is mixed in. Each default-built hasher draws its own seed.
SeededHash::SeededHash() : seed(std::random_device{}() * 0x9e3779b97f4a7c15ULL ^ std::random_device{}()) {}

// Xor-shifts and multiplications by odd numbers can be undone, so different values stay different
// through the mixing; only the cast can merge them, where size_t is narrower than 64 bits.
std::size_t SeededHash::operator()(std::uint64_t value) const noexcept {
  std::uint64_t x = value ^ seed;
  x ^= x >> 33;
  x *= 0xff51afd7ed558ccdULL;
  x ^= x >> 33;
  x *= 0xc4ceb9fe1a85ec53ULL;
  x ^= x >> 33;
  return static_cast<std::size_t>(x);
}

void App::record(std::string_view name, double ms, std::optional<std::string_view> detail) const {
  if (measure) {
    measure(name, ms, detail);
  } else {
    perf::perf_event(name, ms, detail);
  }
}

// The result is null on another screen and dangles once the chat state is replaced, so fetch it
// again after a call that may switch screens.
chat::ChatState* chat_screen(App& app) {
  auto* chat = std::get_if<screen::Chat>(&app.screen);
  return chat ? chat->state.get() : nullptr;
}
const chat::ChatState* chat_screen(const App& app) {
  const auto* chat = std::get_if<screen::Chat>(&app.screen);
  return chat ? chat->state.get() : nullptr;
}
login::LoginState* login_screen(App& app) {
  auto* login = std::get_if<screen::Login>(&app.screen);
  return login ? &login->form : nullptr;
}

std::pair<App, tk::Task<AppMessage>> app_new(const BootOptions& options) {
  App app;
  if (options.clock) app.clock = options.clock;
  app.measure = options.measure;
  app.probe_url = options.probe_url;
  app.on_first_screen = options.on_first_screen;

  config::ResolvedEndpoints endpoints = config::resolve_server_endpoints();
  // A load error is only logged and the start goes on with the addresses returned; check_error
  // below is what leads to the login form.
  if (endpoints.load_error)
    spdlog::warn("servidor configurado inválido; usando este computador error={}", *endpoints.load_error);
  app.api_url = std::move(endpoints.endpoints.rest);
  app.gateway_url = std::move(endpoints.endpoints.gateway);
  app.settings = settings::settings_load();
  app.config_error = std::move(endpoints.check_error);
  std::shared_ptr<net::SessionStore> store = options.session_store ? options.session_store : system_session_store();
  app.api = net::api_client_new(app.api_url, std::move(store));

  std::vector<tk::Task<AppMessage>> first;
  if (app.config_error) {
    // Nothing carries credentials anywhere while the addresses are refused.
    app.screen = screen::Login{login::login_state_fresh(app.config_error)};
  } else {
    app.screen = screen::Loading{};
    first.push_back(session_restore(app));
  }

  // The update check against the configured server.
  const update::UpdateMerge started = update::update_status_merge({}, update::event::CheckNow{});
  app.update_status = started.status;
  first.push_back(update_step_task(app, started.action));

  app.plugins = plugins::plugin_host_new();
  app.tray_available = options.tray_available;
  // A hidden start (allowed only with a tray icon) counts as hidden to the tray.
  app.window_shown = options.main_window.visible;
  if (!app.window_shown) app.hidden_since = app.now();
  app.autostart_enabled = autostart::autostart_is_set(autostart::run_value_name);
  if (auto root = media::temp_media_root()) app.temp_store = media::temp_store_new(std::move(*root));
  return {std::move(app), tk::Task<AppMessage>::batch(std::move(first))};
}

std::pair<App, tk::Task<AppMessage>> app_boot(const BootOptions& options) {
  auto [app, first] = app_new(options);
  // A copy, because the branch below moves first into a new batch; without that option this copy
  // is what runs.
  tk::Task<AppMessage> after_open = first;
  if (options.quit_after_first_frame) {
    // The wait begins once the window is open and runs beside the first tasks, so the exit does
    // not wait for them.
    tk::Task<AppMessage> quit = tk::time::delay(first_frame_wait).discard().chain(tk::exit());
    after_open = tk::Task<AppMessage>::batch({std::move(first), std::move(quit)});
  }
  tk::Task<AppMessage> boot = tk::window::open(options.main_window).discard().chain(std::move(after_open));
  // Names from a structured binding are not moved implicitly on return, hence the explicit move.
  return {std::move(app), std::move(boot)};
}

tk::Theme app_theme(const App& app, tk::WindowId window) {
  const settings::Accent accent = chat::derive_effective_accent(app.settings, themes::failed_boot_theme_hash());
  // The overlay shows over a game: nothing of its window but its panel.
  if (is_overlay_window(app, window)) return ui::overlay_toolkit_theme(ui::accent_color(accent));
  // The text size holds to the slider's range, whatever a hand-edited file says.
  tk::Theme theme = ui::product_toolkit_theme(ui::accent_color(accent));
  // The setting is a percentage: 125, if the range allows it, gives a factor of 1.25.
  theme.set_text_scale(chat::text_scale_from(float(app.settings.text_scale)) / 100.f);
  return theme;
}

}  // namespace tegul::app
