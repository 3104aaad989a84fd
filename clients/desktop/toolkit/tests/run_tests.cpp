// The real run loop under Qt's offscreen platform.

#include <gtest/gtest.h>

#include "run_app.hpp"

namespace {

TEST(Run, LightRendererDrawsFramesAndExitsOnRequest) {
  auto counts = std::make_shared<run_app::Counts>();
  auto result = tk::run(run_app::make(counts), {.renderer = tk::Renderer::Light});
  ASSERT_TRUE(result) << result.error().detail;
  EXPECT_GE(counts->frames, 3);
  EXPECT_FALSE(counts->gave_up);
}

TEST(Run, RichRendererThatCannotStartMakesTheRunReturnAnError) {
  auto counts = std::make_shared<run_app::Counts>();
  tk::RunSettings settings;
  settings.renderer = tk::Renderer::Rich;
  settings.surface_check = [](tk::Renderer r) -> std::optional<std::string> {
    if (r == tk::Renderer::Rich) return "no graphics device";
    return std::nullopt;
  };
  auto result = tk::run(run_app::make(counts), settings);
  ASSERT_FALSE(result);
  EXPECT_EQ(result.error().kind, tk::RunError::Kind::Graphics);
  EXPECT_EQ(result.error().detail, "no graphics device");
  EXPECT_EQ(counts->frames, 0);
}

TEST(Run, RendererChoiceFromTheEnvironment) {
  struct Case {
    const char* value;
    tk::Renderer expected;
  };
  for (auto c : {Case{"rich", tk::Renderer::Rich}, Case{" Rich\n", tk::Renderer::Rich},
                 Case{"light", tk::Renderer::Light}, Case{"gpu?", tk::Renderer::Light}, Case{nullptr, tk::Renderer::Light}}) {
    if (c.value) setenv(tk::renderer_variable, c.value, 1);
    else unsetenv(tk::renderer_variable);
    EXPECT_EQ(tk::renderer_from_environment(), c.expected) << (c.value ? c.value : "(unset)");
  }
  unsetenv(tk::renderer_variable);
}

}  // namespace
