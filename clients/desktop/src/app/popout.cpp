/*
 * Shows one call stream at a time in a window of its own and brings it back to the main window.
 * The record in `app.popout_window` is made when opening is requested, but its window id counts
 * only once `opened` is set by the toolkit's event; until then commands change just the record.
 * Window events return through `apply_popout_event`, where a resize starts a delayed height
 * correction. `popout_pass` compares the record with the call after each update, to close the
 * window or change its capture exclusion.
 */
#include "app/popout.hpp"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <utility>

#include "app/call_stage.hpp"
#include "app/forward.hpp"
#include "app/window_tasks.hpp"
#include "i18n/tr.hpp"
#include "screens/chat/voice/call_names.hpp"
#include "screens/chat/navigation.hpp"
#include "screens/chat/state.hpp"
#include "settings/display.hpp"
#include "ui/icons.hpp"

namespace tegul::app {

namespace {

using Task = tk::Task<AppMessage>;

constexpr float popout_chrome = 40.0f + 8.0f;  // the toolbar and the bottom margin
constexpr float popout_side_margins = 16.0f;
constexpr float popout_fallback_height = 354.0f;
constexpr float min_aspect = 0.2f;
// Caps the aspect for the opening height only; `settle` follows wider pictures and relies on the
// minimum height.
constexpr float max_open_aspect = 5.0f;
constexpr auto settle_delay = std::chrono::milliseconds(350);

// None without a tile or a known picture size; `popout_aspect` then assumes 16:9.
std::optional<std::pair<std::uint32_t, std::uint32_t>> tile_frame_size(const calls::CallSnapshot& snapshot,
                                                                      const calls::StreamKey& key) {
  const calls::VideoFrameEntry* tile = calls::find_call_tile(snapshot, key);
  if (!tile) return std::nullopt;
  auto size = tile->image.dimensions();
  if (!size) return std::nullopt;
  return std::pair{static_cast<std::uint32_t>(size->width), static_cast<std::uint32_t>(size->height)};
}

Task open_popout(App& app, const chat::ChatState& chat, calls::StreamKey stream) {
  const float height = popout_open_height(popout_aspect(tile_frame_size(chat.call_ui->snapshot, stream)));
  tk::window::Settings settings;
  settings.size = {popout_width, height};
  settings.min_size = tk::Size{popout_min_width, popout_min_height};
  settings.level = tk::window::Level::AlwaysOnTop;
  settings.icon = ui::window_icon_for_collection(static_cast<std::uint8_t>(chat.prefs.icon_collection));
  PopoutWindow window;
  window.stream = std::move(stream);
  window.width = popout_width;
  window.height = height;
  // The record is stored before the window exists, so a second request meanwhile swaps the stream
  // instead of opening another window.
  app.popout_window = std::move(window);
  return tk::window::open(std::move(settings)).map([](tk::WindowId id) {
    return popout_message({PopoutEvent::Kind::opened, id});
  });
}

Task pop_out(App& app, const chat::CallCommand& command) {
  chat::ChatState* chat = chat_screen(app);
  if (!chat || !chat->call_ui) return {};
  chat->call_ui->menu_participant.reset();
  calls::StreamKey stream{command.participant, command.byte};
  // The user's own stream is refused, whether it is named by the call's identity or by the
  // account's id.
  if (stream.identity == calls::own_identity(chat->call_ui->snapshot) || stream.identity == chat->own_user.id.to_string())
    return {};
  if (!app.popout_window) return open_popout(app, *chat, std::move(stream));
  app.popout_window->stream = std::move(stream);
  if (!app.popout_window->opened) return {};
  return tk::window::gain_focus(app.popout_window->window);
}

Task back_to_main_window(App& app) {
  if (!app.popout_window) return {};
  // The record goes first: a window still opening has no id to close yet, and its later `opened`
  // event finds no record and closes it.
  PopoutWindow window = std::move(*app.popout_window);
  app.popout_window.reset();
  std::vector<Task> tasks;
  if (window.opened) tasks.push_back(tk::window::close(window.window));
  chat::ChatState* chat = chat_screen(app);
  if (chat && chat->call_ui) {
    chat::CallUi& ui = *chat->call_ui;
    const std::vector<calls::StreamKey> streams = calls::call_streams(ui.snapshot);
    // The stream may have ended meanwhile; then the stage is left as it is and only the call's
    // channel is opened.
    if (std::find(streams.begin(), streams.end(), window.stream) != streams.end()) {
      apply_stage_command(ui, {calls::StageCommand::Kind::focus_only, window.stream});
      ui.stage_open = true;
    }
    tasks.push_back(run_chat_actions(app, chat::goto_channel(*chat, ui.channel)));
  }
  return Task::batch(std::move(tasks));
}

// The window's height for its width, once the user has stopped resizing it.
Task settle(App& app, std::uint64_t generation) {
  // The caller has already checked that the record exists.
  const PopoutWindow& window = *app.popout_window;
  // A later resize has raised the generation, so of the many delayed events of one drag only the
  // last passes.
  if (generation != window.resize_generation) return {};
  const chat::ChatState* chat = chat_screen(app);
  if (!chat || !chat->call_ui || !calls::find_call_tile(chat->call_ui->snapshot, window.stream)) return {};
  const float aspect = popout_aspect(tile_frame_size(chat->call_ui->snapshot, window.stream));
  if (!std::isfinite(aspect) || aspect <= min_aspect) return {};
  const float width = std::max(window.width, popout_min_width);
  // Margins come off the width before the division and the chrome is added after it: a width of
  // 656 at 16:9 gives 640 / (16/9) + 48 = 408, before the minimum is applied.
  const float height = std::max((width - popout_side_margins) / aspect + popout_chrome, popout_min_height);
  // The correction causes a resize event of its own; this tolerance ends the cycle once the height
  // fits.
  if (std::abs(height - window.height) <= 1.0f) return {};
  return tk::window::resize(window.window, {width, height});
}

}  // namespace

AppMessage popout_message(PopoutEvent event) { return with_payload(AppMessageKind::popout, event); }

float popout_aspect(std::optional<std::pair<std::uint32_t, std::uint32_t>> frame) {
  // A missing frame, or one under 4 pixels on a side, says nothing useful about the shape and
  // would give extreme ratios or a division by zero.
  if (!frame || frame->first < 4 || frame->second < 4) return 16.0f / 9.0f;
  return static_cast<float>(frame->first) / static_cast<float>(frame->second);
}

float popout_open_height(float aspect) {
  // An aspect that is not finite or is at most 0.2 takes the fallback height; one of 8 is treated
  // as 5. The clamp then applies to both results.
  const float height = std::isfinite(aspect) && aspect > min_aspect
                           ? (popout_width - popout_side_margins) / std::min(aspect, max_open_aspect) + popout_chrome
                           : popout_fallback_height;
  return std::clamp(height, popout_min_height, popout_max_height);
}

// An empty optional means the command is not one of these three; an empty task means it was
// handled with nothing left to do.
std::optional<Task> run_popout_command(App& app, const chat::CallCommand& command) {
  switch (command.command) {
    case 18: return pop_out(app, command);
    case 19: return back_to_main_window(app);
    case 20:
      if (!app.popout_window) return Task{};
      // The choice is kept even while the window is opening, and the `opened` event applies it.
      app.popout_window->always_on_top = command.pressed;
      if (!app.popout_window->opened) return Task{};
      return Task(tk::window::set_level(app.popout_window->window, command.pressed ? tk::window::Level::AlwaysOnTop
                                                                                    : tk::window::Level::Normal));
    default: return std::nullopt;
  }
}

Task apply_popout_event(App& app, PopoutEvent event) {
  using Kind = PopoutEvent::Kind;
  // A window that opens after its record went is closed again.
  if (!app.popout_window) return event.kind == Kind::opened ? Task(tk::window::close(event.window)) : Task{};
  PopoutWindow& window = *app.popout_window;
  // The toolkit tells a new window's id once it is open.
  if (event.kind == Kind::opened) {
    if (window.opened && window.window != event.window) return {};
    window.window = event.window;
    window.opened = true;
    // The window was opened always on top, so only a choice turned off in the meantime needs a
    // change of level.
    if (window.always_on_top) return {};
    return tk::window::set_level(window.window, tk::window::Level::Normal);
  }
  // Settled events carry no window id, so they have to be handled before the id check below.
  if (event.kind == Kind::settled) return settle(app, event.generation);
  // Drops events of another window, and any that come before this one's id is known.
  if (!window.opened || window.window != event.window) return {};
  if (event.kind == Kind::closed) {
    app.popout_window.reset();
    return {};
  }
  window.width = event.width;
  window.height = event.height;
  // Each resize starts its own delay and carries the generation it made; `settle` compares that
  // number with the newest one.
  const std::uint64_t generation = ++window.resize_generation;
  return tk::time::delay(settle_delay).map([generation](tk::Instant) {
    return popout_message({PopoutEvent::Kind::settled, {}, 0.0f, 0.0f, generation});
  });
}

void popout_pass(App& app, std::vector<Task>& tasks) {
  if (!app.popout_window) return;
  const chat::ChatState* chat = chat_screen(app);
  PopoutWindow& window = *app.popout_window;
  // When the call is gone the record goes too. A window that is still opening cannot be closed
  // here and is closed by its `opened` event.
  if (!chat || !chat->call_ui) {
    if (window.opened) tasks.push_back(tk::window::close(window.window));
    app.popout_window.reset();
    return;
  }
  // The flag last asked for is remembered, so a new task starts only when it changes, and not
  // before the window has an id.
  if (!window.opened || window.capture_applied == app.call_window_flag) return;
  window.capture_applied = app.call_window_flag;
  tasks.push_back(capture_exclusion_reported_task(window.window, app.call_window_flag));
}

std::string popout_window_title(const App& app) {
  const chat::ChatState* chat = chat_screen(app);
  if (chat && app.popout_window) {
    // Without a known name for the participant the title falls back to the general one.
    if (auto name = chat::call_participant_name(*chat, app.popout_window->stream.identity))
      return i18n::fill_placeholders(i18n::tr("Transmissão de {name} — Tegul"), {{"name", *name}});
  }
  return i18n::tr("Transmissão — Tegul");
}

}  // namespace tegul::app
