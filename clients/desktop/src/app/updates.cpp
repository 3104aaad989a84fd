#include "app/updates.hpp"

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <utility>

#include <spdlog/spdlog.h>

#include "app/calls.hpp"
#include "app/forward.hpp"
#include "app/runtime_task.hpp"
#include "app/window_tasks.hpp"
#include "screens/chat/message.hpp"
#include "runtime/spawn.hpp"
#include "screens/chat/state.hpp"
#include "tk/future.hpp"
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
      return tk::Task<AppMessage>::batch({leave_call_on_exit(app), tk::exit()});
    }
    spdlog::warn("atualização não aplicada error={}", *applied->error);
  }
  const update::UpdateMerge merged = update::update_status_merge(app.update_status, event);
  app.update_status = merged.status;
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
  if (chat && chat->call_ui) end_call_locally(app);
  return {};
}

tk::Task<AppMessage> on_close_request(tk::WindowId window) {
  return tk::window::get_oldest().then([window](std::optional<tk::WindowId> main) -> tk::Task<AppMessage> {
    if (main && *main == window) return tk::Task<AppMessage>::done(tray_message(1, 0));
    return tk::window::close(window);
  });
}

tk::Task<AppMessage> request_close(App& app) {
  if (app.tray_available && app.settings.tray.close_to_tray && chat_screen(app)) {
    app.window_shown = false;
    app.hidden_since = app.now();
    tk::Task<AppMessage> unfocused =
        forward_chat_message(app, chat::ChatMessage{chat::MessageTag::window_focus, false});
    tk::Task<AppMessage> hide = on_main_window(
        [](tk::WindowId id) -> tk::Task<AppMessage> { return tk::window::set_mode(id, tk::window::Mode::Hidden); });
    return tk::Task<AppMessage>::batch({std::move(hide), std::move(unfocused)});
  }
  return tk::Task<AppMessage>::batch({leave_call_on_exit(app), tk::exit()});
}

tk::Task<AppMessage> apply_tray_message(App& app, std::uint8_t type, std::uint8_t kind) {
  if (type == 1 || type == 5) return request_close(app);
  if (type == 3) {
    if (!background_apply_due(app)) return {};
    spdlog::info("aplicando a atualização baixada com o app em segundo plano");
    return apply_update_message(app, update::event::ApplyNow{});
  }
  // The tray icon and its menu (type 0; later types are read the same way).
  if (type != 0 && type <= 5) return {};
  switch (kind) {
    case 0: return show_main_window(app);
    case 2: return tk::Task<AppMessage>::batch({leave_call_on_exit(app), tk::exit()});
    case 4: return apply_update_message(app, update::event::ApplyNow{});
    default: return {};
  }
}

}  // namespace tegul::app
