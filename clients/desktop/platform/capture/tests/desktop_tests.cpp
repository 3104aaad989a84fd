// Against the X server of the test run (Xvfb under scripts/test).
#include <gtest/gtest.h>

#include <xcb/xcb.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>

#include "capture/desktop.hpp"
#include "display.hpp"

namespace plat::capture {
namespace {

// A mapped window of one colour with a title, made for the test.
struct TestWindow {
    TestWindow(const char *title, std::uint32_t colour) {
        c = xcb_connect(nullptr, nullptr);
        xcb_screen_t *screen = xcb_setup_roots_iterator(xcb_get_setup(c)).data;
        id = xcb_generate_id(c);
        std::uint32_t values[] = {colour};
        xcb_create_window(c, XCB_COPY_FROM_PARENT, id, screen->root, 10, 10, 120, 80, 0, XCB_WINDOW_CLASS_INPUT_OUTPUT,
                          screen->root_visual, XCB_CW_BACK_PIXEL, values);
        xcb_change_property(c, XCB_PROP_MODE_REPLACE, id, XCB_ATOM_WM_NAME, XCB_ATOM_STRING, 8, std::strlen(title),
                            title);
        xcb_map_window(c, id);
        xcb_clear_area(c, 0, id, 0, 0, 0, 0);
        xcb_aux_sync();
    }
    void xcb_aux_sync() { std::free(xcb_get_input_focus_reply(c, xcb_get_input_focus(c), nullptr)); }
    void destroy() {
        xcb_destroy_window(c, id);
        xcb_aux_sync();
    }
    ~TestWindow() { xcb_disconnect(c); }
    xcb_connection_t *c;
    xcb_window_t id;
};

class X11Desktop : public ::testing::Test {
protected:
    // Skipped without a display, failed where the run promised one.
    void SetUp() override { NEEDS_X_DISPLAY(); }
};

TEST_F(X11Desktop, ListsTheScreenAndATitledWindowAndCapturesIt) {
    TestWindow window("Janela de teste", 0x00ff8000); // orange: red 255, green 128, blue 0
    auto screens = make_desktop_capturer(SourceKind::screen, false);
    ASSERT_TRUE(screens);
    ASSERT_FALSE(screens->sources().empty());
    EXPECT_TRUE(screens->sources()[0].title.empty()) << "screens have no title of their own";

    auto windows = make_desktop_capturer(SourceKind::window, true);
    ASSERT_TRUE(windows);
    bool listed = false;
    for (const auto &s : windows->sources()) {
        listed = listed || (s.id == window.id && s.title == "Janela de teste");
    }
    ASSERT_TRUE(listed);
    ASSERT_TRUE(windows->select(window.id));
    EXPECT_FALSE(windows->select(0x7fffffff));
    int frames = 0, failures = 0;
    std::uint8_t pixel[4] = {};
    std::uint32_t width = 0, height = 0;
    windows->start([&](const Frame *f) {
        if (f == nullptr) {
            ++failures;
            return;
        }
        ++frames;
        width = f->width;
        height = f->height;
        std::memcpy(pixel, f->data + f->stride * 40 + 4 * 60, 4);
    });
    windows->capture_frame();
    ASSERT_EQ(frames, 1);
    EXPECT_EQ(width, 120u);
    EXPECT_EQ(height, 80u);
    EXPECT_EQ(pixel[0], 0);   // blue
    EXPECT_EQ(pixel[1], 128); // green
    EXPECT_EQ(pixel[2], 255); // red
    EXPECT_EQ(pixel[3], 255);

    window.destroy();
    windows->capture_frame();
    EXPECT_EQ(failures, 1) << "a window that went away fails its captures";
}

// A shared window is read through the composite extension (the test's
// display has it): the part another window covers comes out as the window
// itself draws it, not as the screen shows it.
TEST_F(X11Desktop, ASharedWindowCoveredByAnotherIsCapturedAsItDrawsItself) {
    TestWindow shared("Janela coberta", 0x000000ff); // blue
    TestWindow cover("Janela por cima", 0x0000ff00); // green, over the same place
    auto windows = make_desktop_capturer(SourceKind::window, true);
    ASSERT_TRUE(windows);
    ASSERT_TRUE(windows->select(shared.id));
    std::uint8_t pixel[4] = {};
    int frames = 0;
    windows->start([&](const Frame *f) {
        if (f != nullptr) {
            ++frames;
            std::memcpy(pixel, f->data + f->stride * 40 + 4 * 60, 4);
        }
    });
    windows->capture_frame();
    ASSERT_EQ(frames, 1);
    EXPECT_EQ(pixel[0], 255); // blue
    EXPECT_EQ(pixel[1], 0);   // green
    EXPECT_EQ(pixel[2], 0);   // red
}

// Mappings of memory shared through the system's segments in this process.
int shared_segments() {
    std::ifstream maps("/proc/self/maps");
    int count = 0;
    for (std::string line; std::getline(maps, line);) {
        count += line.find("/SYSV") != std::string::npos ? 1 : 0;
    }
    return count;
}

// Frames are read into one segment shared with the server, made anew when
// the window grows, and gone with the capturer.
TEST_F(X11Desktop, FramesComeThroughOneSharedSegmentThatGoesWithTheCapturer) {
    TestWindow window("Janela que cresce", 0x000080ff); // blue 255, green 128, red 0
    const int before = shared_segments();
    auto windows = make_desktop_capturer(SourceKind::window, true);
    ASSERT_TRUE(windows);
    ASSERT_TRUE(windows->select(window.id));
    std::uint32_t width = 0, height = 0;
    std::uint8_t pixel[4] = {};
    windows->start([&](const Frame *f) {
        ASSERT_NE(f, nullptr);
        width = f->width;
        height = f->height;
        std::memcpy(pixel, f->data + f->stride * (f->height - 1) + 4 * (f->width - 1), 4);
    });
    for (const std::uint32_t grown : {0u, 200u}) {
        if (grown != 0) {
            const std::uint32_t size[] = {grown + 100, grown};
            xcb_configure_window(window.c, window.id, XCB_CONFIG_WINDOW_WIDTH | XCB_CONFIG_WINDOW_HEIGHT, size);
            xcb_clear_area(window.c, 0, window.id, 0, 0, 0, 0);
            window.xcb_aux_sync();
        }
        windows->capture_frame();
        EXPECT_EQ(width, grown != 0 ? grown + 100 : 120u);
        EXPECT_EQ(height, grown != 0 ? grown : 80u);
        EXPECT_EQ(pixel[0], 255) << "blue, in the far corner";
        EXPECT_EQ(pixel[1], 128);
        EXPECT_EQ(pixel[2], 0);
        EXPECT_EQ(pixel[3], 255);
        EXPECT_EQ(shared_segments(), before + 1) << "one segment, grown with the window";
    }
    windows.reset();
    EXPECT_EQ(shared_segments(), before);
}

} // namespace
} // namespace plat::capture
