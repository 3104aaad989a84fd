#include "app/core.hpp"

#include <chrono>
#include <memory>
#include <string>

#include <spdlog/spdlog.h>

#include "app/calls.hpp"
#include "app/payloads.hpp"
#include "app/preview_stream.hpp"
#include "app/updates.hpp"
#include "config/server.hpp"
#include "perf/counters.hpp"
#include "perf/log.hpp"
#include "plugins/host.hpp"
#include "screens/chat/message.hpp"
#include "screens/chat/state.hpp"
#include "settings/file.hpp"

namespace tegul::app {

namespace {

// Long enough for the window system to show the first frame.
constexpr auto first_frame_wait = std::chrono::milliseconds(300);
// An update longer than this is recorded as slow.
constexpr auto update_budget = std::chrono::milliseconds(16);
constexpr auto periodic_update_check = std::chrono::hours(4);
constexpr auto background_check_period = std::chrono::seconds(60);

std::uint8_t screen_phase(const Screen& screen) {
  if (std::holds_alternative<screen::Login>(screen)) return 1;
  if (std::holds_alternative<screen::Chat>(screen)) return 2;
  return 0;
}

tk::Task<AppMessage> on_plugins_changed(App& app, PluginsChanged changed) {
  chat::ChatState* chat = chat_screen(app);
  // A failed listing leaves the list as it was; the chat screen has no line
  // to show its text on yet.
  if (chat && changed.outcome) chat::apply_plugins_changed(*chat, chat_plugin_summaries(changed.outcome->installed));
  return {};
}

tk::Task<AppMessage> on_plugin_finished(App& app, PluginFinished finished) {
  if (chat::ChatState* chat = chat_screen(app))
    chat::apply_plugin_result(*chat, finished.target, std::move(finished.outcome));
  return {};
}

}  // namespace

chat::ChatState* chat_screen(App& app) {
  auto* chat = std::get_if<screen::Chat>(&app.screen);
  return chat ? chat->state.get() : nullptr;
}
const chat::ChatState* chat_screen(const App& app) {
  const auto* chat = std::get_if<screen::Chat>(&app.screen);
  return chat ? chat->state.get() : nullptr;
}

std::pair<App, tk::Task<AppMessage>> app_new(const BootOptions& options) {
  App app;
  if (options.clock) app.clock = options.clock;

  config::ResolvedEndpoints endpoints = config::resolve_server_endpoints();
  if (endpoints.load_error)
    spdlog::warn("servidor configurado inválido; usando este computador error={}", *endpoints.load_error);
  app.api_url = std::move(endpoints.endpoints.rest);
  app.gateway_url = std::move(endpoints.endpoints.gateway);
  app.settings = settings::settings_load();
  app.config_error = std::move(endpoints.check_error);
  if (app.config_error) app.screen = screen::Login{app.config_error};

  app.plugins = plugins::plugin_host_new();
  app.tray_available = options.tray_available;
  // A hidden start (allowed only with a tray icon) counts as hidden to the tray.
  app.window_shown = options.main_window.visible;
  if (!app.window_shown) app.hidden_since = app.now();

  // The first work: the update check against the configured server.
  const update::UpdateMerge started = update::update_status_merge({}, update::event::CheckNow{});
  app.update_status = started.status;
  tk::Task<AppMessage> first = update_step_task(app, started.action);
  return {std::move(app), std::move(first)};
}

std::pair<App, tk::Task<AppMessage>> app_boot(const BootOptions& options) {
  auto [app, first] = app_new(options);
  tk::Task<AppMessage> after_open = first;
  if (options.quit_after_first_frame) {
    tk::Task<AppMessage> quit = tk::time::delay(first_frame_wait).discard().chain(tk::exit());
    after_open = tk::Task<AppMessage>::batch({std::move(first), std::move(quit)});
  }
  tk::Task<AppMessage> boot = tk::window::open(options.main_window).discard().chain(std::move(after_open));
  return {std::move(app), std::move(boot)};
}

tk::Task<AppMessage> app_update_match(App& app, AppMessage message) {
  switch (message.kind) {
    case AppMessageKind::call_runtime:
      if (auto* runtime = message.get<CallRuntime>())
        return on_call_runtime_event(app, runtime->generation, std::move(runtime->event));
      return {};
    case AppMessageKind::preview_stream:
      return preview_stream_open(app);
    case AppMessageKind::boxed: {
      // A chat-screen task made under another chat generation changes nothing.
      auto* box = message.get<Boxed>();
      if (!box || box->chat_generation != app.chat_generation) return {};
      auto inner = chat::take_boxed(box->inner);
      return inner ? app_update_match(app, std::move(*inner)) : tk::Task<AppMessage>{};
    }
    case AppMessageKind::plugins_changed:
      if (auto* box = message.get<PluginsChangedBox>())
        if (auto changed = chat::take_boxed(*box)) return on_plugins_changed(app, std::move(*changed));
      return {};
    case AppMessageKind::plugin_finished:
      if (auto* box = message.get<PluginFinishedBox>())
        if (auto finished = chat::take_boxed(*box)) return on_plugin_finished(app, std::move(*finished));
      return {};
    case AppMessageKind::update:
      if (auto* event = message.get<update::UpdateEvent>()) return apply_update_message(app, std::move(*event));
      return {};
    case AppMessageKind::tray:
      if (auto* tray = message.get<TwoBytes>()) return apply_tray_message(app, tray->first, tray->second);
      return {};
    default:
      return {};
  }
}

tk::Task<AppMessage> app_update(App& app, AppMessage message) {
  const std::string_view name = app_event_name(message);
  const auto started = std::chrono::steady_clock::now();
  tk::Task<AppMessage> work = app_update_match(app, std::move(message));
  const auto took = std::chrono::steady_clock::now() - started;
  perf::perf_record_update(took);
  if (took > update_budget)
    perf::perf_event("slow_update", std::chrono::duration<double, std::milli>(took).count(), name);
  perf::perf_gauges().screen_phase.store(screen_phase(app.screen), std::memory_order_relaxed);
  return work;
}

tk::Subscription<AppMessage> app_subscriptions(const App& app) {
  std::vector<tk::Subscription<AppMessage>> parts;
  if (std::holds_alternative<screen::Offline>(app.screen)) {
    parts.push_back(tk::time::every(std::chrono::seconds(1)).map([](tk::Instant) {
      return plain(AppMessageKind::offline_tick);
    }));
  }
  if (std::holds_alternative<screen::Chat>(app.screen)) {
    // The check at start is separate; this one comes a full period after the
    // chat screen appears.
    parts.push_back(tk::time::every(periodic_update_check).map([](tk::Instant) {
      return update_message(update::event::CheckNow{});
    }));
  }
  if (app.hidden_since) {
    parts.push_back(tk::time::every(background_check_period).map([](tk::Instant) {
      return tray_message(3, 0);
    }));
  }
  return tk::Subscription<AppMessage>::batch(std::move(parts));
}

}  // namespace tegul::app
