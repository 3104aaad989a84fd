/*
 * Asks the desktop's file chooser over the session bus and turns its answer into local paths.
 * ask_file_portal checks that the portal is there, then sends the call with its options; the reply
 * names the object path of the request, and the user's choice comes later as a Response signal at
 * that path. A Request ties this together: the signal, the portal leaving the bus and a failed
 * call all end in its finish, where the first one wins. The wire structs and their stream
 * operators give Qt the D-Bus shape of the filter list.
 */
#include "desktop/file_portal.hpp"

#include <atomic>
#include <memory>

#include <QCoreApplication>
#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QDBusObjectPath>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QDBusServiceWatcher>
#include <QFile>
#include <QList>
#include <QRandomGenerator>
#include <QUrl>
#include <QVariantMap>

#include "desktop/bus_signal.hpp"

namespace plat::desktop {
namespace {

constexpr char portal_service[] = "org.freedesktop.portal.Desktop";
constexpr char portal_path[] = "/org/freedesktop/portal/desktop";
constexpr char chooser_interface[] = "org.freedesktop.portal.FileChooser";
constexpr char request_interface[] = "org.freedesktop.portal.Request";

// The wire forms of a filter: (us) and (sa(us)).
struct WirePattern {
    uint kind = 0;
    QString pattern;
};
struct WireFilter {
    QString name;
    QList<WirePattern> patterns;
};
using WireFilters = QList<WireFilter>;

} // namespace
} // namespace plat::desktop

// The metatype declarations stand outside the namespace because the macro specialises a template
// of Qt's at global scope. They must come before the first use of these types in a QVariant or in
// qDBusRegisterMetaType.
Q_DECLARE_METATYPE(plat::desktop::WirePattern)
Q_DECLARE_METATYPE(plat::desktop::WireFilter)

namespace plat::desktop {
namespace {

// Fields go out in the order of the signature (us), kind before pattern; the reading operator
// below must keep the same order.
QDBusArgument &operator<<(QDBusArgument &out, const WirePattern &p) {
    out.beginStructure();
    out << p.kind << p.pattern;
    out.endStructure();
    return out;
}
const QDBusArgument &operator>>(const QDBusArgument &in, WirePattern &p) {
    in.beginStructure();
    in >> p.kind >> p.pattern;
    in.endStructure();
    return in;
}
QDBusArgument &operator<<(QDBusArgument &out, const WireFilter &f) {
    out.beginStructure();
    out << f.name << f.patterns;
    out.endStructure();
    return out;
}
const QDBusArgument &operator>>(const QDBusArgument &in, WireFilter &f) {
    in.beginStructure();
    in >> f.name >> f.patterns;
    in.endStructure();
    return in;
}

// Qt can marshal these types inside a QVariant only once they are registered, so this runs before
// the call is built. The static local makes it happen once, however many dialogs are opened.
void register_wire_types() {
    static const bool registered = [] {
        qDBusRegisterMetaType<WirePattern>();
        qDBusRegisterMetaType<QList<WirePattern>>();
        qDBusRegisterMetaType<WireFilter>();
        qDBusRegisterMetaType<WireFilters>();
        return true;
    }();
    (void)registered;
}

QString text(const std::string &s) { return QString::fromStdString(s); }

// Where the portal will answer a request made with `token` on `bus`.
QString request_path(const QDBusConnection &bus, const QString &token) {
    // The unique bus name becomes a path element without its colon and with dots as underscores:
    // ":1.42" with token "tegul1_7" gives "/org/freedesktop/portal/desktop/request/1_42/tegul1_7".
    QString sender = bus.baseService();
    if (sender.startsWith(':')) {
        sender.remove(0, 1);
    }
    sender.replace('.', '_');
    return QString("%1/request/%2/%3").arg(portal_path, sender, token);
}

// The counter keeps tokens of this process apart, and the random part makes the path hard to hit
// by chance. The text holds only letters, digits and an underscore, as an object path element
// requires.
QString fresh_token() {
    static std::atomic<std::uint32_t> asked{0};
    return QString("tegul%1_%2").arg(asked.fetch_add(1) + 1).arg(QRandomGenerator::global()->generate());
}

bool portal_present(QDBusConnection &bus) {
    QDBusConnectionInterface *names = bus.interface();
    if (names == nullptr) {
        return false;
    }
    if (names->isServiceRegistered(portal_service).value()) {
        return true;
    }
    // A portal that is not running yet still counts when the bus can start it on demand, since the
    // call itself then launches it.
    const QDBusReply<QStringList> startable = names->activatableServiceNames();
    return startable.isValid() && startable.value().contains(portal_service);
}

// Builds the a{sv} argument shared by both calls. Keys are added only where the question has a
// value for them, so the chooser's own defaults hold otherwise; "current_name" goes with saving
// and "multiple" with opening.
QVariantMap options_of(const PortalQuestion &q, const QString &token) {
    QVariantMap options;
    options.insert("handle_token", token);
    options.insert("modal", true);
    if (!q.accept_label.empty()) {
        options.insert("accept_label", text(q.accept_label));
    }
    WireFilters wire;
    for (const PortalFilter &f : portal_filters(q.filters)) {
        WireFilter w{text(f.name), {}};
        for (const PortalPattern &p : f.patterns) {
            w.patterns.push_back({p.kind, text(p.pattern)});
        }
        wire.push_back(std::move(w));
    }
    if (!wire.isEmpty()) {
        options.insert("filters", QVariant::fromValue(wire));
        // The preselected filter is the first of the same list, which is why it is set only when
        // that list has an entry.
        options.insert("current_filter", QVariant::fromValue(wire.front()));
    }
    if (!q.folder.empty()) {
        // A path of bytes, ended by a zero byte.
        QByteArray folder = QFile::encodeName(QString::fromStdString(q.folder.string()));
        folder.append('\0');
        options.insert("current_folder", folder);
    }
    if (q.save) {
        if (!q.proposed_name.empty()) {
            options.insert("current_name", text(q.proposed_name));
        }
    } else {
        options.insert("multiple", q.multiple);
    }
    return options;
}

// Reads the "uris" entry of the results, the second argument of Response. URIs that are not local
// files are dropped, so the list can be empty although the user chose something.
std::vector<std::filesystem::path> chosen_files(const QDBusMessage &response) {
    std::vector<std::filesystem::path> files;
    const QList<QVariant> args = response.arguments();
    if (args.size() < 2) {
        return files;
    }
    QVariantMap results;
    // A nested map usually reaches Qt still marshalled, as a QDBusArgument, and has to be streamed
    // out; a plain map is taken as it is.
    if (args[1].canConvert<QDBusArgument>()) {
        args[1].value<QDBusArgument>() >> results;
    } else {
        results = args[1].toMap();
    }
    for (const QString &uri : results.value("uris").toStringList()) {
        const QUrl url(uri);
        if (url.isLocalFile()) {
            files.emplace_back(QFile::encodeName(url.toLocalFile()).toStdString());
        }
    }
    return files;
}

// One request in flight: its answer's listener, the watch on the portal,
// and the caller's function, called once. It keeps itself until then.
struct Request {
    std::function<void(PortalAnswer)> done;
    std::unique_ptr<BusSignal> response;
    std::unique_ptr<QDBusServiceWatcher> portal_gone;
    // A deliberate cycle that keeps the request alive while nobody else holds it. finish breaks it
    // by moving this pointer out.
    std::shared_ptr<Request> self;

    void finish(PortalAnswer answer) {
        // A later ending finds no function and does nothing, for example when the portal leaves
        // the bus after the answer has come.
        if (!done) {
            return;
        }
        // Taken out and cleared before the call, so that a second finish from within the caller's
        // function cannot call it again.
        auto call = std::move(done);
        done = nullptr;
        // The listeners may be the ones calling: they and the request go
        // once this call is over.
        if (QObject *loop = QCoreApplication::instance(); loop != nullptr) {
            // The queued function has an empty body; its captures do the work. They own the
            // request and both listeners until the event loop has run it, and the shared pointers
            // make the closure copyable.
            QMetaObject::invokeMethod(
                loop, [gone = std::move(self), response = std::shared_ptr<BusSignal>(std::move(response)),
                       watcher = std::shared_ptr<QDBusServiceWatcher>(std::move(portal_gone))] {},
                Qt::QueuedConnection);
        }
        call(std::move(answer));
    }
};

void listen_at(const std::shared_ptr<Request> &request, const QString &path) {
    // The listener belongs to the request, so it holds only a weak pointer; a strong one would
    // make the request own itself through its listener as well.
    std::weak_ptr<Request> weak = request;
    request->response = std::make_unique<BusSignal>(
        "", path.toStdString(), request_interface, "Response", [weak](const QDBusMessage &message) {
            auto r = weak.lock();
            if (!r) {
                return;
            }
            const QList<QVariant> args = message.arguments();
            // Zero means the user confirmed. A signal without arguments is read as 2 and, like
            // every other code, ends as cancelled.
            const uint code = args.isEmpty() ? 2u : args.front().toUInt();
            PortalAnswer answer;
            answer.outcome = PortalAnswer::Outcome::cancelled;
            if (code == 0) {
                answer.files = chosen_files(message);
                // A confirmed choice without a single local file counts as cancelled, so an
                // outcome of chosen comes with at least one path.
                answer.outcome = answer.files.empty() ? PortalAnswer::Outcome::cancelled : PortalAnswer::Outcome::chosen;
            }
            r->finish(std::move(answer));
        });
}

} // namespace

// {"Imagens", {"png", "jpg"}} becomes "Imagens" with the patterns "*.png" and "*.jpg". An
// extension that is empty after cleaning is skipped, as it would leave a bare "*.", and a group
// without patterns is dropped altogether.
std::vector<PortalFilter> portal_filters(const std::vector<FileFilter> &filters) {
    std::vector<PortalFilter> out;
    for (const FileFilter &f : filters) {
        PortalFilter filter{clean_filter_name(f.name), {}};
        for (const std::string &extension : f.extensions) {
            const std::string clean = clean_filter_extension(extension);
            if (!clean.empty()) {
                filter.patterns.push_back({0, "*." + clean});
            }
        }
        if (!filter.patterns.empty()) {
            out.push_back(std::move(filter));
        }
    }
    return out;
}

void ask_file_portal(PortalQuestion question, std::function<void(PortalAnswer)> done) {
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected() || !portal_present(bus)) {
        // A default answer has the outcome unavailable. Here the caller's function runs before
        // ask_file_portal returns.
        done(PortalAnswer{});
        return;
    }
    register_wire_types();
    auto request = std::make_shared<Request>();
    request->done = std::move(done);
    request->self = request;
    const QString token = fresh_token();
    // Listening before asking: a quick answer must not come before the listener.
    const QString expected = request_path(bus, token);
    listen_at(request, expected);
    // The user may close the chooser by ending it: that is no choice.
    request->portal_gone =
        std::make_unique<QDBusServiceWatcher>(portal_service, bus, QDBusServiceWatcher::WatchForUnregistration);
    std::weak_ptr<Request> weak = request;
    // Connected through a weak pointer because the request owns this watcher too.
    QObject::connect(request->portal_gone.get(), &QDBusServiceWatcher::serviceUnregistered, [weak] {
        if (auto r = weak.lock()) {
            r->finish(PortalAnswer{PortalAnswer::Outcome::cancelled, {}});
        }
    });

    QDBusMessage call =
        QDBusMessage::createMethodCall(portal_service, portal_path, chooser_interface, question.save ? "SaveFile" : "OpenFile");
    call << text(question.parent_window) << text(question.title) << options_of(question, token);
    auto *watcher = new QDBusPendingCallWatcher(bus.asyncCall(call));
    // The strong capture keeps the request valid until this reply is handled, even if the answer
    // or the portal's end has already finished it.
    QObject::connect(watcher, &QDBusPendingCallWatcher::finished, [request, expected](QDBusPendingCallWatcher *w) {
        w->deleteLater();
        const QDBusPendingReply<QDBusObjectPath> reply = *w;
        if (reply.isError()) {
            // No chooser behind the portal, or it refused: the caller's own dialog instead.
            request->finish(PortalAnswer{});
            return;
        }
        // An older portal answers at a path of its own choosing.
        if (const QString path = reply.value().path(); path != expected && request->done) {
            // Replaces the listener at the expected path. The check of done leaves a request that
            // is already finished without a new listener.
            listen_at(request, path);
        }
    });
}

} // namespace plat::desktop
