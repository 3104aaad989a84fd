/*
 * Ends or restarts the program by chaining the run loop's exit behind the task that leaves the
 * call. The settings are drained before that task is even built, and a restart launches the new
 * copy before it commits to exiting.
 */
#include "app/exits.hpp"

#include <chrono>
#include <utility>

#include <spdlog/spdlog.h>

#include "app/desktop_services.hpp"
#include "app/updates.hpp"
#include "settings/file.hpp"
#include "tk/task.hpp"

namespace tegul::app {

namespace {

constexpr auto leave_notice_limit = std::chrono::seconds(3);

}  // namespace

void drain_settings_saves() {
  if (auto drained = settings::settings_writer().drain(); !drained) {
    spdlog::warn("não foi possível salvar as preferências error={}", drained.error().text);
  }
}

tk::Task<AppMessage> exit_after(tk::Task<AppMessage> leave) {
  if (leave.units() == 0) return tk::exit();
  // The service ends a call whose member stopped sending its heartbeat.
  tk::Task<AppMessage> limit = tk::time::delay(leave_notice_limit).then([](tk::Instant) {
    spdlog::info("saída da chamada sem resposta em 3 s (o servidor a encerra pelo heartbeat)");
    return tk::Task<AppMessage>(tk::exit());
  });
  // Whichever exit arrives first ends the loop, so a leave that gets no answer cannot hold the
  // program open.
  return tk::Task<AppMessage>::batch({leave.chain(tk::Task<AppMessage>(tk::exit())), std::move(limit)});
}

tk::Task<AppMessage> exit_program(App& app) {
  drain_settings_saves();
  return exit_after(leave_call_on_exit(app));
}

tk::Task<AppMessage> restart_program(App& app) {
  drain_settings_saves();
  tk::Task<AppMessage> leave = leave_call_on_exit(app);
  if (!desktop_services().relaunch()) {
    spdlog::warn("não foi possível reabrir o app");
    // No exit is chained here: the call is still left, but this copy goes on running.
    return leave;
  }
  return exit_after(std::move(leave));
}

}  // namespace tegul::app
