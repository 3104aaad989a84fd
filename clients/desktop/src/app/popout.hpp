#pragma once
// The pop-out window of a watched stream: opening it at a size that fits the
// stream, showing another stream in it, keeping it above other windows,
// sending it back to the main window, its own window events, and its title.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "app_message/message.hpp"
#include "app/state.hpp"
#include "screens/chat/action.hpp"
#include "tk/task.hpp"

namespace tegul::app {

inline constexpr float popout_width = 560.0f;
inline constexpr float popout_min_width = 320.0f;
inline constexpr float popout_min_height = 200.0f;
inline constexpr float popout_max_height = 900.0f;

// `popout`: 0 the window opened, 1 it closed, 2 it was resized (the new
// size), 3 the resize settled (the generation it was made for).
struct PopoutEvent {
  enum class Kind : std::uint8_t { opened = 0, closed = 1, resized = 2, settled = 3 };
  Kind kind = Kind::opened;
  tk::WindowId window{};
  float width = 0.0f, height = 0.0f;
  std::uint64_t generation = 0;
};
AppMessage popout_message(PopoutEvent event);

// The stream's width over its height, from a frame of at least 4 x 4
// pixels; 16:9 otherwise.
float popout_aspect(std::optional<std::pair<std::uint32_t, std::uint32_t>> frame);
// The height the window opens at for that aspect.
float popout_open_height(float aspect);

// Commands 18 (pop a stream out), 19 (back to the main window) and 20 (keep
// the window on top); none for any other command.
std::optional<tk::Task<AppMessage>> run_popout_command(App& app, const chat::CallCommand& command);

tk::Task<AppMessage> apply_popout_event(App& app, PopoutEvent event);

// After every update: the window goes when the call is no longer shown, and
// follows the main window's capture exclusion.
void popout_pass(App& app, std::vector<tk::Task<AppMessage>>& tasks);

// "Transmissão de {name} — Tegul", or "Transmissão — Tegul" without a name.
std::string popout_window_title(const App& app);

}  // namespace tegul::app
