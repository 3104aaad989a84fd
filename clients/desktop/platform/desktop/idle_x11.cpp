#include "desktop/idle_x11.hpp"

#if defined(TEGUL_HAS_XSS)
#include <X11/Xlib.h>
#include <X11/extensions/scrnsaver.h>
#endif

namespace plat::desktop {

#if defined(TEGUL_HAS_XSS)

X11IdleTime::~X11IdleTime() {
    if (display_ != nullptr) {
        XCloseDisplay(static_cast<Display *>(display_));
    }
}

std::optional<std::chrono::milliseconds> X11IdleTime::idle() {
    if (!tried_) {
        tried_ = true;
        display_ = XOpenDisplay(nullptr);
        int event_base = 0;
        int error_base = 0;
        extension_ = display_ != nullptr &&
                     XScreenSaverQueryExtension(static_cast<Display *>(display_), &event_base, &error_base) != 0;
    }
    if (!extension_) {
        return std::nullopt;
    }
    auto *display = static_cast<Display *>(display_);
    XScreenSaverInfo *info = XScreenSaverAllocInfo();
    if (info == nullptr) {
        return std::nullopt;
    }
    std::optional<std::chrono::milliseconds> idle;
    if (XScreenSaverQueryInfo(display, DefaultRootWindow(display), info) != 0) {
        idle = std::chrono::milliseconds(info->idle);
    }
    XFree(info);
    return idle;
}

#else

X11IdleTime::~X11IdleTime() = default;

std::optional<std::chrono::milliseconds> X11IdleTime::idle() { return std::nullopt; }

#endif

} // namespace plat::desktop
