#pragma once
// The application core's entry points: the first state and its first work,
// the one update every message goes through, its dispatch, the per-window
// theme, and the subscriptions that feed messages in.

#include <chrono>
#include <string_view>
#include <utility>

#include "app_message/message.hpp"
#include "app/state.hpp"
#include "tk/subscription.hpp"
#include "tk/task.hpp"
#include "tk/theme.hpp"

namespace tegul::app {

// The state at process start and its first work: the session restore (unless
// the server configuration is refused) and the start-up update check.
std::pair<App, tk::Task<AppMessage>> app_new(const BootOptions& options);

// The toolkit's boot: the state, then one task that opens the main window
// and only then starts the first work of app_new.
std::pair<App, tk::Task<AppMessage>> app_boot(const BootOptions& options);

// Names and times the message, dispatches it, runs the after-update passes
// and gives all their work as one batch.
tk::Task<AppMessage> app_update(App& app, AppMessage message);

// The dispatch alone: applies one message and gives its work.
tk::Task<AppMessage> app_update_match(App& app, AppMessage message);

// Adds one update's time to the update statistics and records an update
// longer than 16 ms as "slow_update" with the message's name.
void note_update_time(const App& app, std::chrono::nanoseconds took, std::string_view name);

// The toolkit theme of a window: the product theme with the accent in force.
tk::Theme app_theme(const App& app, tk::WindowId window);

// What must run for the current state, recomputed after every update.
tk::Subscription<AppMessage> app_subscriptions(const App& app);

}  // namespace tegul::app
