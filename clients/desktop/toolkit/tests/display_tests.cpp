// The real run loop on an X display (Xvfb in the test run).

#include <gtest/gtest.h>

#include <cstdlib>

#include "run_app.hpp"

namespace {

bool have_display() { return std::getenv("DISPLAY") != nullptr; }

TEST(Display, LightRendererRunsOnX) {
  if (!have_display()) GTEST_SKIP() << "no X display";
  auto counts = std::make_shared<run_app::Counts>();
  auto result = tk::run(run_app::make(counts), {.renderer = tk::Renderer::Light});
  ASSERT_TRUE(result) << result.error().detail;
  EXPECT_GE(counts->frames, 3);
}

TEST(Display, RichRendererRunsOrReportsAGraphicsError) {
  if (!have_display()) GTEST_SKIP() << "no X display";
  auto counts = std::make_shared<run_app::Counts>();
  // Two windows drawing with the one shared context.
  auto result = tk::run(run_app::make(counts, 2), {.renderer = tk::Renderer::Rich});
  if (result) {
    RecordProperty("rich", "started");
    EXPECT_GE(counts->frames, 3);
  } else {
    RecordProperty("rich", result.error().detail);
    // Where OpenGL is missing the program must be told, so it can fall back.
    EXPECT_EQ(result.error().kind, tk::RunError::Kind::Graphics);
  }
}

}  // namespace
