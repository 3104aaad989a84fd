/*
 * Shows notifications through blocking calls to the session bus's notification service and passes
 * its two signals back to the caller's handlers. A show turns the struct into the arguments of
 * Notify, asking GetCapabilities first when the body holds a character that markup would read. The
 * signals arrive through two BusSignal members that live as long as the object; the id that a show
 * returns ties a later signal to its notification. A failed call comes back as a value that
 * separates a missing service from one that refused.
 */
#include "desktop/notifications.hpp"

#include <QDBusConnection>
#include <QDBusError>
#include <QDBusMessage>
#include <QStringList>
#include <QVariantMap>

#include "desktop/bus_signal.hpp"

namespace plat::desktop {
namespace {

constexpr char service[] = "org.freedesktop.Notifications";
constexpr char path[] = "/org/freedesktop/Notifications";
constexpr char interface[] = "org.freedesktop.Notifications";
// Holds for each blocking call, so a show that has to ask for the capabilities first can wait
// twice, about 10 seconds in all.
constexpr int answer_wait_ms = 5000;

QString text(const std::string &s) { return QString::fromStdString(s); }

// An unset field leaves its key out of the map instead of sending an empty or false value, so the
// service keeps its own default.
QVariantMap hints_of(const Notification &n) {
    QVariantMap hints;
    if (!n.desktop_entry.empty()) {
        hints.insert("desktop-entry", text(n.desktop_entry));
    }
    if (n.sound_name) {
        hints.insert("sound-name", text(*n.sound_name));
    }
    if (n.suppress_sound) {
        hints.insert("suppress-sound", true);
    }
    return hints;
}

// Other errors, such as a refused argument, count as a service that is there but failed.
bool means_no_service(const QDBusError::ErrorType type) {
    return type == QDBusError::ServiceUnknown || type == QDBusError::Disconnected;
}

// The body as the service is to read it. A service that lists "body-markup"
// among its capabilities reads the body as markup, so a text such as "<b>&"
// must come as entities to be shown as typed; one that does not shows the
// body as it comes. A service that cannot say gets the safe form, escaped.
// Only a body that holds one of the three characters needs the question.
QString body_for(QDBusConnection &bus, const std::string &body) {
    if (body.find_first_of("&<>") == std::string::npos) {
        return text(body);
    }
    const QDBusMessage call = QDBusMessage::createMethodCall(service, path, interface, "GetCapabilities");
    const QDBusMessage reply = bus.call(call, QDBus::Block, answer_wait_ms);
    const bool plain = reply.type() == QDBusMessage::ReplyMessage && !reply.arguments().isEmpty() &&
                       !reply.arguments().front().toStringList().contains("body-markup");
    if (plain) {
        return text(body);
    }
    std::string escaped;
    // An entity adds three or four bytes to the character it replaces, so 16 spare bytes cover a
    // few; more only cost a reallocation.
    escaped.reserve(body.size() + 16);
    // A single pass over the input, so the "&" of an entity just written is not escaped again:
    // "<b>&" becomes "&lt;b&gt;&amp;".
    for (const char c : body) {
        switch (c) {
        case '&': escaped += "&amp;"; break;
        case '<': escaped += "&lt;"; break;
        case '>': escaped += "&gt;"; break;
        default: escaped += c;
        }
    }
    return text(escaped);
}

class SessionNotifications final : public Notifications {
public:
    SessionNotifications(ActionHandler on_action, ClosedHandler on_closed)
        : actions_(service, path, interface, "ActionInvoked",
                   [on_action = std::move(on_action)](const QDBusMessage &m) {
                       const QList<QVariant> args = m.arguments();
                       // A signal with too few arguments is dropped. The handler may be empty, and
                       // calling an empty std::function would throw.
                       if (on_action && args.size() >= 2) {
                           on_action(args[0].toUInt(), args[1].toString().toStdString());
                       }
                   }),
          closed_(service, path, interface, "NotificationClosed",
                  [on_closed = std::move(on_closed)](const QDBusMessage &m) {
                      const QList<QVariant> args = m.arguments();
                      if (on_closed && !args.isEmpty()) {
                          on_closed(args[0].toUInt());
                      }
                  }) {}

    tl::expected<std::uint32_t, NotifyFailure> show(const Notification &n) override {
        QDBusConnection bus = QDBusConnection::sessionBus();
        if (!bus.isConnected()) {
            return tl::unexpected(NotifyFailure{true, bus.lastError().message().toStdString()});
        }
        QStringList actions;
        // Notify takes one flat list, key and label in turn: {"default", "Abrir"} adds two
        // entries.
        for (const auto &[key, label] : n.actions) {
            actions << text(key) << text(label);
        }
        QDBusMessage call = QDBusMessage::createMethodCall(service, path, interface, "Notify");
        // The order and C++ types here make up the D-Bus signature, susssasa{sv}i. The 0u is the
        // id to replace and must stay unsigned; zero asks for a new notification.
        call << text(n.app_name) << 0u << text(n.icon) << text(n.summary) << body_for(bus, n.body) << actions << hints_of(n)
             << n.expire_timeout_ms;
        const QDBusMessage reply = bus.call(call, QDBus::Block, answer_wait_ms);
        if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty()) {
            const QDBusError error(reply);
            return tl::unexpected(NotifyFailure{means_no_service(error.type()), error.message().toStdString()});
        }
        return reply.arguments().front().toUInt();
    }

private:
    BusSignal actions_;
    BusSignal closed_;
};

} // namespace

std::unique_ptr<Notifications> make_session_notifications(Notifications::ActionHandler on_action,
                                                          Notifications::ClosedHandler on_closed) {
    return std::make_unique<SessionNotifications>(std::move(on_action), std::move(on_closed));
}

} // namespace plat::desktop
