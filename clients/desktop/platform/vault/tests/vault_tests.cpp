#include <cstdlib>

#include <QCoreApplication>

#include <gtest/gtest.h>

#include "vault/vault.hpp"

namespace plat::vault {
namespace {

QCoreApplication &app() {
    static int argc = 1;
    static char name[] = "platform_vault_tests";
    static char *argv[] = {name, nullptr};
    static QCoreApplication instance(argc, argv);
    return instance;
}

// The same contract for every vault: the in-memory one always, the system one
// where a Secret Service answers.
class VaultContract : public ::testing::TestWithParam<std::string> {
protected:
    void SetUp() override {
        app();
        if (GetParam() == "memory") {
            vault_ = std::make_unique<MemoryVault>();
            return;
        }
        vault_ = make_system_vault();
        auto probe = vault_->write(service, "probe", "x");
        if (!probe) {
            if (std::getenv("REQUIRE_SECRET_SERVICE") != nullptr) {
                FAIL() << "no Secret Service answers, yet one was promised: " << error_text(probe.error());
            }
            GTEST_SKIP() << "no Secret Service answers here (" << error_text(probe.error())
                         << "); scripts/test starts one";
        }
        vault_->remove(service, "probe");
    }
    void TearDown() override {
        if (vault_) {
            for (const char *user : {"refresh_token", "plugin:key", "other", "probe"}) {
                vault_->remove(service, user);
                vault_->remove(other_service, user);
            }
        }
    }

    static constexpr const char *service = "plat-vault-test";
    static constexpr const char *other_service = "plat-vault-test-old";
    std::unique_ptr<Vault> vault_;
};

TEST_P(VaultContract, MissingEntryIsNotFound) {
    auto got = vault_->read(service, "refresh_token");
    ASSERT_FALSE(got);
    EXPECT_EQ(got.error(), VaultError::not_found);
}

TEST_P(VaultContract, WriteReadReplaceAndRemove) {
    ASSERT_TRUE(vault_->write(service, "refresh_token", "first"));
    EXPECT_EQ(vault_->read(service, "refresh_token").value(), "first");
    ASSERT_TRUE(vault_->write(service, "refresh_token", "segundo ç ✓"));
    EXPECT_EQ(vault_->read(service, "refresh_token").value(), "segundo ç ✓");
    ASSERT_TRUE(vault_->remove(service, "refresh_token"));
    EXPECT_EQ(vault_->read(service, "refresh_token").error(), VaultError::not_found);
}

TEST_P(VaultContract, EntriesAreKeptApartByServiceAndUser) {
    ASSERT_TRUE(vault_->write(service, "plugin:key", "a"));
    ASSERT_TRUE(vault_->write(other_service, "plugin:key", "b"));
    ASSERT_TRUE(vault_->write(service, "other", "c"));
    EXPECT_EQ(vault_->read(service, "plugin:key").value(), "a");
    EXPECT_EQ(vault_->read(other_service, "plugin:key").value(), "b");
    ASSERT_TRUE(vault_->remove(other_service, "plugin:key"));
    EXPECT_EQ(vault_->read(service, "plugin:key").value(), "a");
}

TEST_P(VaultContract, RemovingAMissingEntrySucceeds) { EXPECT_TRUE(vault_->remove(service, "refresh_token")); }

TEST_P(VaultContract, OversizedSecretIsRefusedAndTheOldEntryStays) {
    ASSERT_TRUE(vault_->write(service, "refresh_token", "kept"));
    EXPECT_TRUE(vault_->write(service, "other", std::string(max_secret_units, 'x')));
    auto refused = vault_->write(service, "refresh_token", std::string(max_secret_units + 1, 'x'));
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.error(), VaultError::too_large);
    EXPECT_EQ(vault_->read(service, "refresh_token").value(), "kept");
}

INSTANTIATE_TEST_SUITE_P(Vaults, VaultContract, ::testing::Values("memory", "system"),
                         [](const auto &info) { return info.param; });

TEST(Utf16Units, CountsCodeUnitsNotBytes) {
    EXPECT_EQ(utf16_units("abc"), 3u);
    EXPECT_EQ(utf16_units("ção"), 3u);
    EXPECT_EQ(utf16_units("😀"), 2u);
}

TEST(MemoryVault, BrokenVaultFailsEveryCall) {
    MemoryVault vault;
    vault.fail_with(VaultError::unavailable);
    EXPECT_EQ(vault.read("s", "u").error(), VaultError::unavailable);
    EXPECT_EQ(vault.write("s", "u", "x").error(), VaultError::unavailable);
    EXPECT_EQ(vault.remove("s", "u").error(), VaultError::unavailable);
    EXPECT_EQ(vault.size(), 0u);
}

} // namespace
} // namespace plat::vault
