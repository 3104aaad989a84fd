#pragma once
// A session bus of the test program's own, and fake services on it.
//
// Including this header gives the whole program a private bus: a dbus-daemon
// started before main with no service files (nothing is started on demand),
// so the code under test talks to the fakes the tests register and never to
// the desktop's own services, and test programs running side by side never
// meet. The daemon ends with the program.
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <mutex>
#include <string>

#include <fcntl.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusVirtualObject>
#include <QThread>

#include "runtime/tests/support.hpp"

namespace plat::desktop::testing {

namespace detail {

struct PrivateBus {
    pid_t pid = -1;
    std::filesystem::path folder;

    PrivateBus() {
        char pattern[] = "/tmp/tegul-bus-XXXXXX";
        if (mkdtemp(pattern) == nullptr) {
            fail("no folder for the test bus");
        }
        folder = pattern;
        const auto config = folder / "bus.conf";
        std::ofstream(config) << "<busconfig><type>session</type><listen>unix:dir=" << folder.string()
                              << "</listen><auth>EXTERNAL</auth><policy context=\"default\">"
                                 "<allow send_destination=\"*\" eavesdrop=\"true\"/><allow eavesdrop=\"true\"/>"
                                 "<allow own=\"*\"/></policy></busconfig>";
        int out[2];
        if (pipe(out) != 0) {
            fail("no pipe for the test bus");
        }
        const std::string config_arg = "--config-file=" + config.string();
        pid = fork();
        if (pid == 0) {
            // The daemon ends with the test program, however the program ends.
            prctl(PR_SET_PDEATHSIG, SIGTERM);
            dup2(out[1], STDOUT_FILENO);
            const int null = open("/dev/null", O_WRONLY);
            dup2(null, STDERR_FILENO);
            close(out[0]);
            execlp("dbus-daemon", "dbus-daemon", config_arg.c_str(), "--nofork", "--print-address", nullptr);
            _exit(127);
        }
        close(out[1]);
        if (pid < 0) {
            fail("dbus-daemon could not be started");
        }
        std::string address;
        char c = 0;
        while (read(out[0], &c, 1) == 1 && c != '\n') {
            address += c;
        }
        close(out[0]);
        if (address.empty()) {
            fail("dbus-daemon gave no address");
        }
        setenv("DBUS_SESSION_BUS_ADDRESS", address.c_str(), 1);
    }

    ~PrivateBus() {
        if (pid > 0) {
            kill(pid, SIGTERM);
            waitpid(pid, nullptr, 0);
        }
        std::error_code ignored;
        std::filesystem::remove_all(folder, ignored);
    }

    [[noreturn]] static void fail(const char *why) {
        std::fprintf(stderr, "test bus: %s\n", why);
        std::abort();
    }
};

inline bool start_private_bus() {
    static PrivateBus bus;
    return bus.pid > 0;
}

// Started before main, before anything can open the session bus.
[[maybe_unused]] inline const bool private_bus_started = start_private_bus();

// A new bus connection holds back what it hears until the event loop runs,
// and a test that never runs it would leave the next one the news of its own
// services (owners that are gone by then, which QtDBus believes over its own
// answer). So the loop runs once every test is over.
class SettleAfterEachTest final : public ::testing::EmptyTestEventListener {
    void OnTestEnd(const ::testing::TestInfo &) override {
        if (QCoreApplication::instance() != nullptr) {
            rt::testing::drain();
        }
    }
};

inline bool settle_after_each_test() {
    ::testing::UnitTest::GetInstance()->listeners().Append(new SettleAfterEachTest);
    return true;
}

[[maybe_unused]] inline const bool settling = settle_after_each_test();

// Answers the calls made to one object path, on a thread of its own, so a
// caller that blocks on the main thread still gets its answer.
class Served final : public QDBusVirtualObject {
public:
    using Answer = std::function<QDBusMessage(const QDBusMessage &call)>;
    explicit Served(Answer a) : answer(std::move(a)) {}
    QString introspect(const QString &) const override { return {}; }
    bool handleMessage(const QDBusMessage &message, const QDBusConnection &connection) override {
        if (message.type() != QDBusMessage::MethodCallMessage) {
            return false;
        }
        QDBusConnection(connection).send(answer(message));
        return true;
    }

private:
    Answer answer;
};

} // namespace detail

// A service registered under a well-known name on the private bus, with one
// object whose calls `answer` turns into replies (on the service's thread).
class FakeBusService {
public:
    using Answer = detail::Served::Answer;

    FakeBusService(const QString &name, const QString &path, Answer answer)
        : name_(name), path_(path),
          connection_(QDBusConnection::connectToBus(QDBusConnection::SessionBus, "fake-" + name)) {
        rt::testing::app();
        thread_.start();
        served_ = std::make_unique<detail::Served>(std::move(answer));
        served_->moveToThread(&thread_);
        registered_ = connection_.isConnected() && connection_.registerVirtualObject(path, served_.get()) &&
                      connection_.registerService(name);
    }

    ~FakeBusService() {
        connection_.unregisterService(name_);
        connection_.unregisterObject(path_);
        thread_.quit();
        thread_.wait();
        served_.reset();
        QDBusConnection::disconnectFromBus("fake-" + name_);
    }

    bool registered() const { return registered_; }
    // Sends a signal from the service, as its owner of the name.
    bool emit_signal(const QDBusMessage &signal) { return connection_.send(signal); }

private:
    QString name_;
    QString path_;
    QDBusConnection connection_;
    QThread thread_;
    std::unique_ptr<detail::Served> served_;
    bool registered_ = false;
};

} // namespace plat::desktop::testing
