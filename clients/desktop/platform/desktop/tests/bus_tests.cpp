// The session-bus services against fakes on the test program's own bus.
#include <cstdlib>
#include <optional>
#include <string>

#include <gtest/gtest.h>

#include <QDBusArgument>
#include <QDBusMessage>
#include <QVariantMap>

#include "desktop/bus_signal.hpp"
#include "desktop/idle.hpp"
#include "desktop/launcher.hpp"
#include "desktop/notifications.hpp"
#include "desktop/tests/bus_support.hpp"
#include "runtime/channel.hpp"

namespace plat::desktop {
namespace {

using namespace std::chrono_literals;
using testing::FakeBusService;

const QString notifications_name = "org.freedesktop.Notifications";
const QString notifications_path = "/org/freedesktop/Notifications";

// A dictionary argument of a call, as a map of plain values.
QVariantMap as_map(const QVariant &value) {
    // QtDBus hands over a received a{sv} argument still marshalled, as a QDBusArgument, so it is
    // streamed into the map.
    QVariantMap map;
    value.value<QDBusArgument>() >> map;
    return map;
}

// Wraps recv as a task that Inbox::next can run. The coroutine keeps rx by reference, so the
// receiver must outlive it; next waits for the result within one call.
template <typename T>
rt::Task<std::optional<T>> receive(rt::Receiver<T> &rx) {
    co_return co_await rx.recv();
}

// What a fake service or a handler got, taken on the test's thread while its
// event loop runs.
template <typename T>
struct Inbox {
    std::pair<rt::Sender<T>, rt::Receiver<T>> ends = rt::channel<T>(64);
    // value() throws when recv yields nothing, so the test fails instead of going on with an empty
    // item.
    T next() { return rt::testing::run(receive(ends.second)).value(); }
};

// Follows a notification both ways: the arguments of the call as the fake received them, then the
// two signals back to the handlers. The first show fills the optional fields and the second clears
// them, to see their keys vanish from the hints.
TEST(BusNotifications, ShowsWhatItIsGivenAndHearsTheActions) {
    Inbox<QDBusMessage> calls;
    // Runs on the service's thread while show blocks the test's own, so the call is put in a
    // channel and checked later. The sender is copied, which leaves the inbox whole.
    auto answer = [tx = calls.ends.first](const QDBusMessage &call) mutable {
        (void)tx.try_send(call);
        // The D-Bus type of the reply follows from the C++ type, so the id has to be written as
        // unsigned.
        return call.createReply(QVariantList{7u});
    };
    FakeBusService service(notifications_name, notifications_path, std::move(answer));
    ASSERT_TRUE(service.registered());

    Inbox<std::pair<std::uint32_t, std::string>> actions;
    Inbox<std::uint32_t> closed;
    auto notifications = make_session_notifications(
        [tx = actions.ends.first](std::uint32_t id, const std::string &key) mutable { (void)tx.try_send({id, key}); },
        [tx = closed.ends.first](std::uint32_t id) mutable { (void)tx.try_send(id); });

    Notification n;
    n.app_name = "Programa";
    n.icon = "/tmp/icone.png";
    n.summary = "Ana";
    n.body = "oi";
    n.actions = {{"default", "Abrir"}};
    n.desktop_entry = "programa";
    n.sound_name = "message-new-instant";
    n.expire_timeout_ms = 7000;
    EXPECT_EQ(notifications->show(n), 7u);

    const QDBusMessage call = calls.next();
    EXPECT_EQ(call.member(), "Notify");
    const QVariantList args = call.arguments();
    // An ASSERT, because the indexes used next would run past the end of a shorter list.
    ASSERT_EQ(args.size(), 8);
    EXPECT_EQ(args[0].toString(), "Programa");
    EXPECT_EQ(args[1].toUInt(), 0u);
    EXPECT_EQ(args[2].toString(), "/tmp/icone.png");
    EXPECT_EQ(args[3].toString(), "Ana");
    EXPECT_EQ(args[4].toString(), "oi");
    EXPECT_EQ(args[5].toStringList(), (QStringList{"default", "Abrir"}));
    const QVariantMap hints = as_map(args[6]);
    EXPECT_EQ(hints.value("desktop-entry").toString(), "programa");
    EXPECT_EQ(hints.value("sound-name").toString(), "message-new-instant");
    EXPECT_FALSE(hints.contains("suppress-sound"));
    EXPECT_EQ(args[7].toInt(), 7000);

    n.sound_name.reset();
    n.suppress_sound = true;
    n.desktop_entry.clear();
    EXPECT_EQ(notifications->show(n), 7u);
    const QVariantMap quiet = as_map(calls.next().arguments()[6]);
    EXPECT_TRUE(quiet.value("suppress-sound").toBool());
    EXPECT_FALSE(quiet.contains("sound-name"));
    EXPECT_FALSE(quiet.contains("desktop-entry"));

    // Both signals leave from the connection that owns the service's name, as a real service's
    // would.
    auto invoked = QDBusMessage::createSignal(notifications_path, notifications_name, "ActionInvoked");
    invoked << 7u << QString("default");
    ASSERT_TRUE(service.emit_signal(invoked));
    // next() runs the event loop, which gives the handler its turn on this thread.
    EXPECT_EQ(actions.next(), (std::pair<std::uint32_t, std::string>{7, "default"}));
    auto gone = QDBusMessage::createSignal(notifications_path, notifications_name, "NotificationClosed");
    // The second number is the reason for closing, which ClosedHandler does not take.
    gone << 7u << 2u;
    ASSERT_TRUE(service.emit_signal(gone));
    EXPECT_EQ(closed.next(), 7u);
}

// The order matters: the first show has to run before the fake takes the name, so that nobody owns
// it. The same object then meets a service that refuses, which also shows that a service started
// later is reached.
TEST(BusNotifications, NoServiceAndRefusalsAreToldApart) {
    auto notifications = make_session_notifications({}, {});
    auto shown = notifications->show(Notification{});
    ASSERT_FALSE(shown);
    EXPECT_TRUE(shown.error().no_service);

    FakeBusService service(notifications_name, notifications_path, [](const QDBusMessage &call) {
        return call.createErrorReply("org.freedesktop.DBus.Error.InvalidArgs", "nope");
    });
    ASSERT_TRUE(service.registered());
    shown = notifications->show(Notification{});
    ASSERT_FALSE(shown);
    EXPECT_FALSE(shown.error().no_service);
    // The service's own error text must reach the caller unchanged.
    EXPECT_EQ(shown.error().detail, "nope");
}

TEST(BusNotifications, TheBodyIsEscapedForAServiceThatReadsMarkup) {
    const std::string body = "Ana: <b>oi</b> & tchau";
    const std::string escaped = "Ana: &lt;b&gt;oi&lt;/b&gt; &amp; tchau";
    // The three outcomes of the capabilities question: markup listed, markup not listed, and an
    // error, which must give the same text as markup does.
    const struct {
        const char *what;
        std::optional<QStringList> capabilities; // none: the service answers the question with an error
        std::string arrives;
    } cases[] = {
        {"markup", QStringList{"actions", "body", "body-markup"}, escaped},
        {"plain text", QStringList{"actions", "body"}, body},
        {"cannot say", std::nullopt, escaped},
    };
    for (const auto &c : cases) {
        Inbox<QString> bodies;
        auto answer = [tx = bodies.ends.first, caps = c.capabilities](const QDBusMessage &call) mutable {
            // A body with these characters makes show call the fake twice. The question is
            // answered here and returns early, so that only the body sent with Notify lands in the
            // inbox.
            if (call.member() == "GetCapabilities") {
                return caps ? call.createReply(QVariantList{*caps})
                            : call.createErrorReply("org.freedesktop.DBus.Error.Failed", "no");
            }
            (void)tx.try_send(call.arguments().value(4).toString());
            return call.createReply(QVariantList{3u});
        };
        // Built anew in each round: its destructor gives up the bus name, which the next round
        // registers again with other capabilities.
        FakeBusService service(notifications_name, notifications_path, std::move(answer));
        ASSERT_TRUE(service.registered());
        auto notifications = make_session_notifications({}, {});
        Notification n;
        n.body = body;
        EXPECT_EQ(notifications->show(n), 3u) << c.what;
        EXPECT_EQ(bodies.next().toStdString(), c.arrives) << c.what;
    }
}

// Puts DISPLAY back when the test ends, also when a failed ASSERT returns early. A variable that
// was unset is unset again, not left empty. It must be built before the test changes DISPLAY.
struct DisplayVariable {
    std::optional<std::string> saved;
    DisplayVariable() {
        // Copied at once, since a later setenv can make the pointer from getenv invalid.
        if (const char *d = std::getenv("DISPLAY")) saved = d;
    }
    ~DisplayVariable() {
        if (saved) {
            setenv("DISPLAY", saved->c_str(), 1);
        } else {
            unsetenv("DISPLAY");
        }
    }
};

// A screen saver service that counts the calls it answers.
struct FakeScreenSaver {
    std::mutex lock;
    int asked = 0;
    // Declared after the lock and the counter, so both exist before the first call can arrive and
    // are destroyed only after the service's thread has stopped.
    FakeBusService service;
    explicit FakeScreenSaver(std::function<QDBusMessage(const QDBusMessage &)> answer)
        : service("org.freedesktop.ScreenSaver", "/org/freedesktop/ScreenSaver",
                  [this, answer = std::move(answer)](const QDBusMessage &call) {
                      std::lock_guard guard(lock);
                      // Raised on the service's thread and read on the test's, hence the lock. It
                      // counts before the answer is made, so refusals are counted too.
                      ++asked;
                      return answer(call);
                  }) {}
    int calls() {
        std::lock_guard guard(lock);
        return asked;
    }
};

// The service's number is read as milliseconds: 300000 is five minutes. Two questions must reach
// the service twice, so the first answer is not reused for the second.
TEST(BusIdleTime, TheScreenSaverServiceAnswersFirst) {
    FakeScreenSaver saver([](const QDBusMessage &call) {
        return call.member() == "GetSessionIdleTime" ? call.createReply(QVariantList{300000u})
                                                     : call.createErrorReply("x.Unknown", "");
    });
    ASSERT_TRUE(saver.service.registered());
    auto idle = make_system_idle_time();
    EXPECT_EQ(idle->idle(), std::optional(300000ms));
    EXPECT_EQ(idle->idle(), std::optional(300000ms));
    EXPECT_EQ(saver.calls(), 2);
}

TEST(BusIdleTime, WithoutAServiceTheXServerTellsOrNobody) {
    FakeScreenSaver saver([](const QDBusMessage &call) {
        return call.createErrorReply("org.freedesktop.DBus.Error.NotSupported", "no");
    });
    ASSERT_TRUE(saver.service.registered());
    DisplayVariable display;
    {
        // Names no display that can be opened, so the X server cannot answer either. The block
        // ends this idle object before DISPLAY changes again.
        setenv("DISPLAY", ":nowhere", 1);
        auto idle = make_system_idle_time();
        EXPECT_EQ(idle->idle(), std::nullopt) << "neither the service nor an X server: not known";
        // Asked a second time for the sake of the count: the same object must not go back to the
        // service that refused.
        EXPECT_EQ(idle->idle(), std::nullopt);
    }
    EXPECT_EQ(saver.calls(), 1) << "a service that refused is not asked again";
    if (display.saved) {
        // Under the test display the X server's screen-saver extension answers.
        setenv("DISPLAY", display.saved->c_str(), 1);
        // A new object, which may ask the service again; the count was checked before this, so
        // that does no harm.
        auto idle = make_system_idle_time();
        const auto answer = idle->idle();
        ASSERT_TRUE(answer);
        // The real idle time depends on the machine, so only an upper bound can be tested.
        EXPECT_LT(*answer, 24h);
    }
}

TEST(WindowsIdleTime, TicksWrapAround) {
    EXPECT_EQ(windows::idle_from_ticks(1'000'000, 700'000), 300000ms);
    EXPECT_EQ(windows::idle_from_ticks(5000, 5000), 0ms);
    // 0xFFFFFF00 lies 256 ticks before the wrap and 100 more follow it: 256 + 100 = 356.
    EXPECT_EQ(windows::idle_from_ticks(100, 0xFFFFFF00u), 356ms);  // across the counter's wrap
    // A last input one tick ahead of now gives the unsigned difference 2^32 - 1, the largest there
    // is, and not a negative time.
    EXPECT_EQ(windows::idle_from_ticks(100, 101), 4294967295ms);
}

TEST(BusLauncherEntry, SendsTheCountForTheLauncher) {
    const std::string uri = "application://programa.desktop";
    Inbox<QDBusMessage> updates;
    // Has to listen before the first set_count, since the bus does not keep a signal for those who
    // subscribe later.
    BusSignal listener("", launcher_entry_path(uri), "com.canonical.Unity.LauncherEntry", "Update",
                       [tx = updates.ends.first](const QDBusMessage &m) mutable { (void)tx.try_send(m); });
    ASSERT_TRUE(listener.listening());
    auto launcher = make_session_launcher_entry(uri);
    ASSERT_TRUE(launcher->set_count(5));
    ASSERT_TRUE(launcher->set_count(0));
    // The updates come in the order they were sent. A count of 0 is still sent, with
    // "count-visible" false, which is what takes the number off the launcher.
    for (const auto &[count, visible] : {std::pair<qlonglong, bool>{5, true}, {0, false}}) {
        const QDBusMessage update = updates.next();
        ASSERT_EQ(update.arguments().size(), 2);
        EXPECT_EQ(update.arguments()[0].toString().toStdString(), uri);
        const QVariantMap properties = as_map(update.arguments()[1]);
        EXPECT_EQ(properties.value("count").toLongLong(), count);
        EXPECT_EQ(properties.value("count-visible").toBool(), visible);
    }
    // The path must be the same each time for one launcher and differ between two, so that their
    // signals can be told apart.
    EXPECT_EQ(launcher_entry_path(uri), launcher_entry_path(uri));
    EXPECT_NE(launcher_entry_path(uri), launcher_entry_path("application://outro.desktop"));
}

} // namespace
} // namespace plat::desktop
