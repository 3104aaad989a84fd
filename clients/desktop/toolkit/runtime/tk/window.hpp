#pragma once
// Windows: their settings, and the tasks that open, change and query them.

#include <any>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "tk/event.hpp"
#include "tk/task.hpp"

namespace tk::window {

enum class Mode : std::uint8_t { Windowed, Fullscreen, Hidden };
enum class Level : std::uint8_t { Normal, AlwaysOnTop, AlwaysOnBottom };
enum class Direction : std::uint8_t { North, South, East, West, NorthEast, NorthWest, SouthEast, SouthWest };

struct Icon {
  std::uint32_t width = 0, height = 0;
  std::shared_ptr<const std::vector<std::uint8_t>> rgba;
  // The same picture drawn for other sizes (the small icons of title bars,
  // task bars and switchers); the platform picks the best for each place.
  std::vector<Icon> other_sizes;
  // Nothing when the buffer does not hold width * height * 4 bytes.
  static std::optional<Icon> from_rgba(std::vector<std::uint8_t> rgba, std::uint32_t width, std::uint32_t height);
};

struct Position {
  enum class Kind : std::uint8_t { Default, Centered, Specific };
  Kind kind = Kind::Default;
  Point at{};
  static Position centered() { return {Kind::Centered, {}}; }
  static Position specific(Point p) { return {Kind::Specific, p}; }
};

struct Settings {
  Size size{1024, 768};
  Position position{};
  std::optional<Size> min_size, max_size;
  bool visible = true;
  bool resizable = true;
  bool decorations = true;
  bool transparent = false;
  Level level = Level::Normal;
  bool mouse_passthrough = false;
  std::optional<Icon> icon;
};

// The platform's handle of a window, for native calls.
struct NativeHandle {
  std::uintptr_t handle = 0;  // HWND, X11 window id, ...; 0 when headless
  std::string platform;       // "windows", "xcb", "wayland", "offscreen", "headless", ...
};

struct Command {
  enum class Op : std::uint8_t {
    Open, Close, SetMode, GetMode, Maximize, ToggleMaximize, IsMaximized, Minimize, IsMinimized,
    Drag, DragResize, Resize, Move, GetSize, GetPosition, GainFocus, SetLevel, SetIcon,
    MousePassthrough, GetOldest, GetLatest, RunWithHandle,
  };
  Op op{};
  WindowId id{};
  Settings settings{};
  Mode mode = Mode::Windowed;
  bool flag = false;
  Size size{};
  Point point{};
  Direction direction = Direction::North;
  Level level = Level::Normal;
  std::optional<Icon> icon;
  std::function<std::any(const NativeHandle&)> native;
};

// Opens a window; answers its id once it is open.
Task<WindowId> open(Settings settings);
Task<Nothing> close(WindowId id);
Task<Nothing> set_mode(WindowId id, Mode mode);
Task<Mode> get_mode(WindowId id);
Task<Nothing> maximize(WindowId id, bool maximized);
Task<Nothing> toggle_maximize(WindowId id);
Task<bool> is_maximized(WindowId id);
Task<Nothing> minimize(WindowId id, bool minimized);
// Nothing when the platform cannot tell.
Task<std::optional<bool>> is_minimized(WindowId id);
// Starts a system move of the window (while a mouse button is held).
Task<Nothing> drag(WindowId id);
Task<Nothing> drag_resize(WindowId id, Direction direction);
Task<Nothing> resize(WindowId id, Size size);
Task<Nothing> move_to(WindowId id, Point position);
Task<Size> get_size(WindowId id);
Task<Point> get_position(WindowId id);
Task<Nothing> gain_focus(WindowId id);
Task<Nothing> set_level(WindowId id, Level level);
Task<Nothing> set_icon(WindowId id, Icon icon);
Task<Nothing> enable_mouse_passthrough(WindowId id);
Task<Nothing> disable_mouse_passthrough(WindowId id);
// The oldest and the newest open window, if any.
Task<std::optional<WindowId>> get_oldest();
Task<std::optional<WindowId>> get_latest();

// Runs f with the window's native handle on the UI thread and answers its result.
template <class F, class R = std::invoke_result_t<F, const NativeHandle&>>
Task<R> run_with_handle(WindowId id, F f) {
  auto c = std::make_shared<Command>();
  c->op = Command::Op::RunWithHandle;
  c->id = id;
  c->native = [f = std::move(f)](const NativeHandle& h) { return std::any(f(h)); };
  return Task<R>(tk::detail::effect_node(std::shared_ptr<const Command>(std::move(c))));
}

}  // namespace tk::window
