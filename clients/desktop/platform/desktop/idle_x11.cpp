#include "desktop/idle_x11.hpp"

#if defined(TEGUL_HAS_XSS)
#include <X11/Xlib.h>
#include <X11/extensions/scrnsaver.h>

#include "libs/system_library.hpp"
#endif

namespace plat::desktop {

#if defined(TEGUL_HAS_XSS)

namespace {

// The screen-saver extension's functions. Its library is opened with the
// first idle query, not at start; X11 itself is loaded with the toolkit.
struct ScreenSaver {
    decltype(&::XScreenSaverQueryExtension) query_extension = nullptr;
    decltype(&::XScreenSaverAllocInfo) alloc_info = nullptr;
    decltype(&::XScreenSaverQueryInfo) query_info = nullptr;
};

// Opened on the first query; none when it cannot be.
const ScreenSaver *screen_saver_library() {
    static const ScreenSaver *loaded = []() -> const ScreenSaver * {
        static ScreenSaver x;
        using libs::Symbol;
        const bool opened = libs::open_with("libXss.so.1", Symbol{"XScreenSaverQueryExtension", &x.query_extension},
                                            Symbol{"XScreenSaverAllocInfo", &x.alloc_info},
                                            Symbol{"XScreenSaverQueryInfo", &x.query_info});
        return opened ? &x : nullptr;
    }();
    return loaded;
}

// Past the first query's check that the library opened.
const ScreenSaver &xss() { return *screen_saver_library(); }

} // namespace

X11IdleTime::~X11IdleTime() {
    if (display_ != nullptr) {
        XCloseDisplay(static_cast<Display *>(display_));
    }
}

std::optional<std::chrono::milliseconds> X11IdleTime::idle() {
    if (!tried_) {
        tried_ = true;
        if (screen_saver_library() == nullptr) {
            return std::nullopt;
        }
        display_ = XOpenDisplay(nullptr);
        int event_base = 0;
        int error_base = 0;
        extension_ = display_ != nullptr &&
                     xss().query_extension(static_cast<Display *>(display_), &event_base, &error_base) != 0;
    }
    if (!extension_) {
        return std::nullopt;
    }
    auto *display = static_cast<Display *>(display_);
    XScreenSaverInfo *info = xss().alloc_info();
    if (info == nullptr) {
        return std::nullopt;
    }
    std::optional<std::chrono::milliseconds> idle;
    if (xss().query_info(display, DefaultRootWindow(display), info) != 0) {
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
