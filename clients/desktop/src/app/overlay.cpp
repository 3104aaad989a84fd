/*
 * Decides whether the call overlay should be visible, how large it is and in which corner, and
 * keeps the real window in step. overlay_pass compares the wanted placement with the record in the
 * app state, then opens, closes, reopens or resizes. Opening takes time: open_overlay_window
 * stores a record with a generation number at once, and on_overlay_ready later ties the window to
 * it, or closes the window if that record is gone or replaced.
 */
#include "app/overlay.hpp"

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "app/window_tasks.hpp"
#include "desktop/window_states.hpp"
#include "i18n/tr.hpp"
#include "screens/chat/state.hpp"
#include "tk/window.hpp"
#include "tray/window.hpp"

namespace tegul::app {

namespace {

using Task = tk::Task<AppMessage>;

constexpr float screen_margin = 16.0f;
// People beyond this number add no full rows, just a fixed part of one.
constexpr std::size_t max_rows = 8;
// The screen assumed when the desktop names none.
constexpr tray::ScreenSize fallback_screen{1920.0f, 1080.0f};

struct RowMetrics {
  float row_height;
  float width;
  float header;
};

// Small ignores the names setting and is 44 wide. Medium rows are 36 high and large ones 46;
// without names the width is the row height plus 16, so 52 or 62. With names the width grows with
// the row: 220 for medium, about 281 for large, and only then is there a header.
RowMetrics row_metrics(const settings::OverlayPrefs& prefs) {
  using settings::OverlaySize;
  if (prefs.size == OverlaySize::small) return {28.0f, 16.0f + 28.0f, 0.0f};
  const float h = prefs.size == OverlaySize::large ? 46.0f : 36.0f;
  if (!prefs.names) return {h, 16.0f + h, 0.0f};
  return {h, 220.0f * h / 36.0f, 22.0f};
}

// No id means the window has not reported ready yet, so there is nothing to close here.
Task close_window(std::optional<tk::WindowId> id) {
  if (!id) return {};
  return Task(tk::window::close(*id));
}

// The desktop is asked last, only when its answer decides.
template <class Ask>
std::optional<OverlayPlacement> placement_with(const App& app, Ask fullscreen_program) {
  const chat::ChatState* chat = chat_screen(app);
  if (!chat || !chat->call_ui) return std::nullopt;
  const settings::OverlayPrefs& prefs = chat->prefs.overlay;
  if (!prefs.enabled) return std::nullopt;
  // Over its own window the overlay would only repeat the call view.
  if (chat->window_focused && app.window_shown && !app.main_minimized) return std::nullopt;
  const calls::CallSnapshot& snapshot = chat->call_ui->snapshot;
  std::size_t people = snapshot.participants.size();
  if (prefs.who == settings::OverlayWho::speaking) {
    people = static_cast<std::size_t>(std::count_if(snapshot.participants.begin(), snapshot.participants.end(),
                                                    [](const calls::CallParticipant& p) { return p.speaking; }));
  }
  if (!snapshot.connected) return std::nullopt;
  // A desktop that cannot tell counts as showing a full-screen program.
  if (prefs.when != settings::OverlayWhen::background && !fullscreen_program().value_or(true)) return std::nullopt;
  const RowMetrics m = row_metrics(prefs);
  // At least one row is kept, so the overlay does not collapse while nobody speaks. With medium
  // rows and names, three people give 40 * 3 + 22 + 16 = 158 in height; ten give 40 * 8 + 22 +
  // 25.2 + 16 = 383.2, where 25.2 is the part row.
  const float rows = static_cast<float>(std::clamp<std::size_t>(people, 1, max_rows));
  const float extra = people > max_rows ? 0.7f * m.row_height : 0.0f;
  return OverlayPlacement{prefs, m.width, (m.row_height + 4.0f) * rows + m.header + extra + 16.0f};
}

}  // namespace

std::optional<bool> fullscreen_program_running() { return plat::desktop::front_window_fullscreen(); }

std::optional<OverlayPlacement> overlay_placement(const App& app) {
  return placement_with(app, fullscreen_program_running);
}

// For a caller that already holds the desktop's answer; the desktop is not asked again.
std::optional<OverlayPlacement> overlay_placement(const App& app, std::optional<bool> fullscreen_program) {
  return placement_with(app, [fullscreen_program] { return fullscreen_program; });
}

// On a 1920 by 1080 screen a 220 by 158 overlay in corner 3 sits at 1684, 906. An overlay too
// large for the screen is held at 0 instead of starting off-screen, and an unknown corner counts
// as top left.
tk::Point overlay_position(std::uint8_t corner, float width, float height, float screen_width, float screen_height) {
  const float right = std::max(screen_width - width - screen_margin, 0.0f);
  const float bottom = std::max(screen_height - height - screen_margin, 0.0f);
  switch (corner) {
    case 1: return {right, screen_margin};
    case 2: return {screen_margin, bottom};
    case 3: return {right, bottom};
    default: return {screen_margin, screen_margin};
  }
}

Task open_overlay_window(App& app, std::uint8_t corner) {
  const std::optional<OverlayPlacement> placement = overlay_placement(app);
  if (!placement) return {};
  const tray::ScreenSize screen = tray::primary_screen_size().value_or(fallback_screen);
  tk::window::Settings settings;
  settings.size = {placement->width, placement->height};
  settings.position = tk::window::Position::specific(
      overlay_position(corner, placement->width, placement->height, screen.width, screen.height));
  settings.decorations = false;
  settings.transparent = true;
  settings.resizable = false;
  settings.level = tk::window::Level::AlwaysOnTop;
  const std::uint64_t generation = ++app.overlay_generation;
  OverlayWindow record;
  record.width = placement->width;
  record.height = placement->height;
  record.corner = corner;
  record.generation = generation;
  // Stored before the window exists, so that the next overlay_pass sees an opening under way and
  // does not start a second one.
  app.overlay_window = record;
  return tk::window::open(std::move(settings)).map([generation](tk::WindowId id) {
    return with_payload(AppMessageKind::overlay, OverlayOpened{id, generation});
  });
}

Task on_overlay_ready(App& app, OverlayOpened opened) {
  OverlayWindow* overlay = app.overlay_window ? &*app.overlay_window : nullptr;
  // If the corner changes while generation 4 is opening, the record becomes generation 5, and the
  // window of 4 is closed as soon as it reports.
  if (!overlay || overlay->generation != opened.generation) return close_window(opened.window);
  if (overlay->state == OverlayWindow::State::shown) return {};
  overlay->window = opened.window;
  overlay->state = OverlayWindow::State::shown;
  // The styles need the native handle, so they can be set only once the window is open.
  Task styles = tk::window::run_with_handle(opened.window, [](const tk::window::NativeHandle& h) {
                  tray::overlay_window_styles(h.handle);
                  return true;
                }).template discard<AppMessage>();
  return Task::batch({Task(tk::window::enable_mouse_passthrough(opened.window)), std::move(styles)});
}

Task overlay_pass(App& app) {
  const std::optional<OverlayPlacement> wanted = overlay_placement(app);
  if (!app.overlay_window) {
    if (!wanted) return {};
    return open_overlay_window(app, static_cast<std::uint8_t>(wanted->prefs.corner));
  }
  OverlayWindow& overlay = *app.overlay_window;
  // Copied out because resetting the record below ends the life of what `overlay` refers to.
  const std::optional<tk::WindowId> window = overlay.window;
  if (!wanted) {
    // A window still opening is closed when it reports ready.
    app.overlay_window.reset();
    return close_window(window);
  }
  const auto corner = static_cast<std::uint8_t>(wanted->prefs.corner);
  if (overlay.corner != corner) {
    // A new corner is reached by closing and opening again, not by moving. The old record goes
    // first, and the open call works out the placement afresh.
    app.overlay_window.reset();
    Task closed = close_window(window);
    return Task::batch({std::move(closed), open_overlay_window(app, corner)});
  }
  // While the window is opening, the record is left as it is, so a later pass still finds the
  // difference and applies it.
  if (overlay.state != OverlayWindow::State::shown || !window) return {};
  std::vector<Task> tasks;
  // Written so that a size that is not a number counts as changed.
  if (!(overlay.width == wanted->width && overlay.height == wanted->height)) {
    // The record is updated together with the request, which keeps the next pass from resizing
    // again.
    overlay.width = wanted->width;
    overlay.height = wanted->height;
    tasks.push_back(Task(tk::window::resize(*window, {wanted->width, wanted->height})));
  }
  if (overlay.capture_applied != wanted->prefs.hide_in_share) {
    overlay.capture_applied = wanted->prefs.hide_in_share;
    tasks.push_back(capture_exclusion_task(*window, wanted->prefs.hide_in_share));
  }
  return Task::batch(std::move(tasks));
}

bool is_overlay_window(const App& app, tk::WindowId window) {
  // While the overlay is still opening, its record has no window id, so no window matches.
  return app.overlay_window && app.overlay_window->window == window;
}

std::string overlay_window_title() { return i18n::tr("Sobreposição — Tegul"); }

}  // namespace tegul::app
