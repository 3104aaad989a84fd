/*
 * Tries to connect to the X server that DISPLAY names until it succeeds or five seconds pass. The
 * outcome becomes ready, absent or broken, which NEEDS_X_DISPLAY turns into a run, a skip or a
 * failure.
 */
#include "display.hpp"

#include <chrono>
#include <cstdlib>
#include <thread>

#include <xcb/xcb.h>

namespace test_support {

namespace {

bool answers() {
  // xcb_connect hands back a connection object even when it fails, so the error is asked of that
  // object and both outcomes disconnect it.
  xcb_connection_t* c = xcb_connect(nullptr, nullptr);
  const bool ok = xcb_connection_has_error(c) == 0;
  xcb_disconnect(c);
  return ok;
}

}  // namespace

DisplayCheck wait_for_display() {
  const char* display = std::getenv("DISPLAY");
  const bool promised = std::getenv("REQUIRE_DISPLAY") != nullptr;
  if (display == nullptr || *display == '\0') {
    if (promised) return {DisplayCheck::Kind::broken, "REQUIRE_DISPLAY is set, but DISPLAY is not"};
    return {DisplayCheck::Kind::absent, "no X display"};
  }
  // An X server answers again within moments of starting or resetting.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
  while (!answers()) {
    if (std::chrono::steady_clock::now() >= deadline) {
      return {DisplayCheck::Kind::broken, std::string("could not connect to display ") + display + " within 5 s"};
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  return {};
}

}  // namespace test_support
