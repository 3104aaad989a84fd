/*
 * Turns window messages and changes of the app's state into toolkit tasks; the window changes when
 * a task runs, not when it is built. Work on the main window goes through on_main_window, which
 * looks up the id first, so fields such as window_shown and maximize_on_show are updated before
 * the window follows. Answers the app needs, such as the maximized state, come back as further
 * messages.
 */
#include "app/window_tasks.hpp"

#include <chrono>
#include <utility>

#include "app/forward.hpp"
#include "app_message/results.hpp"
#include "app/updates.hpp"
#include "config/invite.hpp"
#include "i18n/tr.hpp"
#include "tray/window.hpp"

#include <spdlog/spdlog.h>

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
      // The argument comes out of a message, so it is checked before it is used as an index: 0 to
      // 7 name a direction, 8 and above do nothing.
      if (argument >= std::size(directions)) return {};
      return on_main_window([direction = directions[argument]](tk::WindowId id) -> tk::Task<AppMessage> {
        return tk::window::drag_resize(id, direction);
      });
    // Shows the main window, or with the argument set asks whether it is maximized.
    case 5:
      return on_main_window([query = argument != 0](tk::WindowId id) { return app_window_task(id, query, false); });
    default: return {};
  }
}

tk::Task<AppMessage> app_window_task(tk::WindowId id, bool query, bool maximize) {
  // query wins: with it set, maximize is ignored and the window is left as it is.
  if (query) {
    return tk::window::is_maximized(id).map(
        [](bool maximized) { return with_payload(AppMessageKind::window_was_maximized, maximized); });
  }
  tk::Task<AppMessage> windowed = tk::window::set_mode(id, tk::window::Mode::Windowed);
  if (!maximize) return windowed;
  return windowed.chain(tk::Task<AppMessage>(tk::window::maximize(id, true)));
}

tk::Task<AppMessage> fullscreen_window_task(App& app, bool on) {
  if (on) {
    return on_main_window([](tk::WindowId id) -> tk::Task<AppMessage> {
      // The question has to come before the un-maximize, or the answer would be no even for a
      // window that was maximized. Full screen is set last, on a window that is no longer
      // maximized.
      return app_window_task(id, true, false)
          .chain(tk::Task<AppMessage>(tk::window::maximize(id, false)))
          .chain(tk::Task<AppMessage>(tk::window::set_mode(id, tk::window::Mode::Fullscreen)));
    });
  }
  // The flag is cleared as it is read, so it restores the maximized state once; a second
  // switch-off without a new mark just gives a plain window.
  const bool maximize = std::exchange(app.maximize_on_show, false);
  return on_main_window([maximize](tk::WindowId id) { return app_window_task(id, false, maximize); });
}

tl::expected<void, std::string> set_window_capture_excluded(const tk::window::NativeHandle& window, bool exclude) {
  if (window.handle == 0) return tl::unexpected(i18n::tr("janela não encontrada"));
  // The desktops we run on have no way to keep one window out of a capture.
  spdlog::info("exclusão da captura de tela indisponível neste sistema platform={} exclude={}", window.platform, exclude);
  return {};
}

tk::Task<AppMessage> capture_exclusion_task(tk::WindowId id, bool exclude) {
  return tk::window::run_with_handle(id, [exclude](const tk::window::NativeHandle& h) {
           return set_window_capture_excluded(h, exclude).has_value();
         })
      .template discard<AppMessage>();
}

tk::Task<AppMessage> capture_exclusion_reported_task(tk::WindowId id, bool exclude) {
  return tk::window::run_with_handle(id, [exclude](const tk::window::NativeHandle& h) {
    // The result travels with the flag that was asked for, so the receiver can tell a failed hide
    // from a failed reveal.
    return with_payload(AppMessageKind::capture_hidden, CaptureHidden{set_window_capture_excluded(h, exclude), exclude});
  });
}

tk::Task<AppMessage> self_spot_task() {
  return on_main_window([](tk::WindowId id) -> tk::Task<AppMessage> {
    return tk::window::run_with_handle(id, [](const tk::window::NativeHandle& h) {
      return with_payload(AppMessageKind::self_spot, tray::window_display_spot_of(h.handle));
    });
  });
}

tk::Task<AppMessage> show_main_window(App& app) {
  // An invitation that a second start left waits for the chat screen.
  tk::Task<AppMessage> invite;
  if (chat_screen(app)) {
    // Moving the optional leaves the member engaged with a moved-from string, so without the reset
    // the next show would try to open that leftover. The invitation kept by config is taken only
    // if the app holds none. Away from the chat screen neither is touched, and both wait.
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
  // Once the taskbar button exists again, its badge is put back.
  const auto badge_after = [](std::chrono::milliseconds wait) {
    return tk::time::delay(wait).map([](tk::Instant) { return tray_message(4, 0); });
  };
  // The delays are batched with the show, not chained after it, so they are not measured from its
  // end. The second message, at 1500 ms, serves a taskbar button that is not back after 300 ms.
  return tk::Task<AppMessage>::batch({std::move(show), badge_after(std::chrono::milliseconds(300)),
                                      badge_after(std::chrono::milliseconds(1500)), std::move(invite)});
}

}  // namespace tegul::app
