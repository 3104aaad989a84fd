// The system vault against a Secret Service of the test's own, on the session
// bus under a name of its own: one that shows a prompt for every call and
// never completes it, as a locked keyring does with nobody at the screen, and
// one that has nothing stored and is started again between calls.
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <functional>
#include <memory>
#include <ostream>
#include <string>

#include <gio/gio.h>

#include <gtest/gtest.h>

#include "vault/vault.hpp"

namespace plat::vault {

void PrintTo(VaultError error, std::ostream *out) { *out << error_text(error); }

namespace {

using namespace std::chrono_literals;

const std::string &bus_name() {
    static const std::string name = "org.tegul.test.Secrets.p" + std::to_string(::getpid());
    return name;
}

constexpr const char *prompt_path = "/org/tegul/test/prompt/1";

class FakeSecretService {
public:
    enum class Mode {
        prompts,       // every call that may show a prompt shows one, never completed
        nothing_kept,  // no entries, no prompts
    };

    explicit FakeSecretService(Mode mode) : mode_(mode) {
        GError *error = nullptr;
        gchar *address = g_dbus_address_get_for_bus_sync(G_BUS_TYPE_SESSION, nullptr, &error);
        if (address != nullptr) {
            connection_ = g_dbus_connection_new_for_address_sync(
                address,
                static_cast<GDBusConnectionFlags>(G_DBUS_CONNECTION_FLAGS_AUTHENTICATION_CLIENT |
                                                  G_DBUS_CONNECTION_FLAGS_MESSAGE_BUS_CONNECTION),
                nullptr, nullptr, &error);
            g_free(address);
        }
        if (connection_ == nullptr) {
            failure_ = error != nullptr ? error->message : "no session bus";
            g_clear_error(&error);
            return;
        }
        filter_ = g_dbus_connection_add_filter(connection_, &FakeSecretService::filter, this, nullptr);
        GVariant *owned = g_dbus_connection_call_sync(
            connection_, "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus", "RequestName",
            g_variant_new("(su)", bus_name().c_str(), 4u /* do not queue */), G_VARIANT_TYPE("(u)"),
            G_DBUS_CALL_FLAGS_NONE, -1, nullptr, &error);
        guint32 reply = 0;
        if (owned != nullptr) {
            g_variant_get(owned, "(u)", &reply);
            g_variant_unref(owned);
        }
        if (reply != 1) {
            failure_ = error != nullptr ? error->message : "the name is taken";
        }
        g_clear_error(&error);
    }
    ~FakeSecretService() {
        if (connection_ != nullptr) {
            g_dbus_connection_remove_filter(connection_, filter_);
            g_dbus_connection_close_sync(connection_, nullptr, nullptr);
            g_object_unref(connection_);
        }
    }
    FakeSecretService(const FakeSecretService &) = delete;
    FakeSecretService &operator=(const FakeSecretService &) = delete;

    const std::string &failure() const { return failure_; }
    int prompts_shown() const { return prompts_.load(); }
    int prompts_dismissed() const { return dismissed_.load(); }
    int calls() const { return calls_.load(); }

private:
    // Every method call reaches the fake here, on the bus connection's own
    // thread, and is answered at once.
    static GDBusMessage *filter(GDBusConnection *connection, GDBusMessage *message, gboolean incoming,
                                gpointer data) {
        if (!incoming || g_dbus_message_get_message_type(message) != G_DBUS_MESSAGE_TYPE_METHOD_CALL) {
            return message;
        }
        auto *self = static_cast<FakeSecretService *>(data);
        GDBusMessage *reply = self->answer(message);
        g_dbus_connection_send_message(connection, reply, G_DBUS_SEND_MESSAGE_FLAGS_NONE, nullptr, nullptr);
        g_object_unref(reply);
        g_object_unref(message);
        return nullptr;
    }

    GDBusMessage *answer(GDBusMessage *call) {
        ++calls_;
        const std::string member = g_dbus_message_get_member(call);
        const std::string path = g_dbus_message_get_path(call);
        const auto reply = [&](GVariant *body) {
            GDBusMessage *out = g_dbus_message_new_method_reply(call);
            g_dbus_message_set_body(out, body);
            return out;
        };
        const bool prompts = mode_ == Mode::prompts;
        if (member == "GetAll") {
            GVariantBuilder properties;
            g_variant_builder_init(&properties, G_VARIANT_TYPE("a{sv}"));
            if (path == "/org/freedesktop/secrets") {
                g_variant_builder_add(&properties, "{sv}", "Collections", g_variant_new_objv(nullptr, 0));
            }
            return reply(g_variant_new("(a{sv})", &properties));
        }
        if (member == "OpenSession") {
            const gchar *algorithm = nullptr;
            GVariant *input = nullptr;
            g_variant_get(g_dbus_message_get_body(call), "(&sv)", &algorithm, &input);
            g_variant_unref(input);
            if (std::string_view(algorithm) != "plain") {
                return g_dbus_message_new_method_error(call, "org.freedesktop.DBus.Error.NotSupported", "plain only");
            }
            return reply(g_variant_new("(vo)", g_variant_new_string(""), "/org/tegul/test/session/1"));
        }
        const gchar *none[] = {nullptr};
        if (member == "SearchItems") {
            const gchar *locked[] = {"/org/freedesktop/secrets/collection/login/1", nullptr};
            return reply(g_variant_new("(^ao^ao)", none, prompts ? locked : none));
        }
        if (member == "Unlock") {
            return reply(g_variant_new("(^aoo)", none, prompts ? prompt_path : "/"));
        }
        if (member == "CreateItem") {
            if (!prompts) {
                return g_dbus_message_new_method_error(call, "org.freedesktop.DBus.Error.AccessDenied", "no");
            }
            return reply(g_variant_new("(oo)", "/", prompt_path));
        }
        if (member == "Prompt") {
            ++prompts_;
            return reply(g_variant_new("()"));
        }
        if (member == "Dismiss") {
            ++dismissed_;
            return reply(g_variant_new("()"));
        }
        return g_dbus_message_new_method_error(call, "org.freedesktop.DBus.Error.UnknownMethod", "unknown");
    }

    Mode mode_;
    GDBusConnection *connection_ = nullptr;
    guint filter_ = 0;
    std::string failure_;
    std::atomic<int> calls_{0};
    std::atomic<int> prompts_{0};
    std::atomic<int> dismissed_{0};
};

class VaultPrompts : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        // Read whenever libsecret looks the service up, so set before any call.
        ::setenv("SECRET_SERVICE_BUS_NAME", bus_name().c_str(), 1);
    }

    // A fake on the bus, or the test skipped where there is no session bus
    // (failed where a Secret Service, and so a bus, was promised).
    bool started(FakeSecretService &fake) {
        if (fake.failure().empty()) {
            return true;
        }
        if (std::getenv("REQUIRE_SECRET_SERVICE") != nullptr) {
            ADD_FAILURE() << "no session bus for the fake Secret Service: " << fake.failure();
        }
        return false;
    }
};

// A prompt nobody answers ends the call within its bound (and a moment to
// wind down): the prompt is dismissed and the vault answers `unavailable`.
TEST_F(VaultPrompts, AnUnansweredPromptEndsTheCallWithinItsBound) {
    FakeSecretService fake(FakeSecretService::Mode::prompts);
    if (!started(fake)) {
        GTEST_SKIP() << "no session bus here";
    }
    constexpr auto bound = 300ms;
    auto vault = make_system_vault(bound);
    struct Case {
        const char *name;
        std::function<tl::expected<void, VaultError>()> call;
    };
    const Case cases[] = {
        {"write", [&] { return vault->write("plat-vault-test", "refresh_token", "x"); }},
        {"read", [&]() -> tl::expected<void, VaultError> {
             auto got = vault->read("plat-vault-test", "refresh_token");
             if (!got) {
                 return tl::unexpected(got.error());
             }
             return {};
         }},
    };
    int prompts = 0;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const auto started_at = std::chrono::steady_clock::now();
        auto done = c.call();
        const auto took = std::chrono::steady_clock::now() - started_at;
        ASSERT_FALSE(done);
        EXPECT_EQ(done.error(), VaultError::unavailable);
        // Far below the bus's own 25 s limit on a reply: the bound ended it.
        EXPECT_LT(took, 10s);
        EXPECT_EQ(fake.prompts_shown(), ++prompts) << "the call never reached its prompt";
        EXPECT_EQ(fake.prompts_dismissed(), prompts) << "the prompt was left on the screen";
    }
}

// The service goes away and starts again under a new owner of its name
// between two calls: the second call finds it again.
TEST_F(VaultPrompts, FindsTheServiceAgainAfterItStartsAgain) {
    auto vault = make_system_vault(5s);
    for (int run = 0; run < 2; ++run) {
        SCOPED_TRACE(run == 0 ? "first start" : "started again");
        FakeSecretService fake(FakeSecretService::Mode::nothing_kept);
        if (!started(fake)) {
            GTEST_SKIP() << "no session bus here";
        }
        auto got = vault->read("plat-vault-test", "refresh_token");
        ASSERT_FALSE(got);
        EXPECT_EQ(got.error(), VaultError::not_found);
        EXPECT_GT(fake.calls(), 0);
    }
}

// With no service on the bus at all the vault answers `unavailable`, at once.
TEST_F(VaultPrompts, NoServiceIsUnavailable) {
    {
        FakeSecretService probe(FakeSecretService::Mode::nothing_kept);
        if (!started(probe)) {
            GTEST_SKIP() << "no session bus here";
        }
    }
    auto vault = make_system_vault(20s);
    const auto started_at = std::chrono::steady_clock::now();
    auto got = vault->read("plat-vault-test", "refresh_token");
    ASSERT_FALSE(got);
    EXPECT_EQ(got.error(), VaultError::unavailable);
    EXPECT_LT(std::chrono::steady_clock::now() - started_at, 10s) << "it waited for its bound";
}

} // namespace
} // namespace plat::vault
