#include "app/requests.hpp"

#include "app/runtime_task.hpp"
#include "net/probe/probe.hpp"

namespace tegul::app {

tk::Task<AppMessage> session_restore(const App&) { return {}; }

tk::Task<AppMessage> probe_service(const App& app) {
  auto probe = app.probe_url ? net::server_probe(*app.probe_url) : net::server_probe();
  return from_runtime(std::move(probe), [](bool reached) { return AppMessage{AppMessageKind::offline_probed, reached}; });
}

}  // namespace tegul::app
