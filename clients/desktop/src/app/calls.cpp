#include "app/calls.hpp"

#include <mutex>
#include <utility>

#include "app/call_actions.hpp"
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
    EnvironmentSlot& slot = environment_slot();
    std::lock_guard guard(slot.lock);
    source = slot.source;
  }
  if (!source) return std::nullopt;
  return source();
}

void end_call_locally(App& app) {
  ++app.call_generation;
  app.call.reset();
  if (chat::ChatState* chat = chat_screen(app)) {
    chat->call_ui.reset();
    if (!chat->prefs.call_layout_sticky) chat->prefs.call_layout = settings::CallLayout::side;
  }
}

tk::Task<AppMessage> on_call_runtime_event(App& app, std::uint64_t generation, calls::CallEvent event) {
  if (generation != app.call_generation) return {};
  return apply_call_event(app, std::move(event));
}

}  // namespace tegul::app
