#include <chrono>
#include <cstdlib>
#include <latch>
#include <mutex>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include <libsecret/secret.h>

#include <gtest/gtest.h>

#include "runtime/blocking.hpp"
#include "vault/vault.hpp"

namespace plat::vault {

void PrintTo(VaultError error, std::ostream *out) { *out << error_text(error); }

namespace {

constexpr const char *service = "plat-vault-test";
constexpr const char *other_service = "plat-vault-test-old";

// The system vault where a Secret Service answers; none (and the test skipped
// or failed, where one was promised) elsewhere. The service is asked once, and
// briefly: a keyring nobody can unlock would hold each test for a whole bound.
std::unique_ptr<Vault> system_vault() {
    static const std::optional<VaultError> absent = [] {
        auto probe = make_system_vault(std::chrono::seconds(5))->write(service, "probe", "x");
        return probe ? std::nullopt : std::optional(probe.error());
    }();
    if (absent) {
        if (std::getenv("REQUIRE_SECRET_SERVICE") != nullptr) {
            ADD_FAILURE() << "no Secret Service answers, yet one was promised: " << error_text(*absent);
        } else {
            GTEST_LOG_(INFO) << "no Secret Service answers here (" << error_text(*absent) << "); scripts/test starts one";
        }
        return nullptr;
    }
    auto vault = make_system_vault();
    (void)vault->remove(service, "probe");
    return vault;
}

void forget_test_entries(Vault &vault) {
    for (const char *user : {"refresh_token", "plugin:key", "other", "probe"}) {
        (void)vault.remove(service, user);
        (void)vault.remove(other_service, user);
    }
}

// The same contract for every vault: the in-memory one always, the system one
// where a Secret Service answers.
class VaultContract : public ::testing::TestWithParam<std::string> {
protected:
    void SetUp() override {
        if (GetParam() == "memory") {
            vault_ = std::make_unique<MemoryVault>();
            return;
        }
        vault_ = system_vault();
        if (!vault_) {
            GTEST_SKIP();
        }
    }
    void TearDown() override {
        if (vault_) {
            forget_test_entries(*vault_);
        }
    }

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

TEST_P(VaultContract, RemovingAMissingEntrySucceeds) {
    EXPECT_TRUE(vault_->remove(service, "refresh_token"));
    ASSERT_TRUE(vault_->write(service, "refresh_token", "x"));
    ASSERT_TRUE(vault_->remove(service, "refresh_token"));
    EXPECT_TRUE(vault_->remove(service, "refresh_token")) << "removed twice";
}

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

// The system vault alone, where a Secret Service answers.
class SystemVault : public ::testing::Test {
protected:
    void SetUp() override {
        vault_ = system_vault();
        if (!vault_) {
            GTEST_SKIP();
        }
    }
    void TearDown() override {
        if (vault_) {
            forget_test_entries(*vault_);
        }
    }
    std::unique_ptr<Vault> vault_;
};

// Many calls back to back from several threads of a blocking pool, as the
// session store and the plug-in host make them: every call answers, and each
// thread finds its own entry as it left it.
TEST_F(SystemVault, CallsFromSeveralPoolThreadsBackToBack) {
    constexpr int threads = 6;
    constexpr int rounds = 15;
    std::mutex lock;
    std::vector<std::string> faults;
    std::latch finished(threads);
    rt::BlockingPool pool("tegul-vault-test", threads);
    for (int t = 0; t < threads; ++t) {
        pool.start([&, t] {
            const std::string user = "pool-" + std::to_string(t);
            const auto fault = [&](const std::string &what) {
                std::lock_guard guard(lock);
                faults.push_back(user + ": " + what);
            };
            for (int round = 0; round < rounds; ++round) {
                const std::string secret = user + "/" + std::to_string(round);
                if (!vault_->write(service, user, secret)) {
                    fault("write");
                }
                if (auto got = vault_->read(service, user); !got || *got != secret) {
                    fault("read");
                }
                if (!vault_->remove(service, user)) {
                    fault("remove");
                }
                if (auto gone = vault_->read(service, user); gone || gone.error() != VaultError::not_found) {
                    fault("read after remove");
                }
            }
            finished.count_down();
        });
    }
    finished.wait();
    EXPECT_TRUE(faults.empty()) << faults.size() << " failed calls, the first " << faults.front();
}

// The entry form of earlier releases, as the keychain library they used kept
// it, spelled out here apart from the vault's own.
const SecretSchema *old_schema() {
    static const SecretSchema schema = [] {
        SecretSchema s{};
        s.name = "org.qt.keychain";
        s.flags = SECRET_SCHEMA_DONT_MATCH_NAME;
        s.attributes[0] = {"user", SECRET_SCHEMA_ATTRIBUTE_STRING};
        s.attributes[1] = {"server", SECRET_SCHEMA_ATTRIBUTE_STRING};
        s.attributes[2] = {"type", SECRET_SCHEMA_ATTRIBUTE_STRING};
        return s;
    }();
    return &schema;
}

bool store_old_way(const char *server, const char *user, const char *secret) {
    GError *error = nullptr;
    const bool stored = secret_password_store_sync(old_schema(), SECRET_COLLECTION_DEFAULT, server, secret, nullptr,
                                                   &error, "user", user, "server", server, "type", "plaintext", nullptr);
    if (error != nullptr) {
        ADD_FAILURE() << error->message;
        g_error_free(error);
    }
    return stored;
}

struct OldEntry {
    std::string secret;
    std::string label;
    std::string schema;
};

// Every entry of this server and user, whatever its type, in the old form.
std::vector<OldEntry> old_entries(const char *server, const char *user) {
    GError *error = nullptr;
    GList *found = secret_password_search_sync(
        old_schema(), static_cast<SecretSearchFlags>(SECRET_SEARCH_ALL | SECRET_SEARCH_UNLOCK | SECRET_SEARCH_LOAD_SECRETS),
        nullptr, &error, "user", user, "server", server, nullptr);
    if (error != nullptr) {
        ADD_FAILURE() << error->message;
        g_error_free(error);
    }
    std::vector<OldEntry> out;
    for (GList *at = found; at != nullptr; at = at->next) {
        auto *item = static_cast<SecretRetrievable *>(at->data);
        OldEntry entry;
        gchar *label = secret_retrievable_get_label(item);
        entry.label = label != nullptr ? label : "";
        g_free(label);
        GHashTable *attributes = secret_retrievable_get_attributes(item);
        const auto *schema = static_cast<const char *>(g_hash_table_lookup(attributes, "xdg:schema"));
        const auto *type = static_cast<const char *>(g_hash_table_lookup(attributes, "type"));
        entry.schema = schema != nullptr ? schema : "";
        if (type == nullptr || std::string_view(type) != "plaintext") {
            entry.schema += " (type not plaintext)";
        }
        g_hash_table_unref(attributes);
        if (SecretValue *value = secret_retrievable_retrieve_secret_sync(item, nullptr, nullptr)) {
            entry.secret = secret_value_get_text(value);
            secret_value_unref(value);
        }
        out.push_back(std::move(entry));
    }
    g_list_free_full(found, g_object_unref);
    return out;
}

// A session kept by an earlier release is found, replaced in place (the old
// form still finds the new value, and no second entry appears beside it) and
// removed.
TEST_F(SystemVault, KeepsTheEntriesOfEarlierReleases) {
    ASSERT_TRUE(store_old_way(service, "refresh_token", "kept-before"));
    EXPECT_EQ(vault_->read(service, "refresh_token").value_or("(none)"), "kept-before");

    ASSERT_TRUE(vault_->write(service, "refresh_token", "kept-after"));
    auto entries = old_entries(service, "refresh_token");
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_EQ(entries[0].secret, "kept-after");
    EXPECT_EQ(entries[0].label, service);
    EXPECT_EQ(entries[0].schema, "org.qt.keychain");

    ASSERT_TRUE(vault_->remove(service, "refresh_token"));
    EXPECT_TRUE(old_entries(service, "refresh_token").empty());
}

// An entry is named by text: a name that is not UTF-8, or holds a zero byte,
// is refused before the service is asked (which would never answer it).
TEST(SystemVaultNames, NamesThatAreNotTextAreRefused) {
    auto vault = make_system_vault(std::chrono::seconds(5));
    for (const std::string name : {std::string("\xff\xfe"), std::string("refresh\0token", 13)}) {
        EXPECT_EQ(vault->write(service, name, "x").error(), VaultError::failed);
        EXPECT_EQ(vault->read(name, "refresh_token").error(), VaultError::failed);
        EXPECT_EQ(vault->remove(service, name).error(), VaultError::failed);
    }
}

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
