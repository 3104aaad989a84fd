/*
 * Packs the results of background plug-in work into application messages, and flattens store
 * records into what the chat screen keeps. A listing first becomes a PluginListOutcome, then
 * travels inside a plugins_changed message, with errors carried along as values.
 */
#include "app_message/payloads.hpp"

#include <memory>
#include <utility>

#include "i18n/tr.hpp"

namespace tegul::app {

PluginListOutcome plugin_list_outcome(plugins::PluginStoreListing listing) {
  if (!listing) return tl::unexpected(std::move(listing.error()));
  // The empty optional says that no catalogue came with this listing. The pair overload always
  // fills it, even when its vector is empty.
  return PluginList{std::move(*listing), std::nullopt};
}

PluginListOutcome plugin_list_outcome(std::pair<plugins::PluginStoreListing, std::vector<models::IndexPlugin>> listed) {
  if (!listed.first) return tl::unexpected(std::move(listed.first.error()));
  return PluginList{std::move(*listed.first), std::move(listed.second)};
}

AppMessage plugins_changed_message(plat::rt::JobResult<PluginListOutcome> job) {
  // Two layers can fail. A failed job holds no outcome, so a translated text stands in for its own
  // error; a job that ended hands over its outcome, which may itself be an error.
  PluginListOutcome outcome = job ? std::move(*job) : PluginListOutcome(tl::unexpected(i18n::tr("plugins indisponíveis")));
  return {AppMessageKind::plugins_changed, std::make_shared<PluginsChanged>(PluginsChanged{std::move(outcome)})};
}

AppMessage plugin_finished_message(chat::PluginRun target, chat::PluginResult outcome) {
  return {AppMessageKind::plugin_finished,
          std::make_shared<PluginFinished>(PluginFinished{std::move(target), std::move(outcome)})};
}

std::vector<chat::InstalledPlugin> chat_plugin_summaries(const std::vector<plugins::InstalledPlugin>& installed) {
  std::vector<chat::InstalledPlugin> out;
  out.reserve(installed.size());
  for (const auto& p : installed) {
    std::optional<std::uint64_t> fit;
    // Stays empty when the manifest has no such hook, so a missing hook differs from a limit of 0.
    if (p.manifest.hooks.fit_to_limit) fit = p.manifest.hooks.fit_to_limit->max_input_chars;
    chat::InstalledPlugin plugin{p.manifest.id, p.manifest.name, p.enabled, fit};
    plugin.version = p.manifest.version;
    plugin.description = p.manifest.description;
    plugin.network = p.manifest.permissions.network;
    for (const auto& field : p.manifest.fields)
      plugin.fields.push_back({field.key, field.label, field.kind == plugins::PluginFieldKind::secret});
    plugin.values = p.values;
    plugin.secrets_set = p.secrets_set;
    plugin.revoked = p.revoked;
    for (const auto& a : p.manifest.hooks.compose_actions) plugin.compose_actions.push_back({a.id, a.label});
    for (const auto& a : p.manifest.hooks.message_actions) plugin.message_actions.push_back({a.id, a.label});
    // Disabled and revoked plug-ins are kept too, in the order given.
    out.push_back(std::move(plugin));
  }
  return out;
}

}  // namespace tegul::app
