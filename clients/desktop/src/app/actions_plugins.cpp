#include <utility>

#include "app/action_families.hpp"
#include "app/plugin_tasks.hpp"
#include "tasks/frame.hpp"

namespace tegul::app {

// Each operation runs on its own hold of the plug-in host; without a host
// (no configuration folder) the tasks answer at once with the reason, and
// the catalogue is not asked for at all.
ActionTask plugin_action(App& app, chat::ChatAction& action) {
  using chat::ActionTag;
  const PluginHostPtr& host = app.plugins;
  switch (action.tag) {
    case ActionTag::install_plugin:
      return with_action_payload<std::string>(action, [&](std::string& id) {
        return tasks::launch(plugin_install_task(host, app.api, std::move(id)));
      });
    case ActionTag::load_plugin_catalogue:
      if (!host) return {};
      return tasks::launch(plugin_catalogue_task(host, app.api));
    case ActionTag::uninstall_plugin:
      return with_action_payload<std::string>(action, [&](std::string& id) {
        return tasks::launch(plugin_uninstall_task(host, std::move(id)));
      });
    case ActionTag::switch_plugin:
      return with_action_payload<chat::PluginSwitch>(action, [&](chat::PluginSwitch& s) {
        return tasks::launch(plugin_enable_task(host, std::move(s.plugin), s.on));
      });
    case ActionTag::save_plugin_values:
      return with_action_payload<chat::PluginValues>(action, [&](chat::PluginValues& v) {
        return tasks::launch(plugin_save_values_task(host, std::move(v.plugin), std::move(v.values)));
      });
    case ActionTag::run_plugin_action:
      return with_action_payload<chat::PluginRun>(action, [&](chat::PluginRun& run) {
        return tasks::launch(plugin_run_task(host, std::move(run)));
      });
    default: return {};
  }
}

}  // namespace tegul::app
