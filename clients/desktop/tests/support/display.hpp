#pragma once
// Tests that need an X display. Without DISPLAY such a test is skipped,
// unless the test run promised a display (REQUIRE_DISPLAY, set by
// scripts/test): then it fails. A display that is set but does not answer
// yet (a server still starting or resetting) is waited for a few seconds,
// and fails the test with a clear message if it never answers.

#include <string>

#include <gtest/gtest.h>

namespace test_support {

struct DisplayCheck {
  enum class Kind { ready, absent, broken } kind = Kind::ready;
  std::string detail;
};

DisplayCheck wait_for_display();

}  // namespace test_support

// At the top of a test body.
#define NEEDS_X_DISPLAY()                                                    \
  do {                                                                       \
    const ::test_support::DisplayCheck display_check_ = ::test_support::wait_for_display(); \
    if (display_check_.kind == ::test_support::DisplayCheck::Kind::absent)   \
      GTEST_SKIP() << display_check_.detail;                                 \
    if (display_check_.kind == ::test_support::DisplayCheck::Kind::broken)   \
      FAIL() << display_check_.detail;                                       \
  } while (false)
