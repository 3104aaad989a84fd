/*
 * Runs the plugin tasks on a plugin host in a temporary folder and reads the message each ends
 * with. Listing, switching, saving, removing, the catalogue and installing answer with
 * plugins_changed, which holds either a whole list or an error text; a run answers with
 * plugin_finished, which holds its target and outcome. The fixture writes one plugin, eco, which
 * starts switched off, so a test that needs it on must switch it on first. The catalogue comes
 * from a fake service, and a null host means there is no folder for plugins.
 */
#include <gtest/gtest.h>

#include "app_message/payloads.hpp"
#include "app/plugin_tasks.hpp"
#include "env.hpp"
#include "fake_service.hpp"
#include "plugins/manifest.hpp"
#include "plugins/store.hpp"
#include "runtime/spawn.hpp"
#include "runtime/tests/support.hpp"
#include "vault/vault.hpp"

namespace tegul::app {
namespace {

using plugins::PluginHost;

// Two details matter to the tests: the version 1.0.0, which the revocation names, and the single
// hook, a compose action, which makes a run from a message fail.
const std::string eco_manifest =
    R"({"id":"eco","name":"Eco","version":"1.0.0","api_version":0,"description":"",)"
    R"("hooks":{"compose_actions":[{"id":"eco","label":"Eco"}]}})";

const PluginListOutcome& outcome_of(const AppMessage& message) {
  EXPECT_EQ(message.kind, AppMessageKind::plugins_changed);
  return std::get<PluginsChangedBox>(message.payload)->outcome;
}

struct PluginTasks : ::testing::Test {
  PluginTasks() {
    plat::rt::testing::app();
    auto checked = plugins::parse_plugin_manifest(eco_manifest);
    // A module that is no WebAssembly: enough for everything but a run.
    EXPECT_TRUE(plugins::plugin_write_files(*host, {*checked, eco_manifest, "\0asm"}).has_value());
  }
  AppMessage run(plat::rt::Task<AppMessage> task) { return plat::rt::testing::run(std::move(task)); }

  // Declared before the host because members are built in this order and the host needs the
  // folder's path. The fixture also lets go of the host before the folder is removed.
  tegul::testing::TempDir config;
  std::shared_ptr<PluginHost> host = plugins::plugin_host_new_in(config.path(), std::make_shared<plat::vault::MemoryVault>());
};

TEST_F(PluginTasks, EachChangeEndsWithAFreshListOrItsError) {
  const PluginListOutcome& listed = outcome_of(run(plugin_list_task(host)));
  ASSERT_TRUE(listed.has_value());
  EXPECT_FALSE(listed->catalogue.has_value());
  ASSERT_EQ(listed->installed.size(), 1u);
  EXPECT_FALSE(listed->installed[0].enabled);

  // Switching on while the list is read: two messages, each with a whole list.
  auto switching = plat::rt::spawn(plugin_enable_task(host, "eco", true));
  auto listing = plat::rt::spawn(plugin_list_task(host));
  AppMessage switched = plat::rt::testing::run(std::move(switching).value());
  AppMessage read = plat::rt::testing::run(std::move(listing).value());
  ASSERT_TRUE(outcome_of(switched).has_value());
  EXPECT_TRUE(outcome_of(switched)->installed.at(0).enabled);
  ASSERT_TRUE(outcome_of(read).has_value());
  // The two tasks overlap, so this list may show the plugin on or off. Only its length is certain.
  EXPECT_EQ(outcome_of(read)->installed.size(), 1u);

  // The revocation names both id and version, and it is read when the plugin is switched on. The
  // plugin is already on by now, yet the request is still refused, and the answer carries the
  // error in place of a list.
  tegul::testing::write_file(host->dir / "trust.json", R"({"revoked":[{"id":"eco","version":"1.0.0"}]})");
  AppMessage refused = run(plugin_enable_task(host, "eco", true));
  ASSERT_FALSE(outcome_of(refused).has_value());
  EXPECT_EQ(outcome_of(refused).error(), "esta versão do plugin foi revogada e não pode ser ligada");

  EXPECT_EQ(outcome_of(run(plugin_save_values_task(host, "nada", {}))).error(), "plugin não instalado");
  const PluginListOutcome& removed = outcome_of(run(plugin_uninstall_task(host, "eco")));
  ASSERT_TRUE(removed.has_value());
  EXPECT_TRUE(removed->installed.empty());
}

TEST_F(PluginTasks, WithoutAHostTheyAnswerAtOnce) {
  // The three tasks that change something share this text, while a run without a host has its own,
  // checked below.
  const std::string no_folder = "Não há pasta para guardar plugins neste computador.";
  EXPECT_EQ(outcome_of(run(plugin_enable_task(nullptr, "eco", true))).error(), no_folder);
  EXPECT_EQ(outcome_of(run(plugin_save_values_task(nullptr, "eco", {}))).error(), no_folder);
  EXPECT_EQ(outcome_of(run(plugin_uninstall_task(nullptr, "eco"))).error(), no_folder);

  chat::PluginRun target{"eco", "eco", "oi", 4000, chat::PluginEntry::compose, std::nullopt, std::nullopt, 77, "Eco"};
  AppMessage finished = run(plugin_run_task(nullptr, target));
  ASSERT_EQ(finished.kind, AppMessageKind::plugin_finished);
  const auto& box = std::get<PluginFinishedBox>(finished.payload);
  // The target comes back whole even when nothing ran, so the receiver can tell which request has
  // ended.
  EXPECT_EQ(box->target, target);
  EXPECT_EQ(std::get<chat::PluginError>(box->outcome).text, "Os plugins não estão disponíveis.");
}

// A session store that keeps nothing. The test hands the client its tokens directly, so there is
// nothing to load.
class NoSession final : public net::SessionStore {
 public:
  std::optional<std::string> load() override { return std::nullopt; }
  void save(std::string_view) override {}
  void remove() override {}
};

TEST_F(PluginTasks, AFailedCatalogueGivesItsTextAndNoList) {
  tegul::testing::FakeService service;
  // The service's own error text, "fora", must not reach the user: both tasks below answer with
  // the program's fixed sentence.
  service.on("GET", "/api/plugins/index", tegul::testing::FakeResponse::json(503, R"({"error":"fora"})"));
  auto client = net::api_client_new(service.base_url(), std::make_shared<NoSession>());
  plat::rt::testing::run(net::api_tokens_set(client, net::TokenPair{"A", "R"}));
  EXPECT_EQ(outcome_of(run(plugin_catalogue_task(host, client))).error(),
            "O catálogo de plugins não está disponível no servidor.");
  // Installing depends on the catalogue too, so it fails with the same text as listing it.
  EXPECT_EQ(outcome_of(run(plugin_install_task(host, client, "eco"))).error(),
            "O catálogo de plugins não está disponível no servidor.");
}

TEST_F(PluginTasks, ARunComesBackWithItsTarget) {
  // Switched on first, so the error below can't be about the plugin being off.
  ASSERT_TRUE(plugins::plugin_set_enabled(*host, "eco", true).has_value());
  chat::PluginRun target{"eco", "eco", "oi", 4000, chat::PluginEntry::message, std::nullopt, std::nullopt, 77, "Eco"};
  AppMessage finished = run(plugin_run_task(host, target));
  const auto& box = std::get<PluginFinishedBox>(finished.payload);
  EXPECT_EQ(box->target, target);
  // The manifest offers "eco" among its compose actions only.
  EXPECT_EQ(std::get<chat::PluginError>(box->outcome).text, "o plugin não oferece essa ação");

  // The entry picks the hook, here message to message_action, and the limit of 4000 is passed on
  // as it is.
  const auto request = plugin_run_request(target);
  EXPECT_EQ(request.hook, plugins::PluginHook::message_action);
  EXPECT_EQ(request.max_chars, 4000u);
  // With compose the action is one the manifest offers, so the run gets past that check and as far
  // as the module, which can't be loaded.
  target.entry = chat::PluginEntry::compose;
  AppMessage invalid = run(plugin_run_task(host, target));
  EXPECT_EQ(std::get<chat::PluginError>(std::get<PluginFinishedBox>(invalid.payload)->outcome).text,
            "módulo WebAssembly inválido");
}

}  // namespace
}  // namespace tegul::app
