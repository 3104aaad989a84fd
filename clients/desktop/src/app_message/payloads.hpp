#pragma once
// The payload records of the plug-in messages: the outcome of a listing job
// and the answer of a plug-in run with the context it was asked with, and the
// builders that turn the outcomes of background plug-in work into messages.

#include <optional>
#include <string>
#include <vector>

#include <tl/expected.hpp>

#include "app_message/message.hpp"
#include "models/catalog.hpp"
#include "plugins/store.hpp"
#include "runtime/blocking.hpp"
#include "screens/chat/people/social.hpp"

namespace tegul::app {

using plugins::PluginList;
using plugins::PluginListOutcome;

struct PluginsChanged {
  PluginListOutcome outcome;
};
struct PluginFinished {
  chat::PluginRun target;
  chat::PluginResult outcome;
};

// A store listing (or its error text) with no catalogue part.
PluginListOutcome plugin_list_outcome(plugins::PluginStoreListing listing);
// A listing paired with catalogue entries, as the install task ends.
PluginListOutcome plugin_list_outcome(std::pair<plugins::PluginStoreListing, std::vector<models::IndexPlugin>> listed);

// `plugins_changed` from a listing job: its outcome unchanged when the job
// ran to its end; "plugins indisponíveis" when it failed or never ran.
AppMessage plugins_changed_message(plat::rt::JobResult<PluginListOutcome> job);
// `plugin_finished` with the run's target and outcome as the runner gave them.
AppMessage plugin_finished_message(chat::PluginRun target, chat::PluginResult outcome);

// What the chat screen keeps of each installed plug-in.
std::vector<chat::InstalledPlugin> chat_plugin_summaries(const std::vector<plugins::InstalledPlugin>& installed);

}  // namespace tegul::app
