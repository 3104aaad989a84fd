#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "desktop/window_states.hpp"
#include "display.hpp"
#include "env.hpp"
#include "main/system_reads.hpp"

#ifndef _WIN32
#include <xcb/xcb.h>
#endif

namespace tegul::startup {
namespace {

// Answers fixed states and notes which questions were asked, in order.
class FakeWindowStates final : public plat::desktop::WindowStates {
 public:
  bool is_window = true;
  bool is_minimised = false;
  bool is_protected = false;
  std::string asked;

  bool exists(plat::desktop::WindowHandle) override {
    asked += 'e';
    return is_window;
  }
  bool minimised(plat::desktop::WindowHandle) override {
    asked += 'm';
    return is_minimised;
  }
  bool capture_protected(plat::desktop::WindowHandle) override {
    asked += 'p';
    return is_protected;
  }
};

TEST(WindowStateLabel, ChecksInOrderAndStopsAtTheFirstState) {
  struct Case {
    bool exists, minimised, capture_protected;
    std::optional<std::string> label;
    std::string asked;
  };
  const Case cases[] = {
      {false, true, true, "Fechada", "e"},
      {true, true, true, "Minimizada", "em"},
      {true, false, true, "Protegida contra captura", "emp"},
      {true, false, false, std::nullopt, "emp"},
  };
  for (const Case& c : cases) {
    FakeWindowStates states;
    states.is_window = c.exists;
    states.is_minimised = c.minimised;
    states.is_protected = c.capture_protected;
    EXPECT_EQ(window_state_label(states, 42), c.label) << c.asked;
    EXPECT_EQ(states.asked, c.asked);
  }
}

TEST(WindowsBuildNumber, NoneOffWindows) { EXPECT_EQ(windows_build_number(), std::nullopt); }

#ifndef _WIN32

// A client of its own on the test's X server: it makes the window and sets
// its properties as a window manager would.
class X11Client {
 public:
  X11Client() : connection_(xcb_connect(nullptr, nullptr)) {}
  ~X11Client() { xcb_disconnect(connection_); }
  bool ok() const { return xcb_connection_has_error(connection_) == 0; }

  xcb_window_t create_window() {
    const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(connection_)).data;
    const xcb_window_t window = xcb_generate_id(connection_);
    xcb_create_window(connection_, XCB_COPY_FROM_PARENT, window, screen->root, 0, 0, 64, 48, 0,
                      XCB_WINDOW_CLASS_INPUT_OUTPUT, screen->root_visual, 0, nullptr);
    xcb_map_window(connection_, window);
    sync();
    return window;
  }

  void set_property(xcb_window_t window, const char* name, xcb_atom_t type, std::vector<std::uint32_t> values) {
    xcb_change_property(connection_, XCB_PROP_MODE_REPLACE, window, atom(name), type, 32,
                        static_cast<std::uint32_t>(values.size()), values.data());
    sync();
  }

  void destroy(xcb_window_t window) {
    xcb_destroy_window(connection_, window);
    sync();
  }

  xcb_atom_t atom(const char* name) {
    const auto cookie = xcb_intern_atom(connection_, 0, static_cast<std::uint16_t>(std::string(name).size()), name);
    std::unique_ptr<xcb_intern_atom_reply_t, decltype(&std::free)> reply(
        xcb_intern_atom_reply(connection_, cookie, nullptr), &std::free);
    return reply ? reply->atom : xcb_atom_t{XCB_ATOM_NONE};
  }

 private:
  // A round trip, so the server has done every request before the label,
  // read over another connection, looks.
  void sync() { std::free(xcb_get_input_focus_reply(connection_, xcb_get_input_focus(connection_), nullptr)); }

  xcb_connection_t* connection_;
};

TEST(WindowStateLabel, ReadsX11Windows) {
  NEEDS_X_DISPLAY();
  testing::ScopedEnv x11_session({{"WAYLAND_DISPLAY", std::nullopt}});
  X11Client x;
  ASSERT_TRUE(x.ok());
  const xcb_window_t window = x.create_window();
  EXPECT_EQ(window_state_label(window), std::nullopt);

  // No window manager runs here: the states are set as one would set them.
  const xcb_atom_t wm_state = x.atom("WM_STATE");
  x.set_property(window, "WM_STATE", wm_state, {3, XCB_WINDOW_NONE});  // iconic
  EXPECT_EQ(window_state_label(window), "Minimizada");
  x.set_property(window, "WM_STATE", wm_state, {1, XCB_WINDOW_NONE});  // normal
  EXPECT_EQ(window_state_label(window), std::nullopt);
  x.set_property(window, "_NET_WM_STATE", XCB_ATOM_ATOM, {x.atom("_NET_WM_STATE_ABOVE")});
  EXPECT_EQ(window_state_label(window), std::nullopt);
  x.set_property(window, "_NET_WM_STATE", XCB_ATOM_ATOM,
                 {x.atom("_NET_WM_STATE_ABOVE"), x.atom("_NET_WM_STATE_HIDDEN")});
  EXPECT_EQ(window_state_label(window), "Minimizada");

  x.destroy(window);
  EXPECT_EQ(window_state_label(window), "Fechada");
  EXPECT_EQ(window_state_label(std::uint64_t{1} << 40), "Fechada");  // no X11 window id is that large

  // Without an X11 display nothing is said, not even of a closed window.
  {
    testing::ScopedEnv wayland({{"WAYLAND_DISPLAY", "wayland-0"}});
    EXPECT_EQ(window_state_label(window), std::nullopt);
  }
  testing::ScopedEnv no_display({{"DISPLAY", std::nullopt}});
  EXPECT_EQ(window_state_label(window), std::nullopt);
}

#endif

}  // namespace
}  // namespace tegul::startup
