#include "app/shell.hpp"

#include <atomic>

#include "i18n/tr.hpp"
#include "perf/log.hpp"
#include "tk/widgets.hpp"

namespace tegul::app {

namespace {
// The first view of the process measures how long start-up took to show
// something; the flag is set whether or not the log is on.
void note_first_view() {
  static std::atomic<bool> seen{false};
  if (seen.exchange(true)) return;
  if (auto started = perf::perf_started_at()) perf::perf_event("startup_to_first_view", perf::perf_ms_since(*started));
}
}  // namespace

tk::Element<AppMessage> app_view(App&, tk::WindowId) {
  auto loading = tk::text(i18n::tr("Carregando…"));
  auto view = tk::container(tk::Element<AppMessage>(std::move(loading)))
                  .id("loading-view")
                  .width(tk::Length::fill())
                  .height(tk::Length::fill())
                  .center();
  note_first_view();
  return view;
}

tk::Application<App, AppMessage> application(BootOptions options) {
  tk::Application<App, AppMessage> a;
  a.boot = [options = std::move(options)] { return app_boot(options); };
  a.update = app_update;
  a.view = app_view;
  a.title = [](const App&, tk::WindowId) { return std::string("Tegul"); };
  a.subscription = app_subscriptions;
  return a;
}

}  // namespace tegul::app
