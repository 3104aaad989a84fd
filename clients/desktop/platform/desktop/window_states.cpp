#include "desktop/window_states.hpp"

#ifdef _WIN32
#include <windows.h>
#else
#include <xcb/xcb.h>

#include <cstdlib>
#include <limits>
#include <string_view>
#include <vector>
#endif

namespace plat::desktop {

namespace {

#ifdef _WIN32

class Win32WindowStates final : public WindowStates {
public:
    bool exists(WindowHandle window) override { return IsWindow(hwnd(window)) != FALSE; }

    bool minimised(WindowHandle window) override { return IsIconic(hwnd(window)) != FALSE; }

    bool capture_protected(WindowHandle window) override {
        DWORD affinity = WDA_NONE;
        return GetWindowDisplayAffinity(hwnd(window), &affinity) != FALSE && affinity != WDA_NONE;
    }

private:
    static HWND hwnd(WindowHandle window) { return reinterpret_cast<HWND>(static_cast<std::uintptr_t>(window)); }
};

#else

// ICCCM's WM_STATE value of an iconified window.
constexpr std::uint32_t iconic_state = 3;

struct FreeReply {
    void operator()(void *reply) const { std::free(reply); }
};
template <typename T> using Reply = std::unique_ptr<T, FreeReply>;

bool variable_set(const char *name) {
    const char *value = std::getenv(name);
    return value != nullptr && *value != '\0';
}

class X11WindowStates final : public WindowStates {
public:
    explicit X11WindowStates(xcb_connection_t *connection) : connection_(connection) {
        // Atoms no client has created yet cannot be on any window: they are
        // looked up, never made.
        auto wm_state = intern("WM_STATE");
        auto net_wm_state = intern("_NET_WM_STATE");
        auto hidden = intern("_NET_WM_STATE_HIDDEN");
        wm_state_ = atom_of(wm_state);
        net_wm_state_ = atom_of(net_wm_state);
        net_wm_state_hidden_ = atom_of(hidden);
    }

    ~X11WindowStates() override { xcb_disconnect(connection_); }

    X11WindowStates(const X11WindowStates &) = delete;
    X11WindowStates &operator=(const X11WindowStates &) = delete;

    bool exists(WindowHandle window) override {
        if (window > std::numeric_limits<xcb_window_t>::max()) {
            return false;
        }
        xcb_generic_error_t *raw_error = nullptr;
        auto cookie = xcb_get_window_attributes(connection_, static_cast<xcb_window_t>(window));
        Reply<xcb_get_window_attributes_reply_t> reply(xcb_get_window_attributes_reply(connection_, cookie, &raw_error));
        Reply<xcb_generic_error_t> error(raw_error);
        // Only the server's word that there is no such window closes it; a
        // broken connection says nothing about the window.
        return reply != nullptr || error == nullptr || error->error_code != XCB_WINDOW;
    }

    bool minimised(WindowHandle window) override {
        if (window > std::numeric_limits<xcb_window_t>::max()) {
            return false;
        }
        auto id = static_cast<xcb_window_t>(window);
        bool ask_wm_state = wm_state_ != XCB_ATOM_NONE;
        bool ask_net_state = net_wm_state_ != XCB_ATOM_NONE && net_wm_state_hidden_ != XCB_ATOM_NONE;
        xcb_get_property_cookie_t wm_cookie{}, net_cookie{};
        if (ask_wm_state) {
            wm_cookie = xcb_get_property(connection_, 0, id, wm_state_, wm_state_, 0, 1);
        }
        if (ask_net_state) {
            net_cookie = xcb_get_property(connection_, 0, id, net_wm_state_, XCB_ATOM_ATOM, 0, 64);
        }
        bool iconic = false;
        if (ask_wm_state) {
            auto values = card32_values(wm_cookie);
            iconic = !values.empty() && values.front() == iconic_state;
        }
        if (ask_net_state) {
            for (std::uint32_t atom : card32_values(net_cookie)) {
                iconic = iconic || atom == net_wm_state_hidden_;
            }
        }
        return iconic;
    }

    bool capture_protected(WindowHandle) override { return false; }

private:
    // A property's 32-bit values; none when it is missing, of another type
    // or width, or the request failed.
    std::vector<std::uint32_t> card32_values(xcb_get_property_cookie_t cookie) {
        Reply<xcb_get_property_reply_t> reply(xcb_get_property_reply(connection_, cookie, nullptr));
        if (!reply || reply->format != 32) {
            return {};
        }
        const auto *data = static_cast<const std::uint32_t *>(xcb_get_property_value(reply.get()));
        return {data, data + xcb_get_property_value_length(reply.get()) / 4};
    }

    xcb_intern_atom_cookie_t intern(std::string_view name) {
        return xcb_intern_atom(connection_, 1, static_cast<std::uint16_t>(name.size()), name.data());
    }

    xcb_atom_t atom_of(xcb_intern_atom_cookie_t cookie) {
        Reply<xcb_intern_atom_reply_t> reply(xcb_intern_atom_reply(connection_, cookie, nullptr));
        return reply ? reply->atom : xcb_atom_t{XCB_ATOM_NONE};
    }

    xcb_connection_t *connection_;
    xcb_atom_t wm_state_ = XCB_ATOM_NONE;
    xcb_atom_t net_wm_state_ = XCB_ATOM_NONE;
    xcb_atom_t net_wm_state_hidden_ = XCB_ATOM_NONE;
};

#endif

} // namespace

std::unique_ptr<WindowStates> open_window_states() {
#ifdef _WIN32
    return std::make_unique<Win32WindowStates>();
#else
    // Under Wayland the windows are not X11 windows, even where DISPLAY
    // points at a compatibility server.
    if (variable_set("WAYLAND_DISPLAY") || !variable_set("DISPLAY")) {
        return nullptr;
    }
    xcb_connection_t *connection = xcb_connect(nullptr, nullptr);
    if (xcb_connection_has_error(connection) != 0) {
        xcb_disconnect(connection);
        return nullptr;
    }
    return std::make_unique<X11WindowStates>(connection);
#endif
}

} // namespace plat::desktop
