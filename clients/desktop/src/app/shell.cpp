#include "app/shell.hpp"

#include <atomic>
#include <chrono>

#include "i18n/tr.hpp"
#include "perf/log.hpp"
#include "tk/widgets.hpp"

namespace tegul::app {

namespace {
// Long enough for the window system to show the first frame.
constexpr auto first_frame_wait = std::chrono::milliseconds(300);
}  // namespace

std::pair<App, tk::Task<AppMessage>> app_boot(const BootOptions& options) {
  App app;
  app.quit_after_first_frame = options.quit_after_first_frame;
  auto opened = tk::window::open(options.main_window).map([](tk::WindowId id) -> AppMessage { return Booted{id}; });
  return {std::move(app), std::move(opened)};
}

tk::Task<AppMessage> app_update(App& app, AppMessage message) {
  if (auto* booted = std::get_if<Booted>(&message)) {
    app.main_window = booted->window;
    if (!app.quit_after_first_frame) return {};
    return tk::time::delay(first_frame_wait).map([](tk::Instant) -> AppMessage { return FirstFrame{}; });
  }
  if (std::holds_alternative<FirstFrame>(message)) return tk::exit();
  return {};
}

namespace {
// The first main-window view of the process measures how long start-up took
// to show something; the flag is set whether or not the log is on.
void note_first_view() {
  static std::atomic<bool> seen{false};
  if (seen.exchange(true)) return;
  if (auto started = perf::perf_started_at()) perf::perf_event("startup_to_first_view", perf::perf_ms_since(*started));
}
}  // namespace

tk::Element<AppMessage> app_view(App& app, tk::WindowId window) {
  auto loading = tk::text(i18n::tr("Carregando…"));
  auto view = tk::container(tk::Element<AppMessage>(std::move(loading)))
                  .id("loading-view")
                  .width(tk::Length::fill())
                  .height(tk::Length::fill())
                  .center();
  if (!app.main_window || app.main_window == window) note_first_view();
  return view;
}

tk::Application<App, AppMessage> application(BootOptions options) {
  tk::Application<App, AppMessage> a;
  a.boot = [options = std::move(options)] { return app_boot(options); };
  a.update = app_update;
  a.view = app_view;
  a.title = [](const App&, tk::WindowId) { return std::string("Tegul"); };
  return a;
}

}  // namespace tegul::app
