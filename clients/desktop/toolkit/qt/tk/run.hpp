#pragma once
// Running a program on Qt: real windows, drawn by the light renderer
// (software, into the window's backing store) or the rich one (OpenGL, one
// context shared by every window).

#include <span>

#include <tl/expected.hpp>

#include "tk/application.hpp"

namespace tk {

enum class Renderer : std::uint8_t { Light, Rich };

// The variable the renderer is chosen from when the run settings leave it
// open: "rich" or "light". Programs set it before the run starts.
inline constexpr const char* renderer_variable = "TK_RENDERER";

// Chooses the renderer from renderer_variable; light when unset or unknown.
Renderer renderer_from_environment();

struct RunSettings {
  std::vector<std::span<const std::uint8_t>> fonts;  // embedded font files, loaded in order
  Font default_font{};
  float default_text_size = 16;
  std::optional<Renderer> renderer;  // nothing: from the environment
  bool antialiasing = true;
  // Called before each window's drawing surface is made; an error text stops
  // the run with that error. Lets tests force a renderer failure.
  std::function<std::optional<std::string>(Renderer)> surface_check;
  // Called once, right after the first frame of any window was shown (start-up
  // measures).
  std::function<void()> on_first_frame;
  // Called after every frame shown, the first one's call above included,
  // until it answers false (start-up measures).
  std::function<bool()> on_frame;
};

namespace detail {
struct Outcome {
  bool ok = true;
  RunError error{RunError::Kind::EventLoop, {}};
};
Outcome run_program(Program program, RunSettings settings);

}  // namespace detail

// Runs the program on the main thread until it exits. Any failure to start
// the renderer, open a window or run the loop is returned, never thrown.
template <class State, class Message>
tl::expected<void, RunError> run(const Application<State, Message>& app, RunSettings settings) {
  auto outcome = detail::run_program(app.erase(), std::move(settings));
  if (!outcome.ok) return tl::make_unexpected(std::move(outcome.error));
  return {};
}

}  // namespace tk
