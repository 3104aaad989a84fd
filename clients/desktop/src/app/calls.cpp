#include "app/calls.hpp"

#include <utility>

#include "app/call_actions.hpp"
#include "screens/chat/state.hpp"

namespace tegul::app {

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
