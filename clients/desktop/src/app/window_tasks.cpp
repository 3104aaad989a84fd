#include "app/window_tasks.hpp"

#include <utility>

#include "app/forward.hpp"
#include "config/invite.hpp"

namespace tegul::app {

tk::Task<AppMessage> show_main_window(App& app) {
  // An invitation that a second start left waits for the chat screen.
  tk::Task<AppMessage> invite;
  if (chat_screen(app)) {
    std::optional<std::string> code = std::move(app.pending_invite);
    app.pending_invite.reset();
    if (!code) code = config::take_pending_invite();
    if (code) invite = open_invite_code(app, std::move(*code));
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
