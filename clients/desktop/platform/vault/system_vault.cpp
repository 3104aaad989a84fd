// The Secret Service through libsecret. Each call runs libsecret's
// asynchronous form on a main context of its own on the calling thread, the
// way libsecret's blocking calls do, but with a deadline on that context: at
// the deadline the call is cancelled, which dismisses a prompt the service is
// showing, and a call that still has not ended a moment later is left behind.
// Nothing of a call outlives it except what libsecret itself holds, so calls
// from any thread, one after another, never meet. libsecret (with the GIO
// and GObject it brings) is opened when the vault is first used, not at
// start; GLib itself is loaded with the toolkit anyway.
#include <libsecret/secret.h>

#include <chrono>
#include <memory>
#include <mutex>
#include <string>

#include <spdlog/spdlog.h>

#include "libs/system_library.hpp"
#include "vault/vault.hpp"

namespace plat::vault {
namespace {

using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

// The functions of libsecret, GIO and GObject the vault calls.
struct Secret {
    decltype(&::secret_password_lookupv) password_lookupv = nullptr;
    decltype(&::secret_password_lookup_binary_finish) password_lookup_binary_finish = nullptr;
    decltype(&::secret_password_storev_binary) password_storev_binary = nullptr;
    decltype(&::secret_password_store_finish) password_store_finish = nullptr;
    decltype(&::secret_password_clearv) password_clearv = nullptr;
    decltype(&::secret_password_clear_finish) password_clear_finish = nullptr;
    decltype(&::secret_value_new) value_new = nullptr;
    decltype(&::secret_value_get) value_get = nullptr;
    decltype(&::secret_value_unref) value_unref = nullptr;
    decltype(&::secret_service_disconnect) service_disconnect = nullptr;
    decltype(&::secret_error_get_quark) error_quark = nullptr;
    decltype(&::g_cancellable_new) cancellable_new = nullptr;
    decltype(&::g_cancellable_cancel) cancellable_cancel = nullptr;
    decltype(&::g_dbus_error_quark) dbus_error_quark = nullptr;
    decltype(&::g_io_error_quark) io_error_quark = nullptr;
    decltype(&::g_object_ref) object_ref = nullptr;
    decltype(&::g_object_unref) object_unref = nullptr;
};

// Opened on the first call; none when it cannot be.
const Secret *secret_library() {
    static const Secret *loaded = []() -> const Secret * {
        static Secret s;
        using libs::Symbol;
        const bool opened = libs::open_with(
            "libsecret-1.so.0", Symbol{"secret_password_lookupv", &s.password_lookupv},
            Symbol{"secret_password_lookup_binary_finish", &s.password_lookup_binary_finish},
            Symbol{"secret_password_storev_binary", &s.password_storev_binary},
            Symbol{"secret_password_store_finish", &s.password_store_finish},
            Symbol{"secret_password_clearv", &s.password_clearv},
            Symbol{"secret_password_clear_finish", &s.password_clear_finish}, Symbol{"secret_value_new", &s.value_new},
            Symbol{"secret_value_get", &s.value_get}, Symbol{"secret_value_unref", &s.value_unref},
            Symbol{"secret_service_disconnect", &s.service_disconnect},
            Symbol{"secret_error_get_quark", &s.error_quark}, Symbol{"g_cancellable_new", &s.cancellable_new},
            Symbol{"g_cancellable_cancel", &s.cancellable_cancel}, Symbol{"g_dbus_error_quark", &s.dbus_error_quark},
            Symbol{"g_io_error_quark", &s.io_error_quark}, Symbol{"g_object_ref", &s.object_ref},
            Symbol{"g_object_unref", &s.object_unref});
        return opened ? &s : nullptr;
    }();
    return loaded;
}

// Past the vault's first check that the library opened.
const Secret &lib() { return *secret_library(); }

// How long a call may wait for a prompt nobody answers, its turn included.
constexpr std::chrono::milliseconds default_bound = 30s;
// How long a cancelled call gets to wind down before it is left behind.
constexpr std::chrono::milliseconds wind_down = 500ms;

// Entries keep the form that the keychain library of earlier releases gave
// them, so a session kept by an earlier release is still found: its schema
// name (stored, not matched), the user text under "user", the service text
// under "server", "type" "plaintext", and the service text as the label, in
// the default collection.
const SecretSchema *entry_schema() {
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

// The attributes of one entry, owned by the table (a call left behind may
// still hold it).
GHashTable *attributes_of(std::string_view service, std::string_view user, bool with_type) {
    GHashTable *table = g_hash_table_new_full(g_str_hash, g_str_equal, g_free, g_free);
    g_hash_table_insert(table, g_strdup("user"), g_strndup(user.data(), user.size()));
    g_hash_table_insert(table, g_strdup("server"), g_strndup(service.data(), service.size()));
    if (with_type) {
        g_hash_table_insert(table, g_strdup("type"), g_strdup("plaintext"));
    }
    return table;
}

bool is_text(std::string_view text) {
    return text.find('\0') == std::string_view::npos &&
           g_utf8_validate(text.data(), static_cast<gssize>(text.size()), nullptr);
}

// `missing` is what a missing object means to the call: no entry to read or
// remove, or no collection to write into.
VaultError from_gerror(const GError *error, VaultError missing) {
    if (error->domain == lib().error_quark()) {
        switch (error->code) {
        case SECRET_ERROR_NO_SUCH_OBJECT:
            return missing;
        case SECRET_ERROR_IS_LOCKED:
            return VaultError::denied;
        default:
            return VaultError::failed;
        }
    }
    if (error->domain == lib().dbus_error_quark()) {
        switch (error->code) {
        case G_DBUS_ERROR_ACCESS_DENIED:
        case G_DBUS_ERROR_AUTH_FAILED:
            return VaultError::denied;
        case G_DBUS_ERROR_SERVICE_UNKNOWN:
        case G_DBUS_ERROR_NAME_HAS_NO_OWNER:
        case G_DBUS_ERROR_NO_REPLY:
        case G_DBUS_ERROR_TIMEOUT:
        case G_DBUS_ERROR_TIMED_OUT:
        case G_DBUS_ERROR_NO_SERVER:
        case G_DBUS_ERROR_DISCONNECTED:
        case G_DBUS_ERROR_UNKNOWN_OBJECT:
        case G_DBUS_ERROR_SPAWN_EXEC_FAILED:
        case G_DBUS_ERROR_SPAWN_FAILED:
        case G_DBUS_ERROR_SPAWN_SERVICE_NOT_FOUND:
        case G_DBUS_ERROR_SPAWN_SERVICE_INVALID:
        case G_DBUS_ERROR_SPAWN_FILE_INVALID:
        case G_DBUS_ERROR_SPAWN_CHILD_EXITED:
            return VaultError::unavailable;
        default:
            return VaultError::failed;
        }
    }
    if (error->domain == lib().io_error_quark()) {
        switch (error->code) {
        case G_IO_ERROR_CANCELLED: // the person at the screen dismissed the prompt
            return VaultError::denied;
        case G_IO_ERROR_DBUS_ERROR:
            return VaultError::failed;
        default: // no session bus to reach the service on
            return VaultError::unavailable;
        }
    }
    return VaultError::failed;
}

// A failure after which the next call looks the service up again: it is gone,
// or it was started again under a new owner the cached proxy does not know.
bool service_lost(VaultError error) { return error == VaultError::unavailable; }

// Where a call's result lands. The callback holds it through a heap handle of
// its own, so a call left behind never reaches back into a finished one.
struct Landing {
    GAsyncResult *result = nullptr;
    ~Landing() {
        if (result != nullptr) {
            lib().object_unref(result);
        }
    }
};

// One asynchronous libsecret call run to its end, or to its deadline, on a
// private main context pushed as the thread's default while it runs.
class BoundedCall {
public:
    explicit BoundedCall(Clock::time_point deadline)
        : context_(g_main_context_new()), cancellable_(lib().cancellable_new()), landing_(std::make_shared<Landing>()),
          deadline_(deadline) {
        g_main_context_push_thread_default(context_);
    }
    ~BoundedCall() {
        for (GSource *source : {deadline_source_, wind_down_source_}) {
            if (source != nullptr) {
                g_source_destroy(source);
                g_source_unref(source);
            }
        }
        g_main_context_pop_thread_default(context_);
        lib().object_unref(cancellable_);
        // A call left behind keeps the context alive through its own sources;
        // they are never dispatched again.
        g_main_context_unref(context_);
    }
    BoundedCall(const BoundedCall &) = delete;
    BoundedCall &operator=(const BoundedCall &) = delete;

    GCancellable *cancellable() const { return cancellable_; }
    static void done(GObject *, GAsyncResult *result, gpointer data) {
        auto *landing = static_cast<std::shared_ptr<Landing> *>(data);
        (*landing)->result = static_cast<GAsyncResult *>(lib().object_ref(result));
        delete landing;
    }
    gpointer done_data() const { return new std::shared_ptr<Landing>(landing_); }

    // The call's result; none when it was left behind. A call cancelled at
    // its deadline may still end, with its own result or as cancelled.
    GAsyncResult *wait() {
        deadline_source_ = timer(deadline_ - Clock::now(), &BoundedCall::on_deadline);
        while (landing_->result == nullptr && !left_behind_) {
            g_main_context_iteration(context_, TRUE);
        }
        return landing_->result;
    }
    bool expired() const { return expired_; }

private:
    GSource *timer(Clock::duration after, gboolean (*fire)(gpointer)) {
        const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(after).count();
        GSource *source = g_timeout_source_new(static_cast<guint>(ms > 0 ? ms : 0));
        g_source_set_callback(source, fire, this, nullptr);
        g_source_attach(source, context_);
        return source;
    }
    static gboolean on_deadline(gpointer data) {
        auto *self = static_cast<BoundedCall *>(data);
        self->expired_ = true;
        lib().cancellable_cancel(self->cancellable_);
        self->wind_down_source_ = self->timer(wind_down, &BoundedCall::on_wind_down);
        return G_SOURCE_REMOVE;
    }
    static gboolean on_wind_down(gpointer data) {
        static_cast<BoundedCall *>(data)->left_behind_ = true;
        return G_SOURCE_REMOVE;
    }

    GMainContext *context_;
    GCancellable *cancellable_;
    std::shared_ptr<Landing> landing_;
    Clock::time_point deadline_;
    GSource *deadline_source_ = nullptr;
    GSource *wind_down_source_ = nullptr;
    bool expired_ = false;
    bool left_behind_ = false;
};

// Calls go to the service one at a time, each within its own bound.
std::timed_mutex &turn() {
    static std::timed_mutex mutex;
    return mutex;
}

class SecretServiceVault final : public Vault {
public:
    explicit SecretServiceVault(std::chrono::milliseconds bound) : bound_(bound) {}

    tl::expected<std::string, VaultError> read(std::string_view service, std::string_view user) override {
        if (!is_text(service) || !is_text(user)) {
            return refuse("read");
        }
        std::string secret;
        auto done = run("read", [&](BoundedCall &call) -> tl::expected<void, VaultError> {
            GHashTable *attributes = attributes_of(service, user, true);
            lib().password_lookupv(entry_schema(), attributes, call.cancellable(), &BoundedCall::done,
                                   call.done_data());
            g_hash_table_unref(attributes);
            GAsyncResult *result = call.wait();
            if (result == nullptr) {
                return tl::unexpected(VaultError::unavailable);
            }
            GError *error = nullptr;
            SecretValue *value = lib().password_lookup_binary_finish(result, &error);
            if (error != nullptr) {
                return tl::unexpected(failure("read", error, VaultError::not_found, call));
            }
            if (value == nullptr) {
                return tl::unexpected(VaultError::not_found);
            }
            gsize length = 0;
            const gchar *bytes = lib().value_get(value, &length);
            secret.assign(bytes, length);
            lib().value_unref(value);
            return {};
        });
        if (!done) {
            return tl::unexpected(done.error());
        }
        return secret;
    }

    tl::expected<void, VaultError> write(std::string_view service, std::string_view user,
                                         std::string_view secret) override {
        if (utf16_units(secret) > max_secret_units) {
            return tl::unexpected(VaultError::too_large);
        }
        if (!is_text(service) || !is_text(user)) {
            return refuse("write");
        }
        return run("write", [&](BoundedCall &call) -> tl::expected<void, VaultError> {
            GHashTable *attributes = attributes_of(service, user, true);
            SecretValue *value = lib().value_new(secret.data(), static_cast<gssize>(secret.size()), "text/plain");
            const std::string label(service);
            lib().password_storev_binary(entry_schema(), attributes, SECRET_COLLECTION_DEFAULT, label.c_str(), value,
                                         call.cancellable(), &BoundedCall::done, call.done_data());
            lib().value_unref(value);
            g_hash_table_unref(attributes);
            GAsyncResult *result = call.wait();
            if (result == nullptr) {
                return tl::unexpected(VaultError::unavailable);
            }
            GError *error = nullptr;
            if (!lib().password_store_finish(result, &error)) {
                return tl::unexpected(failure("write", error, VaultError::unavailable, call));
            }
            return {};
        });
    }

    tl::expected<void, VaultError> remove(std::string_view service, std::string_view user) override {
        if (!is_text(service) || !is_text(user)) {
            return refuse("remove");
        }
        return run("remove", [&](BoundedCall &call) -> tl::expected<void, VaultError> {
            // Whatever type an entry of this service and user was kept as.
            GHashTable *attributes = attributes_of(service, user, false);
            lib().password_clearv(entry_schema(), attributes, call.cancellable(), &BoundedCall::done,
                                  call.done_data());
            g_hash_table_unref(attributes);
            GAsyncResult *result = call.wait();
            if (result == nullptr) {
                return tl::unexpected(VaultError::unavailable);
            }
            GError *error = nullptr;
            lib().password_clear_finish(result, &error); // false without an error: nothing to remove
            if (error != nullptr) {
                const VaultError e = failure("remove", error, VaultError::not_found, call);
                if (e != VaultError::not_found) {
                    return tl::unexpected(e);
                }
            }
            return {};
        });
    }

private:
    // Runs `call` in its turn within the bound. A call that finds the service
    // gone drops libsecret's cached service and tries once more with a fresh
    // one while time is left, so a service started again is found again.
    template <typename Call>
    tl::expected<void, VaultError> run(const char *what, Call call) {
        if (secret_library() == nullptr) {
            return tl::unexpected(VaultError::unavailable);
        }
        const auto started = Clock::now();
        const auto deadline = started + bound_;
        std::unique_lock lock(turn(), std::defer_lock);
        if (!lock.try_lock_until(deadline)) {
            return gave_up(what, started);
        }
        tl::expected<void, VaultError> done;
        for (int attempt = 0; attempt < 2; ++attempt) {
            {
                BoundedCall bounded(deadline);
                done = call(bounded);
            }
            if (done || !service_lost(done.error())) {
                return done;
            }
            lib().service_disconnect();
            if (Clock::now() >= deadline) {
                return gave_up(what, started);
            }
        }
        return done;
    }

    static tl::expected<void, VaultError> gave_up(const char *what, Clock::time_point started) {
        const auto waited = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - started);
        spdlog::warn("vault {} gave up after {} ms: the Secret Service did not answer", what, waited.count());
        return tl::unexpected(VaultError::unavailable);
    }

    static tl::unexpected<VaultError> refuse(const char *what) {
        spdlog::warn("vault {} refused: the entry's name is not text", what);
        return tl::unexpected(VaultError::failed);
    }

    // The error of a failed call, its cause logged (never the secret: the
    // service's messages name objects, not contents). An absent entry is no
    // failure worth a line.
    static VaultError failure(const char *what, GError *error, VaultError missing, const BoundedCall &call) {
        // Cancelled by its own deadline, not by the person at the screen: the
        // caller tells how long it waited.
        const bool timed_out =
            call.expired() && g_error_matches(error, lib().io_error_quark(), G_IO_ERROR_CANCELLED);
        const VaultError e = timed_out ? VaultError::unavailable : from_gerror(error, missing);
        if (e != VaultError::not_found && !timed_out) {
            spdlog::warn("vault {} failed: {}", what, error->message);
        }
        g_error_free(error);
        return e;
    }

    std::chrono::milliseconds bound_;
};

} // namespace

std::unique_ptr<Vault> make_system_vault() { return make_system_vault(default_bound); }

std::unique_ptr<Vault> make_system_vault(std::chrono::milliseconds bound) {
    return std::make_unique<SecretServiceVault>(bound);
}

} // namespace plat::vault
