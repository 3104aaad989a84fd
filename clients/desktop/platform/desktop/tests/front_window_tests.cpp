/*
 * Checks how the full-screen state of the active window is read, by playing the window manager on
 * a real X display. The Display class writes the root and window properties over its own
 * connection, and front_window_fullscreen reads them over another. Each change therefore ends in a
 * round trip, or the reader could ask before the server had applied it.
 */
#include "desktop/window_states.hpp"

#include <gtest/gtest.h>

#include "display.hpp"

#include <xcb/xcb.h>

#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

namespace plat::desktop {
namespace {

// xcb hands out replies allocated with malloc, which must go back through free and not delete.
struct FreeReply {
    void operator()(void *reply) const { std::free(reply); }
};

// A window on the test's display, and the root window's active-window
// property that a window manager would keep.
class Display {
public:
    Display() : c_(xcb_connect(nullptr, nullptr)) {
        // The root of the first screen, the same one the code under test reads.
        root_ = xcb_setup_roots_iterator(xcb_get_setup(c_)).data->root;
        window_ = xcb_generate_id(c_);
        // The window is never mapped; its properties can be set and read all the same.
        xcb_create_window(c_, XCB_COPY_FROM_PARENT, window_, root_, 0, 0, 64, 48, 0, XCB_WINDOW_CLASS_INPUT_OUTPUT,
                          XCB_COPY_FROM_PARENT, 0, nullptr);
        active_ = atom("_NET_ACTIVE_WINDOW");
        state_ = atom("_NET_WM_STATE");
        fullscreen_ = atom("_NET_WM_STATE_FULLSCREEN");
        above_ = atom("_NET_WM_STATE_ABOVE");
    }
    ~Display() {
        // The root window outlives this client, so the property would otherwise go on naming a
        // destroyed window.
        xcb_delete_property(c_, root_, active_);
        xcb_destroy_window(c_, window_);
        sync();
        xcb_disconnect(c_);
    }
    void no_active_window() {
        xcb_delete_property(c_, root_, active_);
        sync();
    }
    void activate(std::vector<xcb_atom_t> states) {
        // Both properties are replaced whole, so no state is left from an earlier call. An empty
        // list still leaves the window active, with no states.
        xcb_change_property(c_, XCB_PROP_MODE_REPLACE, root_, active_, XCB_ATOM_WINDOW, 32, 1, &window_);
        xcb_change_property(c_, XCB_PROP_MODE_REPLACE, window_, state_, XCB_ATOM_ATOM, 32,
                            static_cast<std::uint32_t>(states.size()), states.data());
        sync();
    }
    xcb_atom_t fullscreen() const { return fullscreen_; }
    xcb_atom_t above() const { return above_; }

private:
    xcb_atom_t atom(const char *name) {
        // The 0 asks the server to make a missing atom. The code under test only looks atoms up,
        // so it depends on this to find them when no window manager runs.
        auto cookie = xcb_intern_atom(c_, 0, static_cast<std::uint16_t>(std::strlen(name)), name);
        std::unique_ptr<xcb_intern_atom_reply_t, FreeReply> reply(xcb_intern_atom_reply(c_, cookie, nullptr));
        return reply ? reply->atom : xcb_atom_t{XCB_ATOM_NONE};
    }
    // A round trip: the server has carried out everything asked before it.
    void sync() { std::free(xcb_get_input_focus_reply(c_, xcb_get_input_focus(c_), nullptr)); }

    xcb_connection_t *c_;
    xcb_window_t root_ = XCB_WINDOW_NONE;
    xcb_window_t window_ = XCB_WINDOW_NONE;
    xcb_atom_t active_ = XCB_ATOM_NONE, state_ = XCB_ATOM_NONE, fullscreen_ = XCB_ATOM_NONE, above_ = XCB_ATOM_NONE;
};

TEST(FrontWindow, TheActiveWindowsFullScreenStateIsRead) {
    // Where the run promised a display, a missing one fails the test.
    const test_support::DisplayCheck check = test_support::wait_for_display();
    ASSERT_NE(check.kind, test_support::DisplayCheck::Kind::broken) << check.detail;
    if (check.kind == test_support::DisplayCheck::Kind::absent) {
        EXPECT_EQ(front_window_fullscreen(), std::nullopt) << "no display: nothing can be told";
        return;
    }
    Display display;
    // Clears whatever another client may have left on the root window.
    display.no_active_window();
    EXPECT_EQ(front_window_fullscreen(), std::nullopt) << "no window manager names a window";
    display.activate({display.above()});
    EXPECT_EQ(front_window_fullscreen(), std::optional(false));
    // Full screen comes second here, so the whole list has to be searched, not just its first
    // entry.
    display.activate({display.above(), display.fullscreen()});
    EXPECT_EQ(front_window_fullscreen(), std::optional(true));
    display.activate({});
    EXPECT_EQ(front_window_fullscreen(), std::optional(false));
}

} // namespace
} // namespace plat::desktop
