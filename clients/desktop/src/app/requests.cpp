/*
 * Builds both tasks from what App holds: its API client for the restore, and its probe address,
 * when one is set, in place of the probe's default.
 */
#include "app/requests.hpp"

#include "app/runtime_task.hpp"
#include "net/probe/probe.hpp"
#include "tasks/session_restore.hpp"

namespace tegul::app {

tk::Task<AppMessage> session_restore(const App& app) { return tasks::session_restore_task(app.api); }

tk::Task<AppMessage> probe_service(const App& app) {
  auto probe = app.probe_url ? net::server_probe(*app.probe_url) : net::server_probe();
  return from_runtime(std::move(probe), [](bool reached) { return AppMessage{AppMessageKind::offline_probed, reached}; });
}

}  // namespace tegul::app
