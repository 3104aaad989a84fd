/*
 * Ties a running call to the app state through a generation number: ending a call raises it, and
 * an event carrying another number is dropped before it can touch the screen. The source of call
 * environments sits in one process-wide slot behind a mutex.
 */
#include "app/calls.hpp"

#include <mutex>
#include <utility>

#include "app/call_actions.hpp"
#include "app/call_stage.hpp"
#include "calls/call_task.hpp"
#include "screens/chat/state.hpp"

namespace tegul::app {

namespace {

struct EnvironmentSlot {
  std::mutex lock;
  CallEnvironmentSource source;
};
EnvironmentSlot& environment_slot() {
  static EnvironmentSlot slot;
  return slot;
}

}  // namespace

void set_call_environment_source(CallEnvironmentSource source) {
  EnvironmentSlot& slot = environment_slot();
  std::lock_guard guard(slot.lock);
  slot.source = std::move(source);
}

std::optional<calls::CallEnvironment> call_environment_now() {
  CallEnvironmentSource source;
  {
    // Only the copy is made under the lock. The source itself runs after the release, so it may be
    // slow or set another source without a deadlock.
    EnvironmentSlot& slot = environment_slot();
    std::lock_guard guard(slot.lock);
    source = slot.source;
  }
  if (!source) return std::nullopt;
  return source();
}

void end_call_locally(App& app) {
  // Raised even when no call handle is held, so events still queued under the old number fail the
  // check in on_call_runtime_event.
  ++app.call_generation;
  if (app.call) {
    (void)calls::call_command_send(*app.call, calls::command::Leave{});
    app.call.reset();
  }
  if (chat::ChatState* chat = chat_screen(app)) {
    chat->call_ui.reset();
    chat->call_layout_menu_open = false;
    if (!chat->prefs.call_layout_sticky) chat->prefs.call_layout = settings::CallLayout::side;
    // A running audio test still needs its status, so it stays.
    if (!app.audio_test) chat->audio_status.reset();
  }
}

tk::Task<AppMessage> on_call_runtime_event(App& app, std::uint64_t generation, calls::CallEvent event) {
  if (generation != app.call_generation) return {};
  // The call task has finished: the call ends here too, whatever the screen,
  // and the service is told.
  if (std::holds_alternative<calls::event::Ended>(event)) return run_call_command(app, chat::CallCommand{1});
  return apply_call_event(app, std::move(event));
}

}  // namespace tegul::app
