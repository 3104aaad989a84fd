#include "app/window_tasks.hpp"

#include <utility>

#include "app/forward.hpp"

namespace tegul::app {

tk::Task<AppMessage> show_main_window(App& app) {
  tk::Task<AppMessage> invite;
  if (app.pending_invite && chat_screen(app)) {
    std::string code = std::move(*app.pending_invite);
    app.pending_invite.reset();
    invite = open_invite_code(app, std::move(code));
  }
  app.window_shown = true;
  app.hidden_since.reset();
  tk::Task<AppMessage> show = on_main_window([](tk::WindowId id) -> tk::Task<AppMessage> {
    return tk::window::set_mode(id, tk::window::Mode::Windowed)
        .chain(tk::window::minimize(id, false))
        .chain(tk::window::gain_focus(id));
  });
  return tk::Task<AppMessage>::batch({std::move(invite), std::move(show)});
}

}  // namespace tegul::app
