// The session store and the plug-in secrets over the vault interface: the
// same contract on the in-memory vault and, under the test run's private
// keyring, on the system vault.

#include <cstdlib>
#include <memory>
#include <sstream>

#include <gtest/gtest.h>
#include <spdlog/sinks/ostream_sink.h>
#include <spdlog/spdlog.h>

#include "net/session_store/session_store.hpp"
#include "runtime/tests/support.hpp"
#include "vault/vault.hpp"

namespace tegul::net {
namespace {

using plat::rt::testing::app;

// What the store logged, target by target.
class LogCapture {
 public:
  // Each name is dropped before registration because spdlog throws when a logger name is already
  // registered, and every test in the suite builds its own capture under the same two names.
  LogCapture() {
    for (const char* target : {"tegul::net::session_store", "tegul::plugins::secrets"}) {
      spdlog::drop(target);
      auto logger = std::make_shared<spdlog::logger>(target, std::make_shared<spdlog::sinks::ostream_sink_mt>(out_));
      // Only the message text is kept, so an empty capture means nothing was logged and searches
      // don't meet timestamps or levels.
      logger->set_pattern("%v");
      spdlog::register_logger(logger);
    }
  }
  std::string text() const { return out_.str(); }

 private:
  std::ostringstream out_;
};

class SessionStoreContract : public ::testing::TestWithParam<std::string> {
 protected:
  // GTEST_SKIP returns from here at once, leaving vault and store null. Cleaning before the store
  // is built removes entries that an interrupted earlier run may have left in the system keyring.
  void SetUp() override {
    app();
    if (GetParam() == "memory") {
      vault = std::make_shared<plat::vault::MemoryVault>();
    } else {
      // The system vault is used only with the test run's own keyring: these
      // entries have the program's real names.
      if (std::getenv("REQUIRE_SECRET_SERVICE") == nullptr) GTEST_SKIP() << "no private keyring here";
      vault = plat::vault::make_system_vault();
    }
    clean();
    store = std::make_unique<VaultSessionStore>(vault);
  }
  void TearDown() override {
    // A skipped test still reaches TearDown, with no vault to clean.
    if (vault) clean();
  }
  void clean() {
    // Results are discarded because an entry is usually absent, which is no failure here.
    for (const char* service : {"tegul", "ardosia"}) (void)vault->remove(service, "refresh_token");
    for (const char* service : {"tegul-plugin", "ardosia-plugin"}) (void)vault->remove(service, "p:key");
  }
  // Reads the vault directly, since going through the store would trigger the legacy move that the
  // tests want to observe. A missing entry and a read error both come back as nullopt.
  std::optional<std::string> entry(const char* service, const char* user = "refresh_token") {
    auto got = vault->read(service, user);
    return got ? std::optional<std::string>(*got) : std::nullopt;
  }

  // Being a member, the capture is constructed before SetUp runs, so its loggers are in place
  // before the store exists.
  LogCapture logs;
  std::shared_ptr<plat::vault::Vault> vault;
  std::unique_ptr<VaultSessionStore> store;
};

TEST_P(SessionStoreContract, SavesLoadsAndDeletes) {
  EXPECT_FALSE(store->load());
  store->save("R1");
  store->save("R2");
  EXPECT_EQ(store->load(), "R2");
  store->remove();
  EXPECT_FALSE(store->load());
  store->remove();  // nothing stored: quiet
  EXPECT_EQ(logs.text(), "");
}

TEST_P(SessionStoreContract, MovesTheLegacyEntryOnce) {
  ASSERT_TRUE(vault->write("ardosia", "refresh_token", "OLD"));
  // This load does the move itself: "OLD" is written under "tegul" and then disappears from
  // "ardosia", as the next two checks confirm.
  EXPECT_EQ(store->load(), "OLD");
  EXPECT_EQ(entry("tegul"), "OLD");
  EXPECT_FALSE(entry("ardosia"));
  EXPECT_EQ(store->load(), "OLD");
  // With both present the current entry wins and the legacy one stays.
  ASSERT_TRUE(vault->write("ardosia", "refresh_token", "OLDER"));
  EXPECT_EQ(store->load(), "OLD");
  EXPECT_EQ(entry("ardosia"), "OLDER");
  // An empty current entry counts as none.
  ASSERT_TRUE(vault->write("tegul", "refresh_token", ""));
  // "OLDER" is still in the legacy entry from the previous step, so the emptied current entry
  // makes load fall back to it.
  EXPECT_EQ(store->load(), "OLDER");
  store->remove();
  EXPECT_FALSE(entry("tegul"));
}

TEST_P(SessionStoreContract, ATooLongTokenIsLoggedAndTheOldOneStays) {
  store->save("R1");
  // One unit over the limit, the smallest length that must be refused; the failed save leaves "R1"
  // readable.
  store->save(std::string(plat::vault::max_secret_units + 1, 'x'));
  EXPECT_EQ(store->load(), "R1");
  EXPECT_NE(logs.text().find("não foi possível gravar no cofre de credenciais"), std::string::npos);
  EXPECT_EQ(logs.text().find("xxxx"), std::string::npos);  // never the secret
}

TEST_P(SessionStoreContract, PluginSecretsMoveFromTheLegacyServiceToo) {
  PluginSecretStore secrets(vault);
  EXPECT_FALSE(secrets.get("p:key"));
  ASSERT_TRUE(vault->write("ardosia-plugin", "p:key", "s3"));
  EXPECT_EQ(secrets.get("p:key"), "s3");
  EXPECT_EQ(entry("tegul-plugin", "p:key"), "s3");
  EXPECT_FALSE(entry("ardosia-plugin", "p:key"));
  secrets.remove("p:key");
  // The move already emptied the legacy service, so no old copy can bring the secret back after
  // removal.
  EXPECT_FALSE(secrets.get("p:key"));
  EXPECT_EQ(logs.text(), "");
}

// The parameter doubles as the test name suffix, so it must stay alphanumeric and unique.
INSTANTIATE_TEST_SUITE_P(Vaults, SessionStoreContract, ::testing::Values("memory", "system"),
                         [](const auto& info) { return info.param; });

TEST(SessionStore, ABrokenVaultIsLoggedAndCountsAsEmpty) {
  app();
  LogCapture logs;
  auto vault = std::make_shared<plat::vault::MemoryVault>();
  VaultSessionStore store(vault);
  // Failure is switched on after construction, so load, save and remove each meet it and must log
  // without throwing.
  vault->fail_with(plat::vault::VaultError::unavailable);
  EXPECT_FALSE(store.load());
  store.save("R1");
  store.remove();
  std::string text = logs.text();
  for (const char* message : {"não foi possível ler o cofre de credenciais", "não foi possível gravar no cofre de credenciais",
                              "não foi possível apagar do cofre de credenciais"}) {
    EXPECT_NE(text.find(message), std::string::npos) << message;
  }
  EXPECT_EQ(text.find("R1"), std::string::npos);
}

TEST(PluginSecretUser, PartsCannotRunIntoEachOther) {
  EXPECT_EQ(plugin_secret_user("tradutor", "chave"), "tradutor:chave");
  // Joined without escaping, both pairs would give "a:b:c" and share one vault entry.
  EXPECT_NE(plugin_secret_user("a:b", "c"), plugin_secret_user("a", "b:c"));
  // The percent sign is escaped too, becoming %25, so a part that already contains "%3A" stays
  // distinct from an escaped colon.
  EXPECT_EQ(plugin_secret_user("a%3A", "c"), "a%253A:c");
}

}  // namespace
}  // namespace tegul::net
