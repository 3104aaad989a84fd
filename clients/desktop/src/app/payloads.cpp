/*
 * Wraps a plug-in listing or the answer of a plug-in run in a shared payload record and pairs it
 * with the message kind that says which record it is.
 */
#include "app/payloads.hpp"

#include <memory>
#include <utility>

namespace tegul::app {

AppMessage plugins_changed(tl::expected<std::vector<chat::InstalledPlugin>, std::string> listing) {
  return {AppMessageKind::plugins_changed, std::make_shared<PluginsChanged>(PluginsChanged{std::move(listing)})};
}

AppMessage plugin_finished(chat::PluginRun context, chat::PluginResult outcome) {
  return {AppMessageKind::plugin_finished,
          std::make_shared<PluginFinished>(PluginFinished{std::move(context), std::move(outcome)})};
}

}  // namespace tegul::app
