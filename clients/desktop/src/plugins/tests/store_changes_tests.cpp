/*
 * These tests drive the calls that change a plug-in on disk (writing its package, switching it,
 * saving its values, uninstalling it) and the check that gates a run. Most go through the store
 * and then compare the returned error with the files left behind, so a refusal is shown to have
 * changed nothing. The calls meet in each plug-in's state.json and in two files shared by the
 * whole plug-ins folder, trust.json for revocations and digests.json for the modules recorded at
 * install. A run needs the steps in order: package written, plug-in switched on, then the run
 * prepared.
 */
#include <gtest/gtest.h>

#include <thread>

#include "integrity/integrity.hpp"
#include "store_fixture.hpp"

namespace tegul::plugins {
namespace {

// Starts with a comma because manifest() pastes it straight after the description member, which
// also lets it be chained with `fields`.
const std::string networked = R"(,"permissions":{"network":["api.example.com","b.example.com"]})";
const std::string not_installed = "plugin não instalado";

// A state file that cannot be read gives an empty string.
std::string state_text(const fs::path& folder) { return testing::read_file(folder / "state.json").value_or(""); }

TEST_F(StoreFixture, SwitchingOnGrantsTheDomainsAndOffTakesThemBack) {
  install_package(manifest("eco", "1.0.0", networked + fields));
  ASSERT_TRUE(plugin_save_values(*host, "eco", {{"style", "curto"}}).has_value());

  ASSERT_TRUE(plugin_set_enabled(*host, "eco", true).has_value());
  // The whole text is compared, so key order and indentation count too. The grant is copied from
  // the manifest's permissions, and the style saved while the plug-in was off is still there.
  EXPECT_EQ(state_text(host->dir / "eco"),
            "{\n  \"enabled\": true,\n  \"granted_network\": [\n    \"api.example.com\",\n    \"b.example.com\"\n  ],\n"
            "  \"values\": {\n    \"style\": \"curto\"\n  }\n}");
  // No temporary file may stay beside the state once a write has succeeded.
  EXPECT_FALSE(fs::exists(host->dir / "eco" / "state.json.tmp"));

  // Switching off empties the grant as well as clearing the flag, so a later switch-on has to
  // grant the domains afresh. The typed values stay.
  ASSERT_TRUE(plugin_set_enabled(*host, "eco", false).has_value());
  EXPECT_EQ(state_text(host->dir / "eco"),
            "{\n  \"enabled\": false,\n  \"granted_network\": [],\n  \"values\": {\n    \"style\": \"curto\"\n  }\n}");

  // A well-formed id without a folder and an id that is no valid name get different errors.
  EXPECT_EQ(plugin_set_enabled(*host, "nada", true).error(), not_installed);
  EXPECT_EQ(plugin_set_enabled(*host, "../eco", true).error(), "plugin desconhecido");
}

TEST_F(StoreFixture, ARevokedVersionCannotBeSwitchedOnButCanBeSwitchedOff) {
  install_package(manifest("eco"));
  ASSERT_TRUE(plugin_set_enabled(*host, "eco", true).has_value());
  // manifest() gives version 1.0.0 by default, so this entry matches the plug-in that is already
  // on.
  testing::write_file(host->dir / "trust.json", R"({"index_version":2,"revoked":[{"id":"eco","version":"1.0.0"}]})");
  const std::string before = state_text(host->dir / "eco");

  EXPECT_EQ(plugin_set_enabled(*host, "eco", true).error(), "esta versão do plugin foi revogada e não pode ser ligada");
  // The refusal leaves the file byte for byte as it was, still enabled: revoking does not itself
  // rewrite the state.
  EXPECT_EQ(state_text(host->dir / "eco"), before);
  EXPECT_TRUE(plugin_set_enabled(*host, "eco", false).has_value());
  EXPECT_NE(state_text(host->dir / "eco"), before);
}

TEST_F(StoreFixture, SavedTextIsTrimmedAndCutWhileSecretsAreKeptWhole) {
  install_package(manifest("eco", "1.0.0", fields));
  // Replaces the state written at install with one holding a key that no field of the manifest
  // declares.
  testing::write_file(host->dir / "eco" / "state.json", R"({"values":{"gone":"x"}})");
  // Stored beforehand so that the blank value sent for it below has something it could wrongly
  // erase.
  host->secrets->set(plugin_secret_name("eco", "other"), "kept");
  // The last two characters take two bytes each in UTF-8, so a limit counted in bytes would cut
  // elsewhere, inside the "ç".
  const std::string long_text = std::string(299, 'a') + "çé";  // 301 characters
  // 1204 characters with the spaces, far beyond the 300 at which plain text is cut.
  const std::string token = "  " + std::string(1200, 't') + "  ";

  ASSERT_TRUE(plugin_save_values(*host, "eco",
                                 {{"lang", "  "}, {"style", " " + long_text}, {"token", token},
                                  {"other", " \n "}, {"nofield", "ignored"}})
                  .has_value());

  auto listing = plugin_store_list(*host);
  ASSERT_TRUE(listing.has_value());
  // Trimming comes before cutting: without its leading space the text has 301 characters and the
  // first 300 end in "ç". Cutting first would spend one place on the space and lose the "ç". The
  // blank "lang" is kept as an empty value and does not fall back to its default "pt".
  EXPECT_EQ(listing->front().values,
            (std::map<std::string, std::string>{{"lang", ""}, {"style", std::string(299, 'a') + "ç"}}));
  EXPECT_EQ(listing->front().secrets_set, (std::set<std::string>{"other", "token"}));
  // Secrets are compared without printing them.
  EXPECT_TRUE(secret("eco:token") == token);  // not trimmed, not cut
  EXPECT_TRUE(secret("eco:other") == "kept");  // a blank secret changes nothing
  const std::string state = state_text(host->dir / "eco");
  EXPECT_NE(state.find("\"gone\": \"x\""), std::string::npos);  // carried along
  // An undeclared key sent by the caller is dropped, unlike one already in the file.
  EXPECT_EQ(state.find("nofield"), std::string::npos);
  EXPECT_EQ(state.find("tttt"), std::string::npos);  // secrets never reach the file
}

TEST_F(StoreFixture, ASecretTheVaultCannotHoldWholeIsRefusedAndNothingIsSaved) {
  install_package(manifest("eco", "1.0.0", fields));
  const std::string before = state_text(host->dir / "eco");
  // Only "other" is too long. "style" and "token" would be accepted alone, so they show whether
  // everything is checked before anything is written.
  auto saved = plugin_save_values(*host, "eco",
                                  {{"style", "novo"}, {"token", "curto"}, {"other", std::string(1281, 'x')}});
  ASSERT_FALSE(saved.has_value());
  // The message names the field by its label, not by its key "other".
  EXPECT_EQ(saved.error(), "o segredo \"Outro\" é longo demais");
  EXPECT_EQ(state_text(host->dir / "eco"), before);
  // Finding "token" here would mean secrets were stored one at a time before the check had
  // finished.
  EXPECT_FALSE(secret("eco:token"));
  EXPECT_FALSE(secret("eco:other"));
  // Even with no values to save, the plug-in has to be installed.
  EXPECT_EQ(plugin_save_values(*host, "nada", {}).error(), not_installed);
}

TEST_F(StoreFixture, PreparingARunChecksInOrderAndHandsOverTheConfiguration) {
  install_package(manifest("eco", "1.0.0", networked + fields));
  ASSERT_TRUE(plugin_save_values(*host, "eco", {{"style", "curto"}, {"token", "s3cret"}}).has_value());

  // Each call gets one step further than the last: the form of the id, then whether it is
  // installed, then whether it is on. Values could be saved above although the plug-in was off.
  EXPECT_EQ(plugin_prepare_run(*host, "Eco").error(), "plugin desconhecido");
  EXPECT_EQ(plugin_prepare_run(*host, "nada").error(), not_installed);
  EXPECT_EQ(plugin_prepare_run(*host, "eco").error(), "o plugin está desligado");
  ASSERT_TRUE(plugin_set_enabled(*host, "eco", true).has_value());

  // The configuration expected below has three entries for four fields: "lang" was never saved and
  // takes its default, while "other", a secret without a value, is left out instead of being
  // passed as empty.
  auto prepared = plugin_prepare_run(*host, "eco");
  ASSERT_TRUE(prepared.has_value()) << prepared.error();
  EXPECT_EQ(prepared->manifest.id, "eco");
  // The explicit length is needed because the module begins with a zero byte, at which a plain C
  // string would end.
  EXPECT_EQ(prepared->wasm, std::string("\0asm\1\0\0\0", 8));
  EXPECT_EQ(prepared->sha256, integrity::sha256_hex(prepared->wasm));
  // The configuration holds a secret: compared without printing it.
  EXPECT_TRUE(prepared->config == (std::map<std::string, json::Value>{{"lang", json::Value("pt")},
                                                                      {"style", json::Value("curto")},
                                                                      {"token", json::Value("s3cret")}}));

  // An update that asks for one more domain stops runs until switched on again.
  install_package(manifest("eco", "1.1.0", R"(,"permissions":{"network":["api.example.com","c.example.com"]})"));
  // The update kept the state, so the grant still names api.example.com and b.example.com. Both
  // lists have two entries, but c.example.com is not in the old one, and being enabled is not
  // enough.
  EXPECT_EQ(plugin_prepare_run(*host, "eco").error(), "o plugin passou a pedir mais permissões: ligue-o de novo");
  ASSERT_TRUE(plugin_set_enabled(*host, "eco", true).has_value());
  EXPECT_TRUE(plugin_prepare_run(*host, "eco").has_value());

  // Written after the last switch-on, so the revocation has to be looked up when the run is
  // prepared. Being enabled and granted does not outweigh it.
  testing::write_file(host->dir / "trust.json", R"({"revoked":[{"id":"eco","version":"1.1.0"}]})");
  EXPECT_EQ(plugin_prepare_run(*host, "eco").error(), "esta versão do plugin foi revogada: desinstale ou atualize");
}

TEST_F(StoreFixture, OnlyTheModuleRecordedAtInstallRuns) {
  const std::string changed = "o arquivo do plugin foi alterado fora do Tegul: reinstale pelo catálogo";
  install_package(manifest("eco"));
  ASSERT_TRUE(plugin_set_enabled(*host, "eco", true).has_value());
  const fs::path folder = host->dir / "eco";
  EXPECT_EQ(testing::read_file(folder / "plugin.sha256"), integrity::sha256_hex(std::string("\0asm\1\0\0\0", 8)));

  // The digest beside the module is not what is trusted: without it the
  // run goes on, and rewriting it does not let another module in.
  fs::remove(folder / "plugin.sha256");
  EXPECT_TRUE(plugin_prepare_run(*host, "eco").has_value());
  // One zero byte longer than the installed module, enough to change its digest.
  const std::string other("\0asm\1\0\0\0\0", 9);
  testing::write_file(folder / "plugin.wasm", other);
  testing::write_file(folder / "plugin.sha256", integrity::sha256_hex(other));
  // Module and neighbouring digest now agree with each other, so only the record kept outside the
  // plug-in's folder can tell that the module was swapped.
  EXPECT_EQ(plugin_prepare_run(*host, "eco").error(), changed);

  // A plug-in folder put there by hand has no record and never runs.
  install("hand", manifest("hand"), R"({"enabled":true})");
  // Its state says enabled, so the run gets past the switch and stops at the missing record.
  EXPECT_EQ(plugin_prepare_run(*host, "hand").error(), changed);
}

TEST_F(StoreFixture, ModulesRunUpToTheSizeLimit) {
  // The limit is inclusive: a module of exactly this size runs, and one byte more does not.
  const std::string at_limit(plugin_module_limit, 'w');
  install_package(manifest("eco"), at_limit);
  ASSERT_TRUE(plugin_set_enabled(*host, "eco", true).has_value());
  EXPECT_TRUE(plugin_prepare_run(*host, "eco").has_value());
  // Writing the oversized package succeeds; its size is refused when the run is prepared. No
  // second switch-on is needed because reinstalling keeps the state.
  install_package(manifest("eco"), at_limit + "w");
  EXPECT_EQ(plugin_prepare_run(*host, "eco").error(), "o arquivo do plugin é grande demais");
}

TEST_F(StoreFixture, AnUpdateReplacesTheFilesWholeAndKeepsTheState) {
  install_package(manifest("eco", "1.0.0", fields));
  ASSERT_TRUE(plugin_save_values(*host, "eco", {{"style", "curto"}}).has_value());
  ASSERT_TRUE(plugin_set_enabled(*host, "eco", true).has_value());
  const std::string state = state_text(host->dir / "eco");
  // Belongs to neither package, so it survives only if the update writes into the old folder
  // instead of replacing it.
  testing::write_file(host->dir / "eco" / "leftover.txt", "old");
  fs::create_directories(host->dir / ".eco.novo" / "junk");  // a staging folder an earlier failure left

  // The module text is not WebAssembly: neither writing the package nor preparing a run looks
  // inside it.
  install_package(manifest("eco", "2.0.0", fields), "novo");
  EXPECT_EQ(state_text(host->dir / "eco"), state);
  EXPECT_EQ(testing::read_file(host->dir / "eco" / "plugin.wasm"), "novo");
  EXPECT_FALSE(fs::exists(host->dir / "eco" / "leftover.txt"));
  EXPECT_EQ(ids(plugin_store_list(*host)), (std::vector<std::string>{"eco"}));
  EXPECT_EQ(std::distance(fs::directory_iterator(host->dir), fs::directory_iterator()), 2);  // eco, digests.json
  auto prepared = plugin_prepare_run(*host, "eco");
  ASSERT_TRUE(prepared.has_value()) << prepared.error();
  EXPECT_EQ(prepared->manifest.version, "2.0.0");

  // A fresh install starts switched off with nothing granted.
  install_package(manifest("eco2", "1.0.0", networked));
  // The manifest asks for two domains, yet the grant stays empty until the user switches the
  // plug-in on.
  EXPECT_EQ(state_text(host->dir / "eco2"), "{\n  \"enabled\": false,\n  \"granted_network\": [],\n  \"values\": {}\n}");
}

// What the store writes says what the user installed, switched on and typed
// in: only the user may read it, and no link leads a write elsewhere.
TEST_F(StoreFixture, ThePluginFilesAreTheUsersAlone) {
  models::Index index;
  index.format = 1;
  index.version = 1;
  // Together these calls must leave all six files that expect_private looks at. The index version
  // rises before each accept, so no version is offered twice.
  const auto write_all = [&] {
    install_package(manifest("eco", "1.0.0", fields));
    ASSERT_TRUE(plugin_set_enabled(*host, "eco", true).has_value());
    ASSERT_TRUE(plugin_save_values(*host, "eco", {{"style", "curto"}}).has_value());
    ++index.version;
    auto accepted = plugin_catalogue_accept(*host, index);
    ASSERT_TRUE(accepted.has_value()) << accepted.error();
  };
  // Read, write and search for the owner alone on folders, read and write for the owner alone on
  // files. `when` tells in the output which of the two passes failed.
  const auto expect_private = [&](const char* when) {
    const fs::path eco = host->dir / "eco";
    for (const fs::path& dir : {host->dir, eco}) EXPECT_EQ(testing::file_mode(dir), 0700u) << when << ' ' << dir;
    for (const fs::path& file : {host->dir / "trust.json", host->dir / "digests.json", eco / "state.json",
                                 eco / "manifest.json", eco / "plugin.wasm", eco / "plugin.sha256"})
      EXPECT_EQ(testing::file_mode(file), 0600u) << when << ' ' << file;
  };
  write_all();
  expect_private("made anew");

  // Folders and files as they were once written, open to everyone, are
  // closed again by the next writes.
  for (const auto& entry : fs::recursive_directory_iterator(host->dir))
    fs::permissions(entry.path(), entry.is_directory() ? fs::perms(0755) : fs::perms(0644));
  // The recursive iterator yields what is inside the folder but not the folder itself, so that one
  // is opened separately.
  fs::permissions(host->dir, fs::perms(0755));
  write_all();
  expect_private("written again");

  // A plug-ins folder that is a link is written through by nothing.
  const fs::path elsewhere = config / "elsewhere";
  fs::create_directories(elsewhere);
  // The real folder has to go first, since a link cannot be created under a name that is taken.
  fs::remove_all(host->dir);
  fs::create_directory_symlink(elsewhere, host->dir);
  ++index.version;
  EXPECT_EQ(plugin_catalogue_accept(*host, index).error(), "não foi possível acessar os arquivos do plugin");
  auto checked = parse_plugin_manifest(manifest("eco"));
  ASSERT_TRUE(checked.has_value());
  EXPECT_EQ(plugin_write_files(*host, VerifiedPackage{*checked, manifest("eco"), "wasm"}).error(),
            "não foi possível acessar os arquivos do plugin");
  // Checked after both refused calls, so neither may have left even a temporary file behind the
  // link.
  EXPECT_TRUE(fs::is_empty(elsewhere));
}

TEST_F(StoreFixture, ARevokedVersionIsNotWritten) {
  testing::write_file(host->dir / "trust.json", R"({"revoked":[{"id":"eco","version":"1.0.0"}]})");
  auto checked = parse_plugin_manifest(manifest("eco"));
  ASSERT_TRUE(checked.has_value());
  // Called directly because install_package would report the expected refusal as a failure.
  auto written = plugin_write_files(*host, VerifiedPackage{*checked, manifest("eco"), "wasm"});
  ASSERT_FALSE(written.has_value());
  EXPECT_EQ(written.error(), "esta versão do plugin foi revogada");
  // The refusal comes before any trace is left: no plug-in folder and no record of the module.
  EXPECT_FALSE(fs::exists(host->dir / "eco"));
  EXPECT_TRUE(plugin_read_digests(host->dir).empty());
}

TEST_F(StoreFixture, AFailedRecordLeavesAModuleThatDoesNotRun) {
  install_package(manifest("eco"));
  ASSERT_TRUE(plugin_set_enabled(*host, "eco", true).has_value());
  fs::remove(host->dir / "digests.json");
  // A folder with something in it takes the file's name, so the record can neither be written
  // there nor the obstacle be removed as an empty folder.
  fs::create_directories(host->dir / "digests.json" / "in-the-way");
  auto checked = parse_plugin_manifest(manifest("eco", "2.0.0"));
  auto written = plugin_write_files(*host, VerifiedPackage{*checked, manifest("eco", "2.0.0"), "other"});
  ASSERT_FALSE(written.has_value());
  EXPECT_EQ(written.error(), "não foi possível acessar os arquivos do plugin");
  // The plug-in was on before the update, so what stops the run is the lack of a matching record.
  // A write that fails halfway thus ends in a refusal, not in an unrecorded module running.
  EXPECT_EQ(plugin_prepare_run(*host, "eco").error(),
            "o arquivo do plugin foi alterado fora do Tegul: reinstale pelo catálogo");
}

TEST_F(StoreFixture, UninstallDropsTheRecordOfTheModule) {
  install_package(manifest("eco"));
  install_package(manifest("eco2"));
  ASSERT_TRUE(plugin_uninstall(*host, "eco").has_value());
  // The ids share a prefix, so the record must be dropped by exact id.
  EXPECT_EQ(plugin_read_digests(host->dir).count("eco"), 0u);
  EXPECT_EQ(plugin_read_digests(host->dir).count("eco2"), 1u);
}

// Switching and saving both read the whole state and write it back; held
// apart by the plug-in's lock, neither loses the other's change.
TEST_F(StoreFixture, SwitchingAndSavingAtOnceLoseNothing) {
  install_package(manifest("eco", "1.0.0", fields));
  constexpr int rounds = 150;
  // This thread changes only the flag and the loop below only "style". Without the lock, a switch
  // could read style "7", let a save write "8", and then put "7" back.
  std::thread switcher([&] {
    for (int i = 0; i < rounds; ++i) ASSERT_TRUE(plugin_set_enabled(*host, "eco", true).has_value());
  });
  for (int i = 0; i < rounds; ++i)
    ASSERT_TRUE(plugin_save_values(*host, "eco", {{"style", std::to_string(i)}}).has_value());
  // Both writers must be done before the state is read, or the last save could still be
  // overwritten.
  switcher.join();
  const PluginState state = plugin_read_state(host->dir, "eco");
  EXPECT_TRUE(state.enabled);
  // The last round saves "149", which any later switch has to carry along.
  EXPECT_EQ(state.values.at("style"), std::to_string(rounds - 1));
}

}  // namespace
}  // namespace tegul::plugins
