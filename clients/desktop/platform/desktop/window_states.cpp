#include "desktop/window_states.hpp"

#ifdef _WIN32
#include <windows.h>
#else
#include <xcb/xcb.h>

#include <algorithm>
#include <array>
#include <cstdlib>
#include <limits>
#include <optional>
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

// Atoms no client has created yet cannot be on any window: they are looked
// up, never made.
xcb_intern_atom_cookie_t intern(xcb_connection_t *connection, std::string_view name) {
    return xcb_intern_atom(connection, 1, static_cast<std::uint16_t>(name.size()), name.data());
}

xcb_atom_t atom_of(xcb_connection_t *connection, xcb_intern_atom_cookie_t cookie) {
    Reply<xcb_intern_atom_reply_t> reply(xcb_intern_atom_reply(connection, cookie, nullptr));
    return reply ? reply->atom : xcb_atom_t{XCB_ATOM_NONE};
}

// Several atoms in one round trip, in the order of their names.
template <std::size_t N>
std::array<xcb_atom_t, N> atoms_of(xcb_connection_t *connection, const std::array<std::string_view, N> &names) {
    std::array<xcb_intern_atom_cookie_t, N> cookies{};
    for (std::size_t i = 0; i < N; ++i) {
        cookies[i] = intern(connection, names[i]);
    }
    std::array<xcb_atom_t, N> atoms{};
    for (std::size_t i = 0; i < N; ++i) {
        atoms[i] = atom_of(connection, cookies[i]);
    }
    return atoms;
}

// A property's 32-bit values; none when it is missing, of another type or
// width, or the request failed.
std::vector<std::uint32_t> property_values(xcb_connection_t *connection, xcb_get_property_cookie_t cookie) {
    Reply<xcb_get_property_reply_t> reply(xcb_get_property_reply(connection, cookie, nullptr));
    if (!reply || reply->format != 32) {
        return {};
    }
    const auto *data = static_cast<const std::uint32_t *>(xcb_get_property_value(reply.get()));
    return {data, data + xcb_get_property_value_length(reply.get()) / 4};
}

// A connection to the X11 display, or none: under Wayland the windows are
// not X11 windows, even where DISPLAY points at a compatibility server.
xcb_connection_t *connect_x11() {
    if (variable_set("WAYLAND_DISPLAY") || !variable_set("DISPLAY")) {
        return nullptr;
    }
    xcb_connection_t *connection = xcb_connect(nullptr, nullptr);
    if (xcb_connection_has_error(connection) != 0) {
        xcb_disconnect(connection);
        return nullptr;
    }
    return connection;
}

class X11WindowStates final : public WindowStates {
public:
    explicit X11WindowStates(xcb_connection_t *connection) : connection_(connection) {
        const auto atoms = atoms_of<3>(connection_, {"WM_STATE", "_NET_WM_STATE", "_NET_WM_STATE_HIDDEN"});
        wm_state_ = atoms[0];
        net_wm_state_ = atoms[1];
        net_wm_state_hidden_ = atoms[2];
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
    std::vector<std::uint32_t> card32_values(xcb_get_property_cookie_t cookie) {
        return property_values(connection_, cookie);
    }

    xcb_connection_t *connection_;
    xcb_atom_t wm_state_ = XCB_ATOM_NONE;
    xcb_atom_t net_wm_state_ = XCB_ATOM_NONE;
    xcb_atom_t net_wm_state_hidden_ = XCB_ATOM_NONE;
};


// The active window, as the window manager names it on the root window, and
// whether it asks to fill the screen.
class X11FrontWindow {
public:
    X11FrontWindow() : connection_(connect_x11()) {
        if (connection_ == nullptr) {
            return;
        }
        root_ = xcb_setup_roots_iterator(xcb_get_setup(connection_)).data->root;
        look_up_atoms();
    }
    ~X11FrontWindow() {
        if (connection_ != nullptr) {
            xcb_disconnect(connection_);
        }
    }
    X11FrontWindow(const X11FrontWindow &) = delete;
    X11FrontWindow &operator=(const X11FrontWindow &) = delete;

    std::optional<bool> fullscreen() {
        if (connection_ == nullptr || xcb_connection_has_error(connection_) != 0) {
            return std::nullopt;
        }
        if (active_ == XCB_ATOM_NONE || fullscreen_ == XCB_ATOM_NONE) {
            look_up_atoms();
        }
        if (active_ == XCB_ATOM_NONE) {
            return std::nullopt;
        }
        auto front = values(xcb_get_property(connection_, 0, root_, active_, XCB_ATOM_WINDOW, 0, 1));
        if (front.empty() || front.front() == XCB_WINDOW_NONE) {
            return std::nullopt;
        }
        if (state_ == XCB_ATOM_NONE || fullscreen_ == XCB_ATOM_NONE) {
            return false;
        }
        auto states = values(xcb_get_property(connection_, 0, front.front(), state_, XCB_ATOM_ATOM, 0, 64));
        return std::find(states.begin(), states.end(), fullscreen_) != states.end();
    }

private:
    std::vector<std::uint32_t> values(xcb_get_property_cookie_t cookie) { return property_values(connection_, cookie); }

    // The atoms are made by the first window manager or program that uses
    // them, possibly after this connection was opened: looked up until found.
    void look_up_atoms() {
        const auto atoms =
            atoms_of<3>(connection_, {"_NET_ACTIVE_WINDOW", "_NET_WM_STATE", "_NET_WM_STATE_FULLSCREEN"});
        active_ = atoms[0];
        state_ = atoms[1];
        fullscreen_ = atoms[2];
    }

    xcb_connection_t *connection_;
    xcb_window_t root_ = XCB_WINDOW_NONE;
    xcb_atom_t active_ = XCB_ATOM_NONE;
    xcb_atom_t state_ = XCB_ATOM_NONE;
    xcb_atom_t fullscreen_ = XCB_ATOM_NONE;
};

#endif

} // namespace

std::unique_ptr<WindowStates> open_window_states() {
#ifdef _WIN32
    return std::make_unique<Win32WindowStates>();
#else
    xcb_connection_t *connection = connect_x11();
    if (connection == nullptr) {
        return nullptr;
    }
    return std::make_unique<X11WindowStates>(connection);
#endif
}

std::optional<bool> front_window_fullscreen() {
#ifdef _WIN32
    // The shell's notification state would tell; it is not asked here.
    return std::nullopt;
#else
    static X11FrontWindow front;
    return front.fullscreen();
#endif
}

} // namespace plat::desktop
