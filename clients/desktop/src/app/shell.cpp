#include "app/shell.hpp"

#include <atomic>
#include <chrono>
#include <string>
#include <utility>
#include <vector>

#include "app/core.hpp"
#include "app/offline_view.hpp"
#include "app/overlay.hpp"
#include "app/popout.hpp"
#include "app_message/results.hpp"
#include "app/window_chrome.hpp"
#include "screens/chat/state.hpp"
#include "i18n/tr.hpp"
#include "perf/counters.hpp"
#include "perf/log.hpp"
#include "screens/login/view.hpp"
#include "screens/chat/views/overlay/speakers.hpp"
#include "screens/chat/views/call/popout.hpp"
#include "screens/chat/views/root/root.hpp"
#include "settings/display.hpp"
#include "tk/widgets.hpp"
#include "ui/card_styles.hpp"
#include "ui/palette.hpp"

namespace tegul::app {

namespace {

using Element = tk::Element<AppMessage>;

// The first main-window view of the process measures how long start-up took
// to show something; the flag is set whether or not the log is on.
void note_first_view(const App& app) {
  static std::atomic<bool> seen{false};
  if (seen.exchange(true)) return;
  if (auto started = perf::perf_started_at()) app.record("startup_to_first_view", perf::perf_ms_since(*started));
}

Element full_window(Element content, std::string id) {
  return tk::container(std::move(content))
      .id(std::move(id))
      .width(tk::Length::fill())
      .height(tk::Length::fill())
      .center()
      .style(&ui::app_glass_background_style);
}

Element loading_view() { return full_window(tk::text(i18n::tr("Carregando…")), "loading-view"); }

// Room kept above and below the offline screen, so that scrolled to its end
// its tips' card does not touch the window's edge.
constexpr float offline_margin = 24;

// The offline screen centred in the window; in a window shorter than the
// screen (the smallest one), it scrolls, so its tips stay within reach.
Element offline_screen_view(const screen::Offline& offline) {
  Element across = tk::container(offline_view(offline))
                       .width(tk::Length::fill())
                       .padding(tk::Padding(offline_margin, 0))
                       .center_x();
  return full_window(tk::scrollable(std::move(across)).width(tk::Length::fill()), "offline-view");
}

// The chat screen at the size of the area it is given; its messages reach
// the application as chat messages.
Element chat_screen_view(const std::shared_ptr<chat::ChatState>& state) {
  Element screen = tk::responsive<AppMessage>([state](tk::Size size) {
    return chat::views::chat_view(*state, size.width, size.height).map([](chat::ChatMessage m) {
      return chat_message(std::move(m));
    });
  });
  return tk::container(std::move(screen)).id("chat-view").width(tk::Length::fill()).height(tk::Length::fill());
}

// The login screen built for the size the window gives it; its messages
// become the application's `login` message here, once.
Element login_screen_view(const screen::Login& login) {
  return tk::container(tk::responsive<AppMessage>([form = login.form](tk::Size size) {
                         return login::login_view(form, size.width, size.height).map(&login_message);
                       }).into())
      .id("login-view")
      .width(tk::Length::fill())
      .height(tk::Length::fill())
      .style(&ui::app_glass_background_style);
}

// The strip along the top that moves the window (a double click maximizes
// or restores it); the chat screen draws its own.
constexpr float drag_strip_height = 44;

Element drag_strip() {
  Element area = tk::space(tk::Length::fill(), tk::Length::fixed(drag_strip_height));
  return tk::column<AppMessage>({tk::mouse_area(std::move(area))
                                     .on_press(AppMessage{AppMessageKind::window, TwoBytes{0, 0}})
                                     .on_double_click(AppMessage{AppMessageKind::window, TwoBytes{2, 0}})
                                     .into()})
      .width(tk::Length::fill())
      .height(tk::Length::fill());
}

Element screen_view(const App& app) {
  return std::visit(
      [&](const auto& screen) -> Element {
        using S = std::decay_t<decltype(screen)>;
        if constexpr (std::is_same_v<S, screen::Loading>) return loading_view();
        if constexpr (std::is_same_v<S, screen::Login>) return login_screen_view(screen);
        if constexpr (std::is_same_v<S, screen::Chat>) return chat_screen_view(screen.state);
        if constexpr (std::is_same_v<S, screen::Offline>) return offline_screen_view(screen);
      },
      app.screen);
}

}  // namespace

tk::Element<AppMessage> app_shell_view(App& app, tk::WindowId window) {
  if (is_overlay_window(app, window)) {
    const chat::ChatState* chat = chat_screen(app);
    if (!chat) return tk::space(tk::Length::shrink(), tk::Length::shrink()).into<AppMessage>();
    return chat::views::overlay_speakers_view(*chat).map([](chat::ChatMessage m) { return chat_message(std::move(m)); });
  }
  // The pop-out window shows its stream while the chat screen is shown.
  if (app.popout_window && app.popout_window->opened && app.popout_window->window == window) {
    const chat::ChatState* chat = chat_screen(app);
    if (!chat) return tk::space(tk::Length::fill(), tk::Length::fill());
    return chat::views::popout_stream_view(*chat, app.popout_window->stream, app.popout_window->always_on_top)
        .map([](chat::ChatMessage m) { return chat_message(std::move(m)); });
  }
  const auto started = std::chrono::steady_clock::now();
  const chat::ChatState* chat = chat_screen(app);
  Element view = screen_view(app);
  // A call stage filling the screen draws nothing over itself.
  if (!chat || !chat->full_screen) {
    std::vector<Element> layers;
    layers.push_back(std::move(view));
    if (!chat) layers.push_back(drag_strip());
    layers.push_back(window_controls(update_badge(app.update_status)));
    layers.push_back(resize_frame());
    view = tk::stack<AppMessage>(std::move(layers));
  }
  perf::perf_record_view(std::chrono::steady_clock::now() - started);
  note_first_view(app);
  return view;
}

std::string app_window_title(const App& app, tk::WindowId window) {
  if (is_overlay_window(app, window)) return overlay_window_title();
  if (app.popout_window && app.popout_window->opened && app.popout_window->window == window)
    return popout_window_title(app);
  return "Tegul";
}

tk::Appearance app_window_style(const App& app, const tk::Theme& theme) {
  const ui::PaletteColors colors = ui::current_colors();
  if (theme.palette().background.a == 0.0f) return {tk::Color::transparent(), colors.text()};
  tk::Color background = colors.bg_app();
  tk::Color text = colors.text();
  const std::uint8_t appearance = settings::display_settings().appearance.load(std::memory_order_relaxed);
  if (appearance == 2) {
    background.b = 29.0f / 255.0f;
    background.a = 1.0f;
    text = tk::Color::white();
  } else if (appearance == 3) {
    background.b = 238.0f / 255.0f;
    background.a = 1.0f;
    text = tk::Color::black();
  }
  // A flip of the view generation changes the style, so the window redraws.
  if (app.view_generation) background.b = std::min(1.0f, background.b + 1.0f / 255.0f);
  return {background, text};
}

tk::Application<App, AppMessage> application(BootOptions options) {
  tk::Application<App, AppMessage> a;
  a.boot = [options = std::move(options)] { return app_boot(options); };
  a.update = app_update;
  a.view = app_shell_view;
  a.title = app_window_title;
  a.theme = app_theme;
  a.style = app_window_style;
  a.subscription = app_subscriptions;
  return a;
}

}  // namespace tegul::app
