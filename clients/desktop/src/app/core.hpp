#pragma once
// The application core's entry points: the first state and its first work,
// the one update every message goes through, its dispatch, and the
// subscriptions that feed messages in.

#include <utility>

#include "app/message.hpp"
#include "app/state.hpp"
#include "tk/subscription.hpp"
#include "tk/task.hpp"

namespace tegul::app {

// The state at process start and its first work: the start-up update check.
std::pair<App, tk::Task<AppMessage>> app_new(const BootOptions& options);

// The toolkit's boot: the state, then one task that opens the main window
// and only then starts the first work of app_new.
std::pair<App, tk::Task<AppMessage>> app_boot(const BootOptions& options);

// Names and times the message, dispatches it and gives its work.
tk::Task<AppMessage> app_update(App& app, AppMessage message);

// The dispatch alone: applies one message and gives its work.
tk::Task<AppMessage> app_update_match(App& app, AppMessage message);

// What must run for the current state, recomputed after every update.
tk::Subscription<AppMessage> app_subscriptions(const App& app);

}  // namespace tegul::app
