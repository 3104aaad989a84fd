#pragma once
// The plug-in operations as tasks: file work and store operations run on the
// blocking pool, catalogue requests and runs on the task itself, and each
// ends as one application message, `plugins_changed` or `plugin_finished`.
// Without a plug-in host (no configuration folder) they answer at once with
// that text, and a run with its own; the application core starts the list
// and catalogue tasks only when there is a host.

#include <map>
#include <memory>
#include <string>

#include "app_message/message.hpp"
#include "net/api/client.hpp"
#include "plugins/host.hpp"
#include "plugins/runner.hpp"
#include "runtime/task.hpp"
#include "screens/chat/people/social.hpp"

namespace tegul::app {

using PluginHostPtr = std::shared_ptr<plugins::PluginHost>;

plat::rt::Task<AppMessage> plugin_list_task(PluginHostPtr host);
plat::rt::Task<AppMessage> plugin_enable_task(PluginHostPtr host, std::string id, bool on);
plat::rt::Task<AppMessage> plugin_save_values_task(PluginHostPtr host, std::string id,
                                                   std::map<std::string, std::string> values);
plat::rt::Task<AppMessage> plugin_uninstall_task(PluginHostPtr host, std::string id);
// The catalogue fetched, checked and accepted, then the installed list with its entries.
plat::rt::Task<AppMessage> plugin_catalogue_task(PluginHostPtr host, net::ApiClient client);
plat::rt::Task<AppMessage> plugin_install_task(PluginHostPtr host, net::ApiClient client, std::string id);

// What the chat screen asked for, as the runner takes it.
plugins::PluginRunRequest plugin_run_request(const chat::PluginRun& run);
// The run's outcome with the chat screen's request attached, unchanged.
plat::rt::Task<AppMessage> plugin_run_task(PluginHostPtr host, chat::PluginRun target);

}  // namespace tegul::app
