#pragma once
// One signal of the session bus, handed to a function: each matching signal
// calls it on the application's main thread, which runs the event loop. The
// listener stops when it is destroyed; a call already queued then does nothing.
#include <functional>
#include <memory>
#include <string>

class QDBusMessage;

namespace plat::desktop {

class BusSignal {
public:
    using Handler = std::function<void(const QDBusMessage &)>;

    // An empty service takes the signal from any sender. Needs the
    // application object.
    BusSignal(std::string service, std::string path, std::string interface, std::string name, Handler handler);
    ~BusSignal();
    BusSignal(const BusSignal &) = delete;
    BusSignal &operator=(const BusSignal &) = delete;

    // False when there is no session bus or it refused the match.
    bool listening() const { return listening_; }

private:
    struct Receiver;
    std::string service_, path_, interface_, name_;
    Receiver *receiver_ = nullptr;  // lives on the main thread, deleted there
    bool listening_ = false;
};

} // namespace plat::desktop
