/*
 * Connects one D-Bus signal to a handler through a small QObject receiver. The constructor creates
 * the receiver, moves it to the application's thread and subscribes it; the destructor undoes this
 * in reverse, emptying the handler first, then disconnecting, then leaving deletion to the
 * receiver's own event loop.
 */
#include "desktop/bus_signal.hpp"

#include <mutex>

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QObject>
#include <QThread>

namespace plat::desktop {

// The slot QtDBus calls; the handler is cleared before the receiver goes, so
// a signal delivered in between finds nothing to call.
struct BusSignal::Receiver : QObject {
    Q_OBJECT

public:
    explicit Receiver(Handler h) : handler(std::move(h)) {}

    void clear() {
        std::lock_guard guard(lock);
        handler = nullptr;
    }

public Q_SLOTS:
    void deliver(const QDBusMessage &message) {
        Handler call;
        {
            // Copies the handler under the lock but runs it outside, so a handler that destroys
            // its own BusSignal can reach clear() without deadlocking.
            std::lock_guard guard(lock);
            call = handler;
        }
        if (call) {
            call(message);
        }
    }

private:
    std::mutex lock;
    Handler handler;
};

namespace {

QString text(const std::string &s) { return QString::fromStdString(s); }

} // namespace

BusSignal::BusSignal(std::string service, std::string path, std::string interface, std::string name, Handler handler)
    : service_(std::move(service)), path_(std::move(path)), interface_(std::move(interface)), name_(std::move(name)) {
    QCoreApplication *app = QCoreApplication::instance();
    if (app == nullptr) {
        return;
    }
    receiver_ = new Receiver(std::move(handler));
    // Qt runs a queued slot in the receiver's thread, whichever thread constructs this object. The
    // move needs a receiver without a parent.
    receiver_->moveToThread(app->thread());
    QDBusConnection bus = QDBusConnection::sessionBus();
    listening_ = bus.isConnected() &&
                 bus.connect(text(service_), text(path_), text(interface_), text(name_), receiver_,
                             SLOT(deliver(QDBusMessage)));
}

BusSignal::~BusSignal() {
    if (receiver_ == nullptr) {
        return;
    }
    receiver_->clear();
    if (QCoreApplication::instance() == nullptr) {
        return; // the process is ending: the bus and the receiver go with it
    }
    if (listening_) {
        QDBusConnection::sessionBus().disconnect(text(service_), text(path_), text(interface_), text(name_),
                                                 receiver_, SLOT(deliver(QDBusMessage)));
    }
    receiver_->deleteLater();
}

} // namespace plat::desktop

#include "bus_signal.moc"
