#include "app/window_tasks.hpp"

#include <utility>

#include "app/forward.hpp"
#include "app/updates.hpp"
#include "config/invite.hpp"

namespace tegul::app {

tk::Task<AppMessage> on_window_message(App& app, std::uint8_t operation, std::uint8_t argument) {
  using tk::window::Direction;
  static constexpr Direction directions[] = {Direction::North,     Direction::South,     Direction::East,
                                             Direction::West,      Direction::NorthEast, Direction::NorthWest,
                                             Direction::SouthEast, Direction::SouthWest};
  switch (operation) {
    case 0: return on_main_window([](tk::WindowId id) -> tk::Task<AppMessage> { return tk::window::drag(id); });
    case 1:
      return on_main_window([](tk::WindowId id) -> tk::Task<AppMessage> { return tk::window::minimize(id, true); });
    case 2:
      return on_main_window([](tk::WindowId id) -> tk::Task<AppMessage> { return tk::window::toggle_maximize(id); });
    case 3: return request_close(app);
    case 4:
      if (argument >= std::size(directions)) return {};
      return on_main_window([direction = directions[argument]](tk::WindowId id) -> tk::Task<AppMessage> {
        return tk::window::drag_resize(id, direction);
      });
    default: return {};
  }
}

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
