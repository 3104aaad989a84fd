#pragma once
// The X server's screen-saver extension as a source of idle time. Kept apart
// so that X11's headers meet no other.
#include <chrono>
#include <optional>

namespace plat::desktop {

class X11IdleTime {
public:
    X11IdleTime() = default;
    ~X11IdleTime();
    X11IdleTime(const X11IdleTime &) = delete;
    X11IdleTime &operator=(const X11IdleTime &) = delete;

    // None without an X display or its screen-saver extension.
    std::optional<std::chrono::milliseconds> idle();

private:
    void *display_ = nullptr;  // opened on first use
    bool tried_ = false;
    bool extension_ = false;
};

} // namespace plat::desktop
