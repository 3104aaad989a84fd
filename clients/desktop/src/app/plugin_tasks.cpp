/*
 * Turns plug-in requests into coroutines that each end in one message. Enabling and saving values
 * go through `store_task`, which runs the change and a fresh listing in one blocking job, so the
 * answer shows the state after the change. Installing and running await the plug-in library's own
 * tasks, and the catalogue does both: it fetches first, then builds the list in a blocking job.
 * Reported failures travel as error text inside the message.
 */
#include "app/plugin_tasks.hpp"

#include <utility>
#include <variant>

#include "app_message/payloads.hpp"
#include "i18n/tr.hpp"
#include "plugins/install.hpp"
#include "plugins/store.hpp"
#include "runtime/blocking.hpp"

namespace tegul::app {

namespace {

using i18n::tr;

AppMessage no_folder_message() {
  return plugins_changed_message(
      PluginListOutcome(tl::unexpected(tr("Não há pasta para guardar plugins neste computador."))));
}

// A store operation and, when it succeeds, the fresh list; on the blocking pool.
template <class Operation>
plat::rt::Task<AppMessage> store_task(PluginHostPtr host, Operation operation) {
  // A missing host has to be caught here, since the job dereferences the pointer without a check.
  if (!host) co_return no_folder_message();
  // The job holds its own share of the host, which keeps it alive while the work runs on the pool.
  auto job = [host, operation = std::move(operation)]() -> PluginListOutcome {
    // A failed change skips the listing, and its error text takes the list's place.
    if (auto done = operation(*host); !done) return tl::unexpected(std::move(done.error()));
    return plugin_list_outcome(plugins::plugin_store_list(*host));
  };
  co_return plugins_changed_message(co_await plat::rt::blocking(std::move(job)));
}

// Parts are tried first, so any other success must be a text; a text without a label gets an empty
// one.
chat::PluginResult chat_result(tl::expected<plugins::PluginRunResult, std::string> outcome) {
  if (!outcome) return chat::PluginError{std::move(outcome.error())};
  if (auto* parts = std::get_if<plugins::PluginParts>(&*outcome)) return std::move(parts->parts);
  auto& text = std::get<plugins::PluginText>(*outcome);
  return chat::PluginText{text.label.value_or(""), std::move(text.text)};
}

}  // namespace

plat::rt::Task<AppMessage> plugin_list_task(PluginHostPtr host) {
  if (!host) co_return no_folder_message();
  auto job = [host] { return plugin_list_outcome(plugins::plugin_store_list(*host)); };
  co_return plugins_changed_message(co_await plat::rt::blocking(std::move(job)));
}

plat::rt::Task<AppMessage> plugin_enable_task(PluginHostPtr host, std::string id, bool on) {
  return store_task(std::move(host), [id = std::move(id), on](plugins::PluginHost& h) {
    return plugins::plugin_set_enabled(h, id, on);
  });
}

plat::rt::Task<AppMessage> plugin_save_values_task(PluginHostPtr host, std::string id,
                                                   std::map<std::string, std::string> values) {
  return store_task(std::move(host), [id = std::move(id), values = std::move(values)](plugins::PluginHost& h) {
    return plugins::plugin_save_values(h, id, values);
  });
}

plat::rt::Task<AppMessage> plugin_uninstall_task(PluginHostPtr host, std::string id) {
  if (!host) co_return no_folder_message();
  // The uninstall call returns the new list itself, so `store_task`, which would list separately,
  // is not used.
  auto job = [host, id = std::move(id)] { return plugin_list_outcome(plugins::plugin_uninstall_and_list(*host, id)); };
  co_return plugins_changed_message(co_await plat::rt::blocking(std::move(job)));
}

plat::rt::Task<AppMessage> plugin_catalogue_task(PluginHostPtr host, net::ApiClient client) {
  if (!host) co_return no_folder_message();
  // The host is passed as a copy, because the job below needs it again after the fetch.
  auto fetching = plugins::plugin_catalogue_fetch(host, std::move(client));
  auto fetched = co_await std::move(fetching);
  if (!fetched) co_return plugins_changed_message(PluginListOutcome(tl::unexpected(std::move(fetched.error()))));
  auto job = [host, entries = std::move(fetched->plugins)] {
    return plugin_list_outcome(plugins::plugin_list_with_catalogue(*host, entries));
  };
  co_return plugins_changed_message(co_await plat::rt::blocking(std::move(job)));
}

plat::rt::Task<AppMessage> plugin_install_task(PluginHostPtr host, net::ApiClient client, std::string id) {
  if (!host) co_return no_folder_message();
  auto installing = plugins::plugin_install(std::move(host), std::move(client), std::move(id));
  co_return plugins_changed_message(co_await std::move(installing));
}

plugins::PluginRunRequest plugin_run_request(const chat::PluginRun& run) {
  // The start value covers an entry outside the three cases, which then runs as a compose action.
  plugins::PluginHook hook = plugins::PluginHook::compose_action;
  switch (run.entry) {
    case chat::PluginEntry::fit_to_limit: hook = plugins::PluginHook::fit_to_limit; break;
    case chat::PluginEntry::compose: hook = plugins::PluginHook::compose_action; break;
    case chat::PluginEntry::message: hook = plugins::PluginHook::message_action; break;
  }
  return {run.plugin, run.action, run.text, run.limit, hook};
}

plat::rt::Task<AppMessage> plugin_run_task(PluginHostPtr host, chat::PluginRun target) {
  if (!host) co_return plugin_finished_message(std::move(target), chat::PluginError{tr("Os plugins não estão disponíveis.")});
  // The request is built while `target` is still whole; `target` moves into the answer only after
  // the run has ended.
  auto running = plugins::plugin_run_action(std::move(host), plugin_run_request(target));
  auto outcome = co_await std::move(running);
  co_return plugin_finished_message(std::move(target), chat_result(std::move(outcome)));
}

}  // namespace tegul::app
