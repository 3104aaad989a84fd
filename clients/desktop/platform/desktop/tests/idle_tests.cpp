#include "desktop/idle_x11.hpp"

#include <gtest/gtest.h>

#include "display.hpp"

namespace plat::desktop {
namespace {

// The test's display has the screen-saver extension: its idle time is read
// through the extension's library, opened with the first query, and read
// again from the same connection. (Other tests may type on the same display
// meanwhile, so the two readings are not compared.)
TEST(X11Idle, ReadsTheIdleTimeOfTheDisplayThroughTheScreenSaverExtension) {
    NEEDS_X_DISPLAY();
    X11IdleTime idle;
    const auto first = idle.idle();
    ASSERT_TRUE(first.has_value());
    EXPECT_TRUE(idle.idle().has_value());
}

} // namespace
} // namespace plat::desktop
