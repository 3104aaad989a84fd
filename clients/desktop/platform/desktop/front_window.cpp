/*
 * Tells whether the active X11 window is full screen by reading two window properties over an xcb
 * connection of its own. The first call connects and looks up the atoms; each call then asks the
 * root window for the active window and that window for its states. An empty result means that the
 * question could not be answered, which is kept apart from a plain no. On Windows the answer is
 * always empty.
 */
#include "desktop/front_window.hpp"

#ifndef _WIN32
#include <xcb/xcb.h>

#include <cstdlib>
#include <memory>
#include <string_view>
#endif

namespace plat::desktop {

#ifdef _WIN32

// The shell's notification state would tell; it is not asked here.
std::optional<bool> front_window_fullscreen() { return std::nullopt; }

#else

namespace {

// xcb allocates replies with malloc, so they must go back through free and not delete.
struct FreeReply {
    void operator()(void *reply) const { std::free(reply); }
};
template <typename T> using Reply = std::unique_ptr<T, FreeReply>;

class X11FrontWindow {
public:
    X11FrontWindow() {
        const char *wayland = std::getenv("WAYLAND_DISPLAY");
        const char *display = std::getenv("DISPLAY");
        // Wayland is checked first because such a session often sets DISPLAY too, for X11
        // programs, and that server does not know the native Wayland windows.
        if ((wayland != nullptr && *wayland != '\0') || display == nullptr || *display == '\0') {
            return;
        }
        connection_ = xcb_connect(nullptr, nullptr);
        // xcb_connect returns an object even on failure, which still has to be released. The null
        // pointer afterwards marks the connection as unusable for fullscreen and the destructor.
        if (xcb_connection_has_error(connection_) != 0) {
            xcb_disconnect(connection_);
            connection_ = nullptr;
            return;
        }
        const xcb_setup_t *setup = xcb_get_setup(connection_);
        root_ = xcb_setup_roots_iterator(setup).data->root;
        // All three requests are sent before the first reply is awaited, so the lookups cost about
        // one round trip instead of three.
        auto active = intern("_NET_ACTIVE_WINDOW");
        auto state = intern("_NET_WM_STATE");
        auto fullscreen = intern("_NET_WM_STATE_FULLSCREEN");
        active_ = atom_of(active);
        state_ = atom_of(state);
        fullscreen_ = atom_of(fullscreen);
    }
    ~X11FrontWindow() {
        if (connection_ != nullptr) {
            xcb_disconnect(connection_);
        }
    }
    X11FrontWindow(const X11FrontWindow &) = delete;
    X11FrontWindow &operator=(const X11FrontWindow &) = delete;

    std::optional<bool> fullscreen() {
        if (connection_ == nullptr || xcb_connection_has_error(connection_) != 0 || active_ == XCB_ATOM_NONE) {
            return std::nullopt;
        }
        auto active = property(root_, active_, XCB_ATOM_WINDOW, 1);
        // The length is in bytes, and one window id takes four.
        if (!active || xcb_get_property_value_length(active.get()) < 4) {
            return std::nullopt;
        }
        const xcb_window_t window = *static_cast<const xcb_window_t *>(xcb_get_property_value(active.get()));
        if (window == XCB_WINDOW_NONE) {
            return std::nullopt;
        }
        auto states = property(window, state_, XCB_ATOM_ATOM, 64);
        // A window without the state property has no states set, so this is a no rather than
        // unknown.
        if (!states) {
            return false;
        }
        const auto *atoms = static_cast<const xcb_atom_t *>(xcb_get_property_value(states.get()));
        // Bytes to atoms: a length of 12 gives 3 entries. The request above caps the list at 64.
        const int count = xcb_get_property_value_length(states.get()) / 4;
        for (int i = 0; i < count; ++i) {
            if (atoms[i] == fullscreen_) {
                return true;
            }
        }
        return false;
    }

private:
    // The property's 32-bit values, or nothing when it is missing or of another kind.
    Reply<xcb_get_property_reply_t> property(xcb_window_t window, xcb_atom_t name, xcb_atom_t type,
                                             std::uint32_t count) {
        auto cookie = xcb_get_property(connection_, 0, window, name, type, 0, count);
        Reply<xcb_get_property_reply_t> reply(xcb_get_property_reply(connection_, cookie, nullptr));
        // For a missing property the server still sends a reply, with type none and format 0, so a
        // null check alone would not do. The format check also allows callers to read the value as
        // 32-bit items.
        if (!reply || reply->format != 32 || reply->type != type) {
            return nullptr;
        }
        return reply;
    }

    xcb_intern_atom_cookie_t intern(std::string_view name) {
        // The 0 asks the server to create the atom if it does not exist yet.
        return xcb_intern_atom(connection_, 0, static_cast<std::uint16_t>(name.size()), name.data());
    }

    xcb_atom_t atom_of(xcb_intern_atom_cookie_t cookie) {
        Reply<xcb_intern_atom_reply_t> reply(xcb_intern_atom_reply(connection_, cookie, nullptr));
        return reply ? reply->atom : xcb_atom_t{XCB_ATOM_NONE};
    }

    xcb_connection_t *connection_ = nullptr;
    xcb_window_t root_ = XCB_WINDOW_NONE;
    xcb_atom_t active_ = XCB_ATOM_NONE;
    xcb_atom_t state_ = XCB_ATOM_NONE;
    xcb_atom_t fullscreen_ = XCB_ATOM_NONE;
};

} // namespace

std::optional<bool> front_window_fullscreen() {
    // Built on the first call and kept until the process ends, so the environment is read and the
    // connection tried just once.
    static X11FrontWindow front;
    return front.fullscreen();
}

#endif

} // namespace plat::desktop
