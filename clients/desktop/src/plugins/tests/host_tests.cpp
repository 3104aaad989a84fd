/*
 * Exercises the long-lived host object: where it keeps its folder, how it accepts catalogues, and
 * what it holds in memory for modules, runtime and locks. An accepted catalogue lands in
 * host->catalogue, while its version and revocations go to trust.json, which a later host on the
 * same folder reads back. The tests therefore compare memory with disk after both accepted and
 * refused catalogues.
 */
#include <gtest/gtest.h>

#include <functional>

#include "env.hpp"
#include "plugins/files.hpp"
#include "plugins/host.hpp"
#include "plugins/store.hpp"
#include "vault/vault.hpp"

namespace tegul::plugins {
namespace {

TEST(PluginHost, NoConfigurationFolderNoHost) {
  testing::ScopedEnv env({{"TEGUL_CONFIG_DIR", std::nullopt}, {"APPDATA", std::nullopt},
                          {"XDG_CONFIG_HOME", std::nullopt}, {"HOME", std::nullopt}});
  EXPECT_EQ(plugin_host_new(), nullptr);
}

// The order of the members matters: host is built from config and vault, so they have to be
// declared before it. GoogleTest makes a new fixture for each test, so no folder or host is shared
// between them.
struct HostFixture : ::testing::Test {
  testing::TempDir config;
  std::shared_ptr<plat::vault::MemoryVault> vault = std::make_shared<plat::vault::MemoryVault>();
  std::shared_ptr<PluginHost> host = plugin_host_new_in(config.path(), vault);

  models::Index index(std::uint64_t version, std::vector<models::Revoked> revoked = {}) {
    models::Index i;
    i.format = 1;
    i.version = version;
    i.revoked = std::move(revoked);
    return i;
  }
};

TEST_F(HostFixture, ConstructionTouchesNoFolder) {
  EXPECT_EQ(host->dir, config / "plugins");
  EXPECT_FALSE(std::filesystem::exists(host->dir));
  EXPECT_FALSE(host->catalogue.has_value());
}

TEST_F(HostFixture, AcceptingCataloguesKeepsTrustAndRefusesOlderOnes) {
  auto accepted = plugin_catalogue_accept(*host, index(5, {{"eco", "1.0"}}));
  ASSERT_TRUE(accepted.has_value()) << accepted.error();
  EXPECT_EQ(host->catalogue->version, 5u);
  auto trust = json_read_plugin_trust(testing::read_file(config / "plugins" / "trust.json").value_or(""));
  ASSERT_TRUE(trust.has_value());
  EXPECT_EQ(trust->index_version, 5u);
  EXPECT_EQ(trust->revoked, (std::vector<models::Revoked>{{"eco", "1.0"}}));
  // The trust file is written under a temporary name and then renamed, so nothing of that name may
  // remain after success.
  EXPECT_FALSE(std::filesystem::exists(config / "plugins" / "trust.json.tmp"));

  auto older = plugin_catalogue_accept(*host, index(4));
  ASSERT_FALSE(older.has_value());
  EXPECT_EQ(older.error(), "o servidor devolveu um catálogo mais antigo que o já visto e foi ignorado");
  // A refused catalogue leaves the one already held in place.
  EXPECT_EQ(host->catalogue->version, 5u);

  // A host of a later run, with the same trust file, refuses it too.
  auto later = plugin_host_new_in(config.path(), vault);
  // The new host holds no catalogue yet, so its refusal rests on the version 5 stored in
  // trust.json. The same version is accepted again; a lower one is not.
  EXPECT_FALSE(plugin_catalogue_accept(*later, index(4)).has_value());
  EXPECT_TRUE(plugin_catalogue_accept(*later, index(5, {{"eco", "1.0"}})).has_value());
}

TEST_F(HostFixture, OnlyANewerCatalogueCanTakeARevocationBack) {
  // The revocations kept in "trust.json" once the catalogue is accepted, as "id version".
  const auto revoked_after = [&](models::Index accepted) {
    // EXPECT is used because the lambda returns a value, and a failing ASSERT returns without one,
    // which would not compile here.
    EXPECT_TRUE(plugin_catalogue_accept(*host, std::move(accepted)).has_value());
    std::vector<std::string> kept;
    for (const models::Revoked& r : plugin_read_trust(host->dir).revoked) kept.push_back(r.id + " " + r.version);
    return kept;
  };
  using List = std::vector<std::string>;
  EXPECT_EQ(revoked_after(index(5, {{"eco", "1.0"}})), (List{"eco 1.0"}));
  // The same version again, without the revocation or with others: it stays.
  EXPECT_EQ(revoked_after(index(5)), (List{"eco 1.0"}));
  // At an equal version the lists are merged: "eco 1.0" is already kept and is not doubled, and
  // "outro 2.0" goes after it although the catalogue names it first.
  EXPECT_EQ(revoked_after(index(5, {{"outro", "2.0"}, {"eco", "1.0"}})), (List{"eco 1.0", "outro 2.0"}));
  EXPECT_EQ(plugin_read_trust(host->dir).index_version, 5u);
  // A newer version's list is the whole list.
  EXPECT_EQ(revoked_after(index(6, {{"outro", "2.0"}})), (List{"outro 2.0"}));
}

TEST_F(HostFixture, AFailedTrustWriteGivesTheFileErrorText) {
  namespace fs = std::filesystem;
  // Where the write breaks: the plug-ins folder cannot be made, the
  // temporary file cannot be opened, or the rename cannot replace the file.
  const std::vector<std::function<void()>> breaks{
      [&] { testing::write_file(host->dir, "not a folder"); },
      [&] { fs::create_directories(host->dir / "trust.json.tmp"); },
      [&] { fs::create_directories(host->dir / "trust.json" / "inside"); },
  };
  // Clearing the folder removes the obstacle of the previous round, which may be a plain file or a
  // tree, so a round fails for its own reason.
  for (std::size_t i = 0; i < breaks.size(); ++i) {
    fs::remove_all(host->dir);
    breaks[i]();
    auto accepted = plugin_catalogue_accept(*host, index(5));
    ASSERT_FALSE(accepted.has_value()) << i;
    EXPECT_EQ(accepted.error(), "não foi possível acessar os arquivos do plugin") << i;
    // The catalogue is not taken into memory when its trust could not be stored, so the host does
    // not run ahead of what a later run would know.
    EXPECT_FALSE(host->catalogue.has_value()) << i;
  }
}

TEST_F(HostFixture, ForgettingModulesDropsEveryDigestOfThePluginOnly) {
  // Modules are keyed by plug-in id and digest. Null values are enough because the keys decide
  // what is dropped, and "eco2" is there to catch a match by prefix.
  host->modules[{"eco", "aa"}] = nullptr;
  host->modules[{"eco", "bb"}] = nullptr;
  host->modules[{"eco2", "aa"}] = nullptr;
  plugin_cache_forget(*host, "none");
  EXPECT_EQ(host->modules.size(), 3u);
  plugin_cache_forget(*host, "eco");
  ASSERT_EQ(host->modules.size(), 1u);
  EXPECT_EQ(host->modules.begin()->first.first, "eco2");
}

TEST_F(HostFixture, TheRuntimeIsMadeOnceAndAFailureStays) {
  int made = 0;
  // The comma operator counts the call before the failure is returned. The count stays at 1 after
  // two requests, so the first failure was kept and the factory not tried again.
  auto failing = [&]() -> RuntimeSlot { return ++made, tl::unexpected(std::string("sem motor")); };
  EXPECT_EQ(host->runtime(failing).error(), "sem motor");
  EXPECT_EQ(host->runtime(failing).error(), "sem motor");
  EXPECT_EQ(made, 1);
}

TEST_F(HostFixture, EachPluginHasOneLockOfItsOwn) {
  // Two callers naming the same plug-in have to meet at one lock, or they would not exclude each
  // other; a different plug-in gets another.
  EXPECT_EQ(host->plugin_lock("eco"), host->plugin_lock("eco"));
  EXPECT_NE(host->plugin_lock("eco"), host->plugin_lock("eco2"));
}

}  // namespace
}  // namespace tegul::plugins
