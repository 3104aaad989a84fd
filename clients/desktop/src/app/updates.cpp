#include "app/updates.hpp"

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <utility>

#include <spdlog/spdlog.h>

#include "app/actions.hpp"
#include "app/calls.hpp"
#include "app/core_tasks.hpp"
#include "app/desktop_services.hpp"
#include "app/exits.hpp"
#include "app/forward.hpp"
#include "app/runtime_task.hpp"
#include "app/window_tasks.hpp"
#include "i18n/tr.hpp"
#include "screens/chat/message.hpp"
#include "runtime/spawn.hpp"
#include "screens/chat/state.hpp"
#include "tk/future.hpp"
#include "tasks/calls.hpp"
#include "tray/badge.hpp"
#include "update/tasks.hpp"

namespace tegul::app {

namespace {

constexpr auto background_apply_after = std::chrono::seconds(600);

// A runtime task as a toolkit task; it starts when the toolkit runs it.
tk::Task<AppMessage> as_update_task(plat::rt::Task<update::UpdateEvent> task) {
  return from_runtime(std::move(task), [](update::UpdateEvent event) { return update_message(std::move(event)); });
}

bool hidden_long_enough(const App& app) {
  if (!app.hidden_since) return false;
  const tk::Instant now = app.now();
  if (now < *app.hidden_since) return false;  // not measurable
  return std::chrono::duration_cast<std::chrono::seconds>(now - *app.hidden_since) >= background_apply_after;
}

}  // namespace

tk::Task<AppMessage> update_step_task(const App& app, update::UpdateAction action) {
  auto task = update::startup_update_task(static_cast<std::uint8_t>(action), app.api_url, !app.window_shown);
  if (!task) return {};
  return as_update_task(std::move(*task));
}

tk::Task<AppMessage> apply_update_message(App& app, update::UpdateEvent event) {
  if (std::holds_alternative<update::event::CheckFinished>(event)) app.update_event_at = app.now();
  if (auto* applied = std::get_if<update::event::Applied>(&event)) {
    if (!applied->error) {
      // The update tool has taken over: it installs once this process ends.
      return exit_program(app);
    }
    spdlog::warn("atualização não aplicada error={}", *applied->error);
  }
  const update::UpdateMerge merged = update::update_status_merge(app.update_status, event);
  app.update_status = merged.status;
  // The apply ends this copy: the settings waiting to be saved go first.
  if (merged.action == update::UpdateAction::apply) drain_settings_saves();
  return update_step_task(app, merged.action);
}

bool background_apply_due(const App& app) {
  if (!app.settings.tray.auto_update) return false;
  if (!hidden_long_enough(app)) return false;
  if (app.call) return false;
  if (const chat::ChatState* chat = chat_screen(app)) {
    if (chat->call_ui || !chat->outbox.entries.empty()) return false;
  }
  return app.update_status.state == update::UpdateState::ready;
}

tk::Task<AppMessage> leave_call_on_exit(App& app) {
  const chat::ChatState* chat = chat_screen(app);
  if (!chat || !chat->call_ui) return {};
  const json::Uuid channel = chat->call_ui->channel;
  std::optional<json::Uuid> session;
  if (chat->call_ui->call) session = chat->call_ui->call->id;
  end_call_locally(app);
  return tasks::leave_call_notify_task(app.api, channel, session);
}

tk::Task<AppMessage> on_close_request(tk::WindowId window) {
  return tk::window::get_oldest().then([window](std::optional<tk::WindowId> main) -> tk::Task<AppMessage> {
    if (main && *main == window) return tk::Task<AppMessage>::done(tray_message(1, 0));
    return tk::window::close(window);
  });
}

// The settings as they stand, saved through the action dispatcher.
tk::Task<AppMessage> save_settings_now(App& app) {
  const chat::ChatState* chat = chat_screen(app);
  auto record = std::make_shared<const settings::Settings>(chat ? chat::settings_snapshot(*chat) : app.settings);
  return perform_action(app, {chat::ActionTag::save_settings, chat::SettingsBox{std::move(record)}});
}

tk::Task<AppMessage> hide_to_tray(App& app) {
  app.window_shown = false;
  app.hidden_since = app.now();
  std::vector<tk::Task<AppMessage>> tasks;
  tasks.push_back(on_main_window(
      [](tk::WindowId id) -> tk::Task<AppMessage> { return tk::window::set_mode(id, tk::window::Mode::Hidden); }));
  if (chat_screen(app)) {
    tasks.push_back(forward_chat_message(app, chat::ChatMessage{chat::MessageTag::window_focus, false}));
  }
  // Once per settings file: the program goes on in the background.
  if (!app.settings.tray.notice_shown) {
    app.settings.tray.notice_shown = true;
    if (chat::ChatState* chat = chat_screen(app)) chat->prefs.tray.notice_shown = true;
    tasks.push_back(save_settings_now(app));
    tasks.push_back(toast_task({"Tegul", i18n::tr("O Tegul continua em segundo plano"), app.settings.notify_sound, {}}));
  }
  return tk::Task<AppMessage>::batch(std::move(tasks));
}

tk::Task<AppMessage> request_close(App& app) {
  if (app.tray_available && app.settings.tray.close_to_tray && chat_screen(app)) return hide_to_tray(app);
  return exit_program(app);
}

tk::Task<AppMessage> apply_tray_message(App& app, std::uint8_t type, std::uint8_t kind) {
  switch (type) {
    case 1:
    case 5: return request_close(app);
    case 2: return kind != 1 && app.window_shown ? hide_to_tray(app) : show_main_window(app);
    case 3:
      if (!background_apply_due(app)) return {};
      spdlog::info("aplicando a atualização baixada com o app em segundo plano");
      return apply_update_message(app, update::event::ApplyNow{});
    case 4: {
      // The taskbar button is back: its badge again.
      if (!app.badge_shown) return {};
      const auto [count, muted] = *app.badge_shown;
      return run_discarded<AppMessage>(
          plat::rt::blocking([set = desktop_services().taskbar_badge, count, muted] { set(count, muted); }));
    }
    default: break;
  }
  // The tray icon and its menu (type 0; later types are read the same way).
  switch (kind) {
    case 0: return show_main_window(app);
    case 2: return exit_program(app);
    case 3: {
      const bool muted = !app.settings.tray.mute_notifications;
      app.settings.tray.mute_notifications = muted;
      if (chat::ChatState* chat = chat_screen(app)) chat->prefs.tray.mute_notifications = muted;
      return save_settings_now(app);
    }
    case 4: return apply_update_message(app, update::event::ApplyNow{});
    case 5:
      // The icon is in the tray now: the close button may hide the window
      // there, and the tray hears the state it has not heard yet.
      app.tray_available = true;
      app.tray_state_sent.reset();
      return {};
    default:
      // A single click: hide a visible window, bring back a hidden or minimized one.
      return on_main_window([](tk::WindowId id) -> tk::Task<AppMessage> {
        return tk::window::is_minimized(id).map(
            [](std::optional<bool> minimized) { return tray_message(2, minimized.value_or(false) ? 1 : 0); });
      });
  }
}

}  // namespace tegul::app
