/*
 * Shows a count on the program's launcher icon by broadcasting a Unity LauncherEntry signal on the
 * session bus. The application URI tells listeners which icon is meant, and the object path is
 * derived from it once, at construction.
 */
#include "desktop/launcher.hpp"

#include <limits>

#include <QDBusConnection>
#include <QDBusError>
#include <QDBusMessage>
#include <QVariantMap>

namespace plat::desktop {

std::string launcher_entry_path(const std::string &app_uri) {
    std::uint32_t hash = 5381;
    for (const char c : app_uri) {
        // The hash wraps at 32 bits. The cast keeps bytes above 127 positive where char is signed.
        // For "a" it is 5381 * 33 + 97 = 177670.
        hash = hash * 33 + static_cast<unsigned char>(c);
    }
    return "/com/canonical/unity/launcherentry/" + std::to_string(hash);
}

namespace {

class SessionLauncherEntry final : public LauncherEntry {
public:
    explicit SessionLauncherEntry(std::string app_uri)
        : uri_(QString::fromStdString(app_uri)), path_(QString::fromStdString(launcher_entry_path(app_uri))) {}

    tl::expected<void, std::string> set_count(std::uint64_t count) override {
        QDBusConnection bus = QDBusConnection::sessionBus();
        if (!bus.isConnected()) {
            return tl::unexpected(bus.lastError().message().toStdString());
        }
        QDBusMessage update = QDBusMessage::createSignal(path_, "com.canonical.Unity.LauncherEntry", "Update");
        QVariantMap properties;
        // The count travels as a signed 64-bit number, so larger values are capped instead of
        // turning negative.
        const auto shown = std::min<std::uint64_t>(count, std::numeric_limits<qlonglong>::max());
        properties.insert("count", static_cast<qlonglong>(shown));
        properties.insert("count-visible", count > 0);
        update << uri_ << properties;
        // A signal has no reply: success means it was queued for sending, not that a launcher
        // showed it.
        if (!bus.send(update)) {
            return tl::unexpected(bus.lastError().message().toStdString());
        }
        return {};
    }

private:
    QString uri_;
    QString path_;
};

} // namespace

std::unique_ptr<LauncherEntry> make_session_launcher_entry(std::string app_uri) {
    return std::make_unique<SessionLauncherEntry>(std::move(app_uri));
}

} // namespace plat::desktop
