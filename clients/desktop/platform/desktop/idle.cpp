/*
 * Finds how long the user has been idle by asking the screen saver service on the session bus
 * first and the X server second. SystemIdleTime remembers when the service gave no usable answer
 * and from then on goes straight to X11.
 */
#include "desktop/idle.hpp"

#include <QDBusConnection>
#include <QDBusMessage>

#include "desktop/idle_x11.hpp"

namespace plat::desktop {

namespace windows {

std::chrono::milliseconds idle_from_ticks(std::uint32_t now, std::uint32_t last_input) {
    // Unsigned subtraction wraps: now 5 and last input 4294967290 give 11.
    return std::chrono::milliseconds(static_cast<std::uint32_t>(now - last_input));
}

} // namespace windows

namespace {

// Asked on the UI thread, so a hung service must not hold it long.
constexpr int answer_wait_ms = 250;

// The service's idle time in milliseconds; none when nobody answers.
std::optional<std::chrono::milliseconds> screen_saver_idle() {
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected()) {
        return std::nullopt;
    }
    const QDBusMessage call = QDBusMessage::createMethodCall(
        "org.freedesktop.ScreenSaver", "/org/freedesktop/ScreenSaver", "org.freedesktop.ScreenSaver",
        "GetSessionIdleTime");
    const QDBusMessage reply = bus.call(call, QDBus::Block, answer_wait_ms);
    // A timeout or a missing service comes back as an error message, which ends here as no answer.
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty()) {
        return std::nullopt;
    }
    bool number = false;
    const qulonglong ms = reply.arguments().front().toULongLong(&number);
    if (!number) {
        return std::nullopt;
    }
    return std::chrono::milliseconds(ms);
}

class SystemIdleTime final : public IdleTime {
public:
    std::optional<std::chrono::milliseconds> idle() override {
        if (ask_screen_saver_) {
            if (auto answer = screen_saver_idle()) {
                return answer;
            }
            // Given up for the life of this object, so a hung service costs the wait once and not
            // on every query.
            ask_screen_saver_ = false;
        }
        return x11_.idle();
    }

private:
    bool ask_screen_saver_ = true;
    X11IdleTime x11_;
};

} // namespace

std::unique_ptr<IdleTime> make_system_idle_time() { return std::make_unique<SystemIdleTime>(); }

} // namespace plat::desktop
